/*
 * Passes one dispatcher through the modules' register functions in a fixed order, so that each can
 * install its handlers; a register function added to the header also needs a call here.
 */
#include "main/command_table.hpp"

namespace korvel::main {

void register_all_commands(Dispatcher& d) {
  desktop::register_desktop_commands(d);
  commands::register_reveal_command(d);
  commands::register_mirror_cloud_write_commands(d);
  commands::register_mirror_read_commands(d);
  commands::register_local_edit_commands(d);
  reconcile::register_new_local_files_command(d);
  commands::register_raw_upload_command(d);
  sync::register_session_commands(d);
  commands::register_link_commands(d);
  commands::register_workspace_commands(d);
  addons::register_addon_commands(d);
  updater::register_updater_commands(d);
}

} // namespace korvel::main
