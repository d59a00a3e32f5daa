#pragma once
#include "core/app.hpp"

#include <string_view>

namespace korvel::desktop {

// Reloads, zooms along the ladder, resets the zoom or toggles full screen of the main
// window. Throws korvel::Error: "main window not found" (checked first),
// "unknown view action '{}'", or the window's own error text.
void run_view_action(App& app, std::string_view action);

} // namespace korvel::desktop
