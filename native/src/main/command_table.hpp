#pragma once
// Each module installs the handlers of the commands it owns.
#include "main/dispatcher.hpp"

namespace korvel::desktop {
void register_desktop_commands(main::Dispatcher&); // desktop_notify, desktop_open_external, desktop_view_action
}
namespace korvel::commands {
void register_reveal_command(main::Dispatcher&);              // reveal_local_folder
void register_mirror_cloud_write_commands(main::Dispatcher&); // write/delete/fetch_local_mirror_file
void register_mirror_read_commands(
    main::Dispatcher&); // read_local_file, mirror_file_action, hash_local_mirror_file, mark_known_hash
void register_local_edit_commands(main::Dispatcher&); // push_local_edit, delete_local_file
void register_raw_upload_command(main::Dispatcher&);  // push_local_file_raw
void register_link_commands(main::Dispatcher&); // list_synced_games, get_game_link, unlink_game, link_game_to_folder
void register_workspace_commands(main::Dispatcher&); // select_project_folder, pick/set/get/default workspace root
} // namespace korvel::commands
namespace korvel::reconcile {
void register_new_local_files_command(main::Dispatcher&); // new_local_files
}
namespace korvel::sync {
void register_session_commands(main::Dispatcher&); // start_sync, stop_sync, update_sync_url, request_file
}
namespace korvel::addons {
void register_addon_commands(main::Dispatcher&); // the grant check; plugin:app|…, process, shell, event, deep-link
}
namespace korvel::updater {
void register_updater_commands(main::Dispatcher&); // plugin:updater|check, download, install, download_and_install
}
