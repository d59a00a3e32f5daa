/*
 * Builds the GTK window around a web view and turns the signals of both into policy decisions,
 * state flags, saved geometry and an orderly close. Signals arrive in MainWindowSignals, which
 * gets the raw MainWindow pointer as user data and asks the desktop policies where a navigation, a
 * new window or a download may go. Commands to the window run the other way: on_ui posts them to
 * the GTK thread and drops them once the window is gone. Closing runs from delete_event through
 * begin_close, a blank page, finish_close and a grace timer to on_destroyed, which clears the
 * pointers and timers that the other methods test.
 */
#include "gtk/main_window.hpp"

#include "core/error.hpp"
#include "core/log.hpp"
#include "desktop/policies.hpp"
#include "desktop/shell.hpp"
#include "desktop/window_state.hpp"
#include "gtk/bridge.hpp"
#include "gtk/menu_bar.hpp"
#include "gtk/ui_thread.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>

namespace korvel::gtk {
namespace {

auto logger() { return log::get("korvel::desktop"); }

constexpr unsigned kCloseDeadlineMs = 2000; // the page's unload may take this long at most
constexpr unsigned kCloseGraceMs = 250;     // after it, for the requests it queued

// A missing request or address becomes an empty string, because building a std::string from a null
// pointer is undefined.
std::string uri_of_request(WebKitURIRequest* r) {
  const char* u = r ? webkit_uri_request_get_uri(r) : nullptr;
  return u ? u : "";
}

} // namespace

// Signal handlers, with access to the window's internals.
struct MainWindowSignals {
  // Returning TRUE tells WebKit that the decision has been made here, so each branch that does so
  // must first use or ignore it, directly or in the switch.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    // This test must come before the cast below: a response decision is a different type and
    // carries no navigation action.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE; // the view's own handling
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const std::string url = uri_of_request(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // The request is routed first and then ignored, so the page on show stays where it is
      // whatever new_window chose.
      new_window(w, url);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    switch (desktop::navigation_policy(url)) {
      case desktop::NavigationDecision::Allow: webkit_policy_decision_use(decision); break;
      case desktop::NavigationDecision::OpenExternally:
        desktop::open_externally(w->app_, url);
        webkit_policy_decision_ignore(decision);
        break;
      case desktop::NavigationDecision::Block:
        logger()->warn("[desktop] blocked navigation to {}", url);
        webkit_policy_decision_ignore(decision);
        break;
    }
    return TRUE;
  }

  // Shared by decide_policy and create, so a link with a new-window target and a script's
  // window.open get the same answer.
  static void new_window(MainWindow* w, const std::string& url) {
    switch (desktop::new_window_policy(url)) {
      case desktop::NewWindowDecision::OpenExternally: desktop::open_externally(w->app_, url); break;
      case desktop::NewWindowDecision::RouteInApp: desktop::emit_open_path(w->app_, desktop::app_path_of(url)); break;
      case desktop::NewWindowDecision::Drop: logger()->info("[desktop] dropped new window for {}", url); break;
    }
  }

  // window.open() and friends: decided like a new-window request; never a second view.
  static GtkWidget* create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    new_window(static_cast<MainWindow*>(self), uri_of_request(webkit_navigation_action_get_request(action)));
    // A null widget tells WebKit that no view was made, so the script's open call gets no window.
    return nullptr;
  }

