#pragma once
// System notifications with tap routing: a shown notification may carry an in-app
// path that a tap on it opens in the main window.
#include "core/app.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::desktop {

inline constexpr size_t kMaxNotificationRoutes = 50;

// A path a tap may open: starts with "/", not with "//", no backslash, < 2048 bytes.
bool is_valid_route(std::string_view path);

// Shows a notification unless the user is looking at the main window (focused and
// not minimised): true when shown, false when skipped. A valid `path` is remembered
// for a tap. Throws korvel::Error with the notifier's text when showing fails.
bool desktop_notify(App& app, const std::string& title, const std::string& body,
                    const std::optional<std::string>& path);

// A user's interaction with a notification: only "tap" acts; it forgets the
// notification's route, brings the main window forward and opens the route.
void handle_notification_action(App& app, std::string_view action_id, std::optional<int32_t> notification_id);

// Installs the tap handler with the notifier.
void register_notification_clicks(App& app);

} // namespace korvel::desktop
