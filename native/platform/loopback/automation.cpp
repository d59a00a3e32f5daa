/*
 * Lets a WebDriver session drive the program's existing window instead of opening one of its own.
 * enable_automation sets the options; when the web context starts a session, automation_started
 * names the application and connects the handler that answers requests for a web view. The shell
 * pointer travels through the signal data, so the shell must outlive the context's signals.
 */
#include "loopback/automation.hpp"

#include "core/log.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <charconv>

namespace korvel::loopback {
namespace {

// A session closing its browsing context closes the window, which ends the program.
void on_close_requested(WebKitWebView* view, gpointer) {
  // For a view outside any window this returns the topmost widget, not null, hence the type check.
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(top)) gtk_window_close(GTK_WINDOW(top));
}

// The program has one window: every session drives its web view.
WebKitWebView* create_web_view(WebKitAutomationSession*, gpointer data) {
  auto window = static_cast<gtk::Shell*>(data)->main_window();
  if (!window || window->closed()) return nullptr;
  WebKitWebView* view = window->web_view();
  // Each session gets the same view, so this mark keeps "close" connected once, however many
  // sessions ask.
  if (!g_object_get_data(G_OBJECT(view), "korvel-automation")) {
    g_object_set_data(G_OBJECT(view), "korvel-automation", GINT_TO_POINTER(1));
    g_signal_connect(view, "close", G_CALLBACK(on_close_requested), nullptr);
  }
  return view;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer shell) {
  log::get("korvel::desktop")->info("[automation] session {} started", webkit_automation_session_get_id(session));
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "korvel-loopback");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view), shell);
}

} // namespace

bool is_loopback_endpoint(std::string_view address) {
  constexpr std::string_view host = "127.0.0.1:";
  if (!address.starts_with(host)) return false;
  auto port_text = address.substr(host.size());
  unsigned port = 0;
  auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  return ec == std::errc() && end == port_text.data() + port_text.size() && port >= 1 && port <= 65535 &&
         port_text.front() != '0';
}

void enable_automation(gtk::ShellOptions& options) {
  options.controlled_by_automation = true;
  options.prepare_context = [](WebKitWebContext* context, gtk::Shell& shell) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), &shell);
  };
}

} // namespace korvel::loopback
