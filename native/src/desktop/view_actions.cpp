/*
 * Turns an action name into a call on the main window. Reload and full screen act at once and
 * return, while the zoom actions only choose a factor, which is then stored in the desktop state
 * and applied at the end.
 */
#include "desktop/view_actions.hpp"

#include "core/error.hpp"
#include "desktop/desktop_state.hpp"
#include "desktop/shell.hpp"
#include "desktop/zoom.hpp"

#include <fmt/format.h>

namespace korvel::desktop {

void run_view_action(App& app, std::string_view action) {
  auto& windows = app.ports().windows;
  auto win = windows ? windows->find(kMainLabel) : nullptr;
  if (!win) throw Error("main window not found");

  double factor;
  if (action == "reload") {
    win->reload();
    return;
  } else if (action == "toggle_fullscreen") {
    win->set_fullscreen(!win->is_fullscreen());
    return;
  } else if (action == "zoom_in") {
    factor = zoom_in_step(*desktop_state(app)->zoom.lock());
  } else if (action == "zoom_out") {
    factor = zoom_out_step(*desktop_state(app)->zoom.lock());
  } else if (action == "zoom_reset") {
    factor = 1.0;
  } else {
    // Leaves before the store below, so an unknown action does not change the remembered zoom.
    throw Error(fmt::format("unknown view action '{}'", action));
  }
  // Stored before it is applied: a failed zoom still moves the next step on from here.
  *desktop_state(app)->zoom.lock() = factor;
  win->set_zoom(factor);
}

} // namespace korvel::desktop
