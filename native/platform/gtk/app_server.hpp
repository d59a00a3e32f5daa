#pragma once
// The app scheme answered from the embedded web bundle with its security policy.
#include "gtk/app_scheme.hpp"

namespace korvel::gtk {

SchemeServer embedded_app_server();

} // namespace korvel::gtk
