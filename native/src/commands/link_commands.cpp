#include "main/command_table.hpp"

namespace korvel::commands {

void register_link_commands(main::Dispatcher&) {}

} // namespace korvel::commands
