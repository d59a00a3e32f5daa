/*
 * Ties the application core to GTK and WebKit. The constructor builds the bridge and the other
 * ports, then the App, the commands and the web context; setup() then opens the main window inside
 * the core's setup hook. The bridge links both sides: it is given the dispatcher for commands and
 * is also the App's event sink. Teardown starts with the window, which needs the context, bridge
 * and App alive.
 */
#include "gtk/shell.hpp"

#include "addons/deep_links.hpp"
#include "core/log.hpp"
#include "desktop/app_url.hpp"
#include "desktop/notifications.hpp"
#include "gtk/folder_picker.hpp"
#include "gtk/ui_thread.hpp"
#include "main/command_table.hpp"
#include "main/startup.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace korvel::gtk {

namespace {

WebKitWebContext* make_context(const std::string& data_dir) {
  if (data_dir.empty()) return webkit_web_context_new_ephemeral();
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", (data_dir + "/data").c_str(), "base-cache-directory",
                                      (data_dir + "/cache").c_str(), nullptr);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
  // The context holds its own reference to the data manager by now; this drops the one from
  // creation.
  g_object_unref(data);
  return context;
}

} // namespace

Shell::Shell(ShellOptions options) : options_(std::move(options)) {
  mark_ui_thread();
  if (options_.url.empty()) options_.url = std::string(desktop::kAppEntryUrl);
  bridge_ = std::make_shared<Bridge>(dispatcher_);
  windows_ = std::make_shared<GtkWindows>();
  notifier_ = std::make_shared<LibnotifyNotifier>();
  auto windows = windows_;
  Ports ports;
  ports.events = bridge_;
  ports.windows = windows_;
  ports.opener = make_linux_opener();
  ports.notifier = notifier_;
  // The parent is looked up at each pick, so a closed or not yet created window gives a null
  // parent instead of a stale pointer.
  ports.picker = std::make_shared<NativeFolderPicker>([windows] {
    auto w = windows->main_window();
    return w && !w->closed() ? w->gtk_window() : nullptr;
  });
  ports.folders = make_xdg_folders();
  app_ = std::make_unique<App>(std::move(ports));
  // The App needs the bridge as a port and the bridge needs the App, so the second link is made
  // once both exist.
  bridge_->set_app(app_.get());
  main::register_initial_state(*app_);
  main::register_all_commands(dispatcher_);

  context_ = make_context(options_.web_data_dir);
  register_app_scheme(context_, app_->runtime(), options_.server);
  if (options_.prepare_context) options_.prepare_context(context_, *this);
}

Shell::~Shell() {
  windows_->set_main(nullptr); // destroys the window while the context still lives
  bridge_->attach(nullptr);
  // Commands still running may answer or emit: stop the runtime before the rest goes.
  app_->runtime().shutdown();
  if (context_) g_object_unref(context_);
}

std::shared_ptr<MainWindow> Shell::create_main_window() {
  // Repeated calls share one open window; after a close, the next call builds a new one, which is
  // why options_ is copied from and not moved.
  if (auto w = windows_->main_window(); w && !w->closed()) return w;
  MainWindowOptions o;
  o.url = options_.url;
  o.window_state_file = options_.window_state_file;
  o.app_version = options_.app_version;
  o.title = options_.title;
  o.width = options_.width;
  o.height = options_.height;
  o.min_width = options_.min_width;
  o.min_height = options_.min_height;
  o.background = options_.background;
  o.controlled_by_automation = options_.controlled_by_automation;
  Bridge* bridge = bridge_.get();
  bool quit = options_.quit_on_close;
  // This and the page-load callback hold bare pointers, so the bridge and the App must outlive the
  // window.
  o.on_closed = [bridge, quit] {
    bridge->attach(nullptr);
    if (quit) gtk_main_quit();
  };
  App* app = app_.get();
  o.on_page_load = [app] {
    if (auto links = app->state().try_get<addons::DeepLinks>()) links->page_reset();
  };
  auto w = MainWindow::create(*app_, context_, *bridge_, std::move(o));
  windows_->set_main(w);
  return w;
}

void Shell::setup() {
  main::run_setup_hook(*app_, [this](App& app) {
    create_main_window();
    desktop::register_notification_clicks(app);
    if (auto w = windows_->main_window()) w->enable_pointer_lock();
  });
}

} // namespace korvel::gtk
