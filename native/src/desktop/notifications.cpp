/*
 * Shows system notifications while the user is not looking at the main window, and routes taps on
 * them back into the app. Each shown notification takes an id, under which a valid path is kept in
 * the shared desktop state; a tap removes that path, focuses the window and emits it. Each lock
 * covers one short update and is released before any window or notifier call.
 */
#include "desktop/notifications.hpp"

#include "core/error.hpp"
#include "core/log.hpp"
#include "desktop/desktop_state.hpp"
#include "desktop/shell.hpp"

#include <limits>

namespace korvel::desktop {
namespace {

// True when the user is looking at the main window. A failed query counts as "not
// focused" and "not minimised".
bool user_sees_main(App& app) {
  auto& windows = app.ports().windows;
  auto win = windows ? windows->find(kMainLabel) : nullptr;
  if (!win) return false;
  bool focused = false;
  try {
    focused = win->is_focused();
  } catch (const std::exception&) {}
  if (!focused) return false;
  bool minimized = false;
  try {
    minimized = win->is_minimized();
  } catch (const std::exception&) {}
  return !minimized;
}

// Reading and advancing happen under one lock, so concurrent callers get different ids.
int32_t take_notification_id(DesktopState& state) {
  auto next = state.next_notification_id.lock();
  int32_t id = *next;
  *next = id == std::numeric_limits<int32_t>::max() ? 1 : id + 1;
  return id;
}

void store_route(DesktopState& state, int32_t id, const std::string& path) {
  auto routes = state.notification_routes.lock();
  // Making room before inserting keeps the map at 50 entries or fewer.
  if (routes->size() >= kMaxNotificationRoutes) routes->erase(routes->begin()); // smallest id
  (*routes)[id] = path;
}

} // namespace

bool is_valid_route(std::string_view path) {
  return !path.empty() && path[0] == '/' && path.substr(0, 2) != "//" && path.find('\\') == std::string_view::npos &&
         path.size() < 2048;
}

bool desktop_notify(App& app, const std::string& title, const std::string& body,
                    const std::optional<std::string>& path) {
  if (user_sees_main(app)) return false;
  auto state = desktop_state(app);
  const int32_t id = take_notification_id(*state);
  // Stored before showing, so that even an immediate tap finds its route. An invalid path is
  // dropped and the notification still appears without one.
  if (path && is_valid_route(*path)) store_route(*state, id, *path);
  if (!app.ports().notifier) throw Error("notifications are not available");
  app.ports().notifier->show(id, title, body);
  return true;
}

void handle_notification_action(App& app, std::string_view action_id, std::optional<int32_t> notification_id) {
  if (action_id != "tap") return;
  std::optional<std::string> route;
  if (notification_id) {
    if (auto state = app.state().try_get<DesktopState>()) {
      auto routes = state->notification_routes.lock();
      if (auto it = routes->find(*notification_id); it != routes->end()) {
        // Taking the route out means a second tap with the same id only focuses the window.
        route = std::move(it->second);
        routes->erase(it);
      }
    }
  }
  focus_main(app);
  if (route) emit_open_path(app, *route);
}

void register_notification_clicks(App& app) {
  try {
    if (!app.ports().notifier) throw Error("no notification service");
    // The handler holds `app` by reference, so `app` must outlive any tap delivered to it.
    app.ports().notifier->on_tap([&app](int id) { handle_notification_action(app, "tap", id); });
  } catch (const std::exception& e) {
    log::get("korvel::desktop")->warn("[desktop] notification click routing unavailable: {}", e.what());
  }
}

} // namespace korvel::desktop
