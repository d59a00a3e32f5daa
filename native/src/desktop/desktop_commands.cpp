#include "main/command_table.hpp"

namespace korvel::desktop {

void register_desktop_commands(main::Dispatcher&) {}

} // namespace korvel::desktop
