#pragma once
// A small page for the app scheme while no embedded web bundle is available: enough
// to show the window, the bridge and the policy at work.
#include "gtk/app_scheme.hpp"

namespace korvel::gtk {

SchemeServer placeholder_server();

} // namespace korvel::gtk