  static gboolean permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    // With pointer lock not enabled, such a request fails this test and the media test too, and
    // ends at the default answer below.
    if (w->pointer_lock_enabled_ && WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
      webkit_permission_request_allow(request);
      w->pointer_lock_grants_++;
      return TRUE;
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      // The decision rests on the address of the page in the main frame. A view without an address
      // is judged as an empty string.
      const char* uri = webkit_web_view_get_uri(w->view_);
      const desktop::MediaRequest asked{webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                                        webkit_user_media_permission_is_for_video_device(media) != FALSE,
                                        webkit_user_media_permission_is_for_display_device(media) != FALSE};
      if (desktop::media_request_allowed(uri ? uri : "", asked)) webkit_permission_request_allow(request);
      else webkit_permission_request_deny(request);
      return TRUE;
    }
    return FALSE; // the view's default answer (deny)
  }

  // GTK reports the whole state as a bit mask, so all three flags are refreshed by each event,
  // including the ones set ahead of time by unminimize, set_fullscreen and enter_fullscreen.
  static gboolean state_event(GtkWidget*, GdkEventWindowState* e, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    w->minimized_ = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    w->fullscreen_ = (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    w->maximized_ = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    w->schedule_save();
    return FALSE;
  }

  static gboolean configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    // Size and position of the normal (not maximised, not full-screen) window.
    if (!w->maximized_ && !w->fullscreen_) {
      gtk_window_get_size(w->window_, &w->last_width_, &w->last_height_);
      gtk_window_get_position(w->window_, &w->last_x_, &w->last_y_);
      w->has_position_ = true;
    }
    w->schedule_save();
    return FALSE;
  }

  // Copies GTK's active state into an atomic, so that is_focused can answer on other threads
  // without touching GTK.
  static void active_changed(GObject*, GParamSpec*, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    w->focused_ = gtk_window_is_active(w->window_);
  }

  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    // Saved before closing starts, since on_destroyed cancels a pending save without writing it.
    w->remember_geometry();
    // TRUE keeps the window alive while the page unloads. A second close request during that time
    // gets false from begin_close, so GTK's default handler destroys the window at once.
    return w->begin_close() ? TRUE : FALSE;
  }

  static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    // A new page replaces the old one: whatever the old page subscribed to is gone.
    if (event == WEBKIT_LOAD_COMMITTED && w->options_.on_page_load) w->options_.on_page_load();
    // While closing, the blank page has replaced the app once it finished loading: the
    // app's pagehide handlers have run.
    if (!w->closing_ || event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    // The address is checked because a finish event may also belong to the page being left, for
    // instance when its load is cut short by the blank one.
    if (uri && std::string_view(uri) == "about:blank") w->finish_close();
  }

  // A page element asks for fullscreen (a game's player): the whole window goes
  // fullscreen (the view's own handling) without the menu bar.
  // Alt+Left and Alt+Right walk the history before the page sees the keys, so they work
  // even while a game inside a frame holds the keyboard focus.
  static gboolean key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    // Alt must be the only modifier, so Ctrl+Alt+Left still reaches the page. The default mask
    // leaves out Caps Lock and Num Lock, which therefore do not get in the way. With no history in
    // the wanted direction the key also goes on to the page.
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_MOD1_MASK) return FALSE;
    if (event->keyval == GDK_KEY_Left && webkit_web_view_can_go_back(w->view_)) {
      webkit_web_view_go_back(w->view_);
      return TRUE;
    }
    if (event->keyval == GDK_KEY_Right && webkit_web_view_can_go_forward(w->view_)) {
      webkit_web_view_go_forward(w->view_);
      return TRUE;
    }
    return FALSE;
  }

  static gboolean enter_fullscreen(WebKitWebView*, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    w->fullscreen_ = true; // the state event confirms it (when a window manager is there to)
    // FALSE is returned below so that the view carries on with its own full-screen handling; only
    // the menu bar is dealt with here.
    if (w->menu_bar_) gtk_widget_hide(w->menu_bar_);
    return FALSE;
  }

  static gboolean leave_fullscreen(WebKitWebView*, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    w->fullscreen_ = false;
    if (w->menu_bar_) gtk_widget_show(w->menu_bar_);
    return FALSE;
  }

  static void destroyed(GtkWidget*, gpointer self) { static_cast<MainWindow*>(self)->on_destroyed(); }

  // Picks the target path, checks it against the folder and only then creates the folder, so a
  // refused download leaves no directory behind. TRUE tells WebKit the destination has been
  // handled, also after a cancel.
  static gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer self) {
    auto* w = static_cast<MainWindow*>(self);
    const std::string url = uri_of_request(webkit_download_get_request(download));
    // No configured folder means $HOME/Downloads (the folders port falls back to it).
    std::string folder = w->app_.ports().folders ? w->app_.ports().folders->downloads() : "";
    if (folder.empty()) folder = std::string(g_get_home_dir()) + "/Downloads";
    // The callback lets the policy see which paths are already taken when it builds the name.
    const std::string dest = desktop::download_destination(
        folder, suggested ? suggested : "", [](const std::string& p) { return std::filesystem::exists(p); });
    if (!desktop::download_allowed(dest, folder)) {
      logger()->warn("[desktop] refused download {} to {}", url, dest);
      webkit_download_cancel(download);
      return TRUE;
    }
    std::error_code ec;
    // The error_code overload reports failure without throwing, which keeps a filesystem exception
    // from unwinding through GTK's C code.
    std::filesystem::create_directories(folder, ec);
    logger()->info("[desktop] download {} -> {}", url, dest);
    // A file that appears at this path after the existence test is not replaced; the download
    // fails instead.
    webkit_download_set_allow_overwrite(download, FALSE);
    gchar* uri = g_filename_to_uri(dest.c_str(), nullptr, nullptr);
    webkit_download_set_destination(download, uri ? uri : dest.c_str());
    g_free(uri);
    return TRUE;
  }

  // WebKit emits "finished" after "failed" as well, so the mark set by download_failed keeps each
  // download to one result line.
  static void download_finished(WebKitDownload* download, gpointer) {
    if (g_object_get_data(G_OBJECT(download), "korvel-failed")) return; // reported by "failed"
    logger()->info("[desktop] download finished {} ok=true", uri_of_request(webkit_download_get_request(download)));
  }

  static void download_failed(WebKitDownload* download, GError*, gpointer) {
    g_object_set_data(G_OBJECT(download), "korvel-failed", GINT_TO_POINTER(1));
    logger()->info("[desktop] download finished {} ok=false", uri_of_request(webkit_download_get_request(download)));
  }

  // The signal belongs to the web context rather than to the view, and the handlers have to be
  // attached here, before WebKit asks the new download for its destination.
  static void download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(download_failed), self);
    g_signal_connect(download, "finished", G_CALLBACK(download_finished), self);
  }
};

