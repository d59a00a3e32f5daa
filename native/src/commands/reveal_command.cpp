#include "main/command_table.hpp"

namespace korvel::commands {

void register_reveal_command(main::Dispatcher&) {}

} // namespace korvel::commands
