#pragma once
// The application shell's small shared state: one instance per process, registered
// as managed state at start-up and never removed.
#include "core/guarded.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace korvel::desktop {

struct DesktopState {
  // Each field has a mutex of its own; hold one only for a single read-and-update and
  // never two at once.

  // Notification id -> in-app path to open when that notification is tapped (at most
  // 50 entries).
  Guarded<std::map<int32_t, std::string>> notification_routes;
  // The id the next shown notification receives; after INT32_MAX it continues at 1.
  Guarded<int32_t> next_notification_id{1};
  // The zoom factor last applied to the main web view.
  Guarded<double> zoom{1.0};
};

} // namespace korvel::desktop