// The shared_ptr exists before build runs, because on_ui relies on weak_from_this, which is empty
// until a shared_ptr owns the object.
std::shared_ptr<MainWindow> MainWindow::create(App& app, WebKitWebContext* context, Bridge& bridge,
                                               MainWindowOptions options) {
  std::shared_ptr<MainWindow> w(new MainWindow(app, std::move(options)));
  w->build(context, bridge);
  return w;
}

MainWindow::~MainWindow() {
  // A window the user has already closed is skipped, since on_destroyed set the pointer to null.
  // The context is released afterwards because on_destroyed still needs it to disconnect the
  // download handler.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_)); // runs on_destroyed
  if (context_) g_object_unref(context_);
}

void MainWindow::build(WebKitWebContext* context, Bridge& bridge) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, options_.title.c_str());
  gtk_window_set_default_size(window_, options_.width, options_.height);
  GdkGeometry hints{};
  hints.min_width = options_.min_width;
  hints.min_height = options_.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

  // The bridge goes into the content manager before the view is created, and thus before any page
  // can load. The view takes its own reference to the manager, so ours is dropped right after.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  bridge.install(content);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "is-controlled-by-automation", options_.controlled_by_automation ? TRUE : FALSE,
                                       nullptr));
  g_object_unref(content);
  bridge.attach(view_);
  const auto& bg = options_.background;
  // GDK wants channels from 0 to 1: the default 0x16 is 22, and 22 / 255.0 is about 0.086. The
  // division must stay in floating point, as integer division would give 0 for anything below 255.
  GdkRGBA background{bg[0] / 255.0, bg[1] / 255.0, bg[2] / 255.0, bg[3] / 255.0};
  webkit_web_view_set_background_color(view_, &background);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, g_getenv("KORVEL_DEVTOOLS") != nullptr);
  // Scripts may open windows only in answer to a user's action; those requests then arrive in the
  // create handler.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_fullscreen(settings, TRUE);
  // Voice input records from the microphone; the permission handler decides who may.
  webkit_settings_set_enable_media_stream(settings, TRUE);

  // The handlers are connected before the first load starts, so that its policy decision and load
  // events are not missed.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(MainWindowSignals::decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(MainWindowSignals::create), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(MainWindowSignals::permission), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(MainWindowSignals::load_changed), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(MainWindowSignals::key_press), this);
  g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(MainWindowSignals::enter_fullscreen), this);
  g_signal_connect(view_, "leave-fullscreen", G_CALLBACK(MainWindowSignals::leave_fullscreen), this);
  // This reference lasts until the destructor, which keeps the context valid for disconnecting the
  // handler whose id is stored next.
  context_ = WEBKIT_WEB_CONTEXT(g_object_ref(context));
  download_handler_ =
      g_signal_connect(context, "download-started", G_CALLBACK(MainWindowSignals::download_started), this);
  // The page loads (its web process starting) while the menu and the window are built:
  // nothing of them reaches the page before this turn of the event loop ends.
  webkit_web_view_load_uri(view_, options_.url.c_str());

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  menu_bar_ = build_menu_bar(app_, window_, view_, options_.app_version);
  gtk_box_pack_start(GTK_BOX(box), menu_bar_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  // Connected before the geometry is restored and the window shown, so the first state and size
  // events already update the fields.
  g_signal_connect(window_, "window-state-event", G_CALLBACK(MainWindowSignals::state_event), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(MainWindowSignals::configure), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(MainWindowSignals::active_changed), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(MainWindowSignals::delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(MainWindowSignals::destroyed), this);

  restore_geometry();
  gtk_widget_show_all(GTK_WIDGET(window_));
}

// Leaves the configured defaults in place when there is no state file or it holds no entry for
// this window.
void MainWindow::restore_geometry() {
  if (options_.window_state_file.empty()) return;
  auto states = desktop::load_window_states(options_.window_state_file);
  auto it = states.find(std::string(desktop::kMainLabel));
  if (it == states.end()) return;
  const auto& g = it->second;
  // Never smaller than the minimum the configuration allows.
  gtk_window_set_default_size(window_, std::max(g.width, options_.min_width), std::max(g.height, options_.min_height));
  // The test is for presence, not for a non-zero value, so a window saved at 0,0 goes back there.
  if (g.x && g.y) gtk_window_move(window_, *g.x, *g.y);
  gtk_window_set_decorated(window_, g.decorated);
  // The size set above remains the one the window returns to when the user ends the maximised
  // state.
  if (g.maximized) gtk_window_maximize(window_);
}

void MainWindow::remember_geometry() {
  if (options_.window_state_file.empty() || !window_) return;
  // The file is read again and only this window's entry replaced, so entries under other labels
  // survive the write.
  auto states = desktop::load_window_states(options_.window_state_file);
  desktop::WindowGeometry g;
  // The size is still 0 when no configure event came in the normal state, for example when the
  // window started maximised; GTK is then asked directly.
  if (last_width_ <= 0) gtk_window_get_size(window_, &last_width_, &last_height_);
  g.width = last_width_;
  g.height = last_height_;
  // Without a recorded position the coordinates are not set, so the initial zeros are not stored
  // as a real place.
  if (has_position_) {
    g.x = last_x_;
    g.y = last_y_;
  }
  g.maximized = maximized_;
  g.decorated = gtk_window_get_decorated(window_);
  states[std::string(desktop::kMainLabel)] = g;
  desktop::save_window_states(options_.window_state_file, states);
}

// The timer is not restarted by later events: with changes at 0, 300 and 700 ms there is one write
// at about 800 ms, using the values of that moment. A change after that starts a new timer.
void MainWindow::schedule_save() {
  if (options_.window_state_file.empty() || save_source_) return;
  // Coalesce the bursts of a drag into one write a moment after it settles.
  save_source_ = g_timeout_add(
      800,
      [](gpointer self) -> gboolean {
        auto* w = static_cast<MainWindow*>(self);
        // Cleared first, so that later events can schedule again and on_destroyed does not remove
        // a source that has ended.
        w->save_source_ = 0;
        w->remember_geometry();
        return G_SOURCE_REMOVE;
      },
      this);
}

bool MainWindow::begin_close() {
  if (closing_ || !view_) return false;
  // Set before the blank page is requested, because load_changed ignores its finish event unless
  // this flag is up.
  closing_ = true;
  // Leaving the page runs its pagehide handlers; a page that never finishes unloading
  // still lets the window close.
  close_source_ = g_timeout_add(
      kCloseDeadlineMs,
      [](gpointer self) -> gboolean {
        auto* w = static_cast<MainWindow*>(self);
        w->close_source_ = 0;
        w->finish_close();
        return G_SOURCE_REMOVE;
      },
      this);
  webkit_web_view_load_uri(view_, "about:blank");
  return true;
}

void MainWindow::finish_close() {
  // The deadline may still be pending when the blank page finishes, and must not fire during the
  // grace period. A page that unloads in 100 ms closes at about 350 ms; one that never finishes
  // closes at about 2250 ms.
  if (close_source_) g_source_remove(close_source_);
  // A short grace lets the requests the page queued on its way out start.
  close_source_ = g_timeout_add(
      kCloseGraceMs,
      [](gpointer self) -> gboolean {
        auto* w = static_cast<MainWindow*>(self);
        // Destroying the window runs on_destroyed inside this callback. With the id at 0 it leaves
        // the running source alone, which then ends through its return value.
        w->close_source_ = 0;
        if (w->window_) gtk_widget_destroy(GTK_WIDGET(w->window_));
        return G_SOURCE_REMOVE;
      },
      this);
}

// Runs on every way the window can go, including the destructor. The timers hold a raw pointer to
// this object and the shared context can outlive it, so both must be cut off here.
void MainWindow::on_destroyed() {
  closed_ = true;
  if (close_source_) g_source_remove(close_source_);
  close_source_ = 0;
  if (save_source_) g_source_remove(save_source_);
  save_source_ = 0;
  if (download_handler_) g_signal_handler_disconnect(context_, download_handler_);
  download_handler_ = 0;
  window_ = nullptr;
  menu_bar_ = nullptr;
  view_ = nullptr;
  focused_ = false;
  // Called last, when closed() and the cleared pointers already show the window as gone.
  if (options_.on_closed) options_.on_closed();
}

template <class F>
void MainWindow::on_ui(F fn) {
  // The posted job holds no ownership, so a queued call does not keep a dropped window alive. The
  // second test covers an object that still exists although its GTK window has been destroyed.
  std::weak_ptr<MainWindow> weak = weak_from_this();
  post_to_ui([weak, fn = std::move(fn)] {
    if (auto w = weak.lock(); w && w->window_) fn(*w);
  });
}

void MainWindow::show() {
  on_ui([](MainWindow& w) { gtk_widget_show(GTK_WIDGET(w.window_)); });
}
void MainWindow::unminimize() {
  // Cleared at once on the caller's thread, so is_minimized answers false before the posted call
  // has run; the next state event writes the real value.
  minimized_ = false;
  on_ui([](MainWindow& w) { gtk_window_deiconify(w.window_); });
}
void MainWindow::set_focus() {
  on_ui([](MainWindow& w) {
    gtk_window_present_with_time(w.window_, GDK_CURRENT_TIME);
    // Presenting raises the window, and this puts the keyboard into the page.
    gtk_widget_grab_focus(GTK_WIDGET(w.view_));
  });
}
void MainWindow::set_fullscreen(bool on) {
  fullscreen_ = on; // the state event confirms it; a second toggle right away sees the intent
  on_ui([on](MainWindow& w) { on ? gtk_window_fullscreen(w.window_) : gtk_window_unfullscreen(w.window_); });
}
void MainWindow::set_zoom(double factor) {
  on_ui([factor](MainWindow& w) { webkit_web_view_set_zoom_level(w.view_, factor); });
}
void MainWindow::reload() {
  on_ui([](MainWindow& w) { webkit_web_view_reload(w.view_); });
}

// Only raises a flag that the permission handler reads later, so requests made before this call
// are not affected. Calling it again changes nothing.
void MainWindow::enable_pointer_lock() {
  auto log = log::get("korvel::desktop");
  if (!view_) {
    log->warn("[webview] pointer lock: no web view");
    return;
  }
  if (pointer_lock_enabled_) {
    log->info("[webview] pointer lock: already granted for this web view");
    return;
  }
  pointer_lock_enabled_ = true;
  log->info("[webview] pointer lock enabled");
}

void GtkWindows::set_main(std::shared_ptr<MainWindow> w) {
  std::lock_guard l(mutex_);
  main_ = std::move(w);
}

std::shared_ptr<MainWindow> GtkWindows::main_window() {
  std::lock_guard l(mutex_);
  return main_;
}

// A closed window counts as not found although main_ still holds it; main_window returns it either
// way. The caller's shared_ptr keeps the object alive after the lock is released.
std::shared_ptr<Window> GtkWindows::find(std::string_view label) {
  std::lock_guard l(mutex_);
  if (label != desktop::kMainLabel || !main_ || main_->closed()) return nullptr;
  return main_;
}

} // namespace korvel::gtk
