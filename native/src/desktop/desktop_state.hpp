#pragma once
// The application shell's small shared state: one instance per process, registered
// as managed state at start-up and never removed.
#include "core/guarded.hpp"

#include <memory>

#include <cstdint>
#include <map>
#include <string>

namespace korvel {
class App;
}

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

// The registered instance; throws korvel::Error when start-up has not registered it.
std::shared_ptr<DesktopState> desktop_state(App& app);

} // namespace korvel::desktop
