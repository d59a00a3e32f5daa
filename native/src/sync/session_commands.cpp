#include "main/command_table.hpp"

namespace korvel::sync {

void register_session_commands(main::Dispatcher&) {}

} // namespace korvel::sync
