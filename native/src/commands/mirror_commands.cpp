#include "main/command_table.hpp"

namespace korvel::commands {

void register_mirror_commands(main::Dispatcher&) {}

} // namespace korvel::commands
