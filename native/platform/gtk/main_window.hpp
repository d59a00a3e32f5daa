#pragma once
// The main window: a GTK window holding the menu bar and the web view that shows the
// embedded interface, with the navigation, new-window and download policies, pointer
// lock, and remembered geometry. Implements the core's Window port; calls from other
// threads are posted to the GTK thread.
#include "core/app.hpp"
#include "core/ports.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace korvel::gtk {

class Bridge;

struct MainWindowOptions {
  std::string url; // the page to open
  std::string title = "Korvel";
  int width = 1400, height = 900;
  int min_width = 1024, min_height = 700;
  std::array<uint8_t, 4> background{0x16, 0x16, 0x16, 0xFF}; // painted before the page draws
  std::string window_state_file;                             // empty: geometry is not remembered
  std::string app_version;                                   // for the About panel and the bug-report mail
  std::function<void()> on_closed;                           // after the user closed the window
  std::function<void()> on_page_load;                        // a new page was committed in the main frame
  bool controlled_by_automation = false;                     // loopback build under a WebDriver only
};

class MainWindow : public Window, public std::enable_shared_from_this<MainWindow> {
public:
  // GTK thread. `context` carries the app scheme; the bridge is installed into the
  // view's content manager.
  static std::shared_ptr<MainWindow> create(App& app, WebKitWebContext* context, Bridge& bridge,
                                            MainWindowOptions options);
  ~MainWindow() override;

  void show() override;
  void unminimize() override;
  void set_focus() override;
  bool is_fullscreen() override { return fullscreen_.load(); }
  bool is_focused() override { return focused_.load(); }
  bool is_minimized() override { return minimized_.load(); }
  void set_fullscreen(bool on) override;
  void set_zoom(double factor) override;
  void reload() override;

  // GTK thread only.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  bool closed() const { return closed_.load(); } // any thread
  // Grants every pointer-lock request of the page (logs what it did).
  void enable_pointer_lock();
  uint64_t pointer_lock_grants() const { return pointer_lock_grants_.load(); }

private:
  MainWindow(App& app, MainWindowOptions options) : app_(app), options_(std::move(options)) {}
  void build(WebKitWebContext* context, Bridge& bridge);
  void restore_geometry();
  void remember_geometry();
  void schedule_save();
  void on_destroyed();
  // The user closed the window: the page is unloaded first (its pagehide handlers send
  // their last records), then the window goes. False when closing is already under way.
  bool begin_close();
  void finish_close();
  template <class F>
  void on_ui(F fn);

  App& app_;
  MainWindowOptions options_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;
  bool closing_ = false;
  unsigned close_source_ = 0;
  std::atomic<bool> closed_{false};
  WebKitWebContext* context_ = nullptr;
  unsigned long download_handler_ = 0;
  std::atomic<bool> focused_{false}, minimized_{false}, fullscreen_{false}, maximized_{false};
  bool pointer_lock_enabled_ = false;
  std::atomic<uint64_t> pointer_lock_grants_{0};
  int last_width_ = 0, last_height_ = 0, last_x_ = 0, last_y_ = 0;
  bool has_position_ = false;
  unsigned save_source_ = 0;

  friend struct MainWindowSignals;
};

// Finds the main window by its label while it is open.
class GtkWindows : public WindowPort {
public:
  void set_main(std::shared_ptr<MainWindow> w);
  std::shared_ptr<MainWindow> main_window();
  std::shared_ptr<Window> find(std::string_view label) override;

private:
  std::mutex mutex_;
  std::shared_ptr<MainWindow> main_;
};

} // namespace korvel::gtk
