#pragma once
#include "main/dispatcher.hpp"

namespace korvel::addons {

// Installs the grant check of the main window and the add-on commands of this
// folder (app, process, shell, event, deep-link). The updater's are in updater/.
void register_addon_commands(main::Dispatcher& d);

} // namespace korvel::addons
