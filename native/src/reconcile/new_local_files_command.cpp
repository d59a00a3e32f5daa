#include "main/command_table.hpp"

namespace korvel::reconcile {

void register_new_local_files_command(main::Dispatcher&) {}

} // namespace korvel::reconcile
