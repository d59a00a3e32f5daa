#pragma once
// The workspace root: the folder under which every linked game gets its mirror
// folder, stored as the setting "workspace_root".
#include "commands/picked_folders.hpp"
#include "core/app.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace korvel::store {
class Store;
}

namespace korvel::commands {

inline constexpr const char* kWorkspaceRootKey = "workspace_root";
inline constexpr const char* kWorkspaceFolderName = "Korvel Games";

// The Documents folder joined with "Korvel Games" (home + "Documents" when the
// Documents folder is unknown). Throws "Cannot resolve Documents directory".
std::string default_workspace_root_path(Folders& folders);

void set_workspace_root(store::Store& store, PickedFolders& picked, Folders& folders, const std::string& path);

// The native folder picker, started in the Documents folder; a chosen folder is
// remembered in `picked`. nullopt when the user cancels.
boost::asio::awaitable<std::optional<std::string>> pick_workspace_folder(App& app, PickedFolders& picked);
boost::asio::awaitable<std::optional<std::string>> select_project_folder(
    App& app, PickedFolders& picked, const std::optional<std::string>& suggested_name);

} // namespace korvel::commands
