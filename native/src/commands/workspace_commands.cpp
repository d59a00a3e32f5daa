#include "main/command_table.hpp"

namespace korvel::commands {

void register_workspace_commands(main::Dispatcher&) {}

} // namespace korvel::commands
