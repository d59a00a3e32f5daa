#pragma once
// The app scheme answered from a web bundle's asset table with the program's security
// policy: the embedded bundle for `korvel`, another table for other builds.
#include "gtk/app_scheme.hpp"

namespace korvel::main {
class AssetTable;
}

namespace korvel::gtk {

// `table` must outlive the server.
SchemeServer app_server_for(const main::AssetTable& table);
SchemeServer embedded_app_server();

} // namespace korvel::gtk
