#include "main/command_table.hpp"

namespace korvel::commands {

void register_raw_upload_command(main::Dispatcher&) {}

} // namespace korvel::commands
