/*
 * Fetches the shared desktop state from the app, turning a missing registration into an exception.
 */
#include "desktop/desktop_state.hpp"

#include "core/app.hpp"
#include "core/error.hpp"

namespace korvel::desktop {

std::shared_ptr<DesktopState> desktop_state(App& app) {
  auto s = app.state().try_get<DesktopState>();
  if (!s) throw Error("desktop state is not registered");
  return s;
}

} // namespace korvel::desktop
