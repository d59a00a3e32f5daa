// korvel-bare-window: the anchor of the window benchmark. A plain GTK window holding
// one WebKitGTK web view with the engine's defaults (default context, settings and
// cache) that loads one static page; nothing of the program is linked in. It reports
// the same figures, the same way, as the program's child of korvel-window-bench.
//
//   korvel-bare-window PAGE [WIDTH HEIGHT] [--full]
//
// Without --full it ends at the first paint; with it, it stays 3 s more and reports
// its idle memory and that of the web engine's processes.
#include "window/child_probe.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
using namespace korvel::bench;

constexpr int kIdleSeconds = 3;
constexpr int kTimeoutSeconds = 90;
bool full = false;

void painted(WebKitWebView*, bool ok) {
  if (!ok || !full) return gtk_main_quit();
  g_timeout_add_seconds(
      kIdleSeconds,
      [](gpointer) -> gboolean {
        report_memory();
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

} // namespace

int main(int argc, char** argv) {
  say("started " + std::to_string(now_epoch_ms()));
  if (argc < 2 || !gtk_init_check(&argc, &argv)) {
    say("error usage: korvel-bare-window PAGE [WIDTH HEIGHT] [--full], with a display");
    return 2;
  }
  int width = 1400, height = 900;
  if (argc >= 4 && std::atoi(argv[2]) > 0) {
    width = std::atoi(argv[2]);
    height = std::atoi(argv[3]);
  }
  full = std::strcmp(argv[argc - 1], "--full") == 0;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  watch_first_paint(view, now_epoch_ms(), painted);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(view, uri ? uri : argv[1]);
  g_free(uri);
  g_timeout_add_seconds(
      kTimeoutSeconds,
      [](gpointer) -> gboolean {
        say("error timed out");
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  return 0;
}
