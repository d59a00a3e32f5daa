#pragma once
// The desktop program's shell on GTK: the application with its GTK ports, the command
// dispatcher, the web context with the app scheme, and the main window. The program,
// the window tests and the benchmark all build the same shell.
#include "core/app.hpp"
#include "gtk/app_scheme.hpp"
#include "gtk/bridge.hpp"
#include "gtk/linux_notifier.hpp"
#include "gtk/main_window.hpp"
#include "main/dispatcher.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korvel::gtk {

class Shell;

struct ShellOptions {
  std::string url;               // the page the main window opens; the app entry page by default
  SchemeServer server;           // answers the app scheme
  std::string app_version;       // About panel and bug-report mail
  std::string window_state_file; // "" : geometry is not remembered
  std::string web_data_dir;      // "" : the web view keeps nothing on disk
  bool quit_on_close = true;     // closing the main window ends the GTK loop
  // The configuration's window entry.
  std::string title = "Korvel";
  int width = 1400, height = 900, min_width = 1024, min_height = 700;
  std::array<uint8_t, 4> background{0x16, 0x16, 0x16, 0xFF};
  // Only the loopback build sets these (for the window tests): the main web view is
  // made as controlled by automation, and `prepare_context` sees the web context (and
  // the shell) before any view exists.
  bool controlled_by_automation = false;
  std::function<void(WebKitWebContext*, Shell&)> prepare_context;
};

class Shell {
public:
  // On the GTK thread, after gtk_init.
  explicit Shell(ShellOptions options);
  ~Shell();

  App& app() { return *app_; }
  main::Dispatcher& dispatcher() { return dispatcher_; }
  Bridge& bridge() { return *bridge_; }
  GtkWindows& windows() { return *windows_; }
  LibnotifyNotifier& notifier() { return *notifier_; }
  std::shared_ptr<MainWindow> main_window() { return windows_->main_window(); }

  // The setup hook: the core's part (store, managers), then the main window, the
  // handling of notification taps and pointer lock for the main web view.
  void setup();

  // Creates the main window unless it exists (GTK thread).
  std::shared_ptr<MainWindow> create_main_window();

private:
  ShellOptions options_;
  main::Dispatcher dispatcher_;
  std::shared_ptr<Bridge> bridge_;
  std::shared_ptr<GtkWindows> windows_;
  std::shared_ptr<LibnotifyNotifier> notifier_;
  std::unique_ptr<App> app_;
  WebKitWebContext* context_ = nullptr;
};

} // namespace korvel::gtk
