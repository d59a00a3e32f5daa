#pragma once
// Each module installs the handlers of the commands it owns.
#include "main/dispatcher.hpp"

namespace korvel::desktop {
void register_desktop_commands(main::Dispatcher&);    // desktop_notify, desktop_open_external, desktop_view_action
}
namespace korvel::commands {
void register_reveal_command(main::Dispatcher&);      // reveal_local_folder
void register_mirror_commands(main::Dispatcher&);     // mirror read/write/delete/hash/decide, local edit & delete, mark_known_hash
void register_raw_upload_command(main::Dispatcher&);  // push_local_file_raw
void register_link_commands(main::Dispatcher&);       // list_synced_games, get_game_link, unlink_game, link_game_to_folder
void register_workspace_commands(main::Dispatcher&);  // select_project_folder, pick/set/get/default workspace root
}
namespace korvel::reconcile {
void register_new_local_files_command(main::Dispatcher&); // new_local_files
}
namespace korvel::sync {
void register_session_commands(main::Dispatcher&);    // start_sync, stop_sync, update_sync_url, request_file
}
namespace korvel::addons {
void register_addon_commands(main::Dispatcher&);      // the grant check; plugin:app|…, process, shell, event, deep-link
}
namespace korvel::updater {
void register_updater_commands(main::Dispatcher&);    // plugin:updater|check, download, install, download_and_install
}
