/*
 * Ties a game to a mirror folder under the workspace root, and undoes or reports that tie. The
 * registered commands fetch their managed state and arguments, then call the plain functions above
 * them, which take the store directly. Linking runs all its checks before it touches the disk, and
 * writes the store last.
 */
#include "commands/common.hpp"
#include "commands/fs_util.hpp"
#include "commands/picked_folders.hpp"
#include "commands/workspace_commands.hpp"
#include "core/log.hpp"
#include "core/quote.hpp"
#include "main/command_table.hpp"
#include "mirror/paths.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

#include <fmt/format.h>

namespace korvel::commands {
namespace bj = boost::json;
using boost::asio::awaitable;

// Nothing when `name` can be the name of one mirror folder on every common file
// system, else the error text.
std::optional<std::string> valid_game_folder_name(const std::string& name) {
  // join_path would turn a name such as "a/b" into nested folders, so separators are refused
  // before the general name check.
  if (name.find_first_of("/\\") != std::string::npos)
    return fmt::format("invalid game folder name {}", debug_quote(name));
  if (auto err = mirror::component_error(name, true))
    return fmt::format("invalid game folder name {}: {}", debug_quote(name), *err);
  return std::nullopt;
}

bj::value link_game_to_folder(store::Store& store, const std::string& game_id, const std::string& engine_game_name) {
  std::optional<std::string> root = store.get_setting(kWorkspaceRootKey);
  if (!root) throw Error("Workspace root is not configured; call set_workspace_root first");
  // The stored value is checked again at use, since a relative root would make the folder depend
  // on the working directory.
  if (root->empty() || root->front() != '/')
    throw Error(fmt::format("Stored workspace root {} is not an absolute path; please reset it", debug_quote(*root)));
  if (auto err = valid_game_folder_name(engine_game_name)) throw Error(*err);
  const std::string folder = join_path(*root, engine_game_name);

  // One game per mirror folder: two games sharing one would upload each other's
  // files into the wrong cloud project.
  for (const auto& other : store.list_links()) {
    // The game's own link is left out, so linking it again to the same folder succeeds.
    if (other.game_id != game_id && same_path(other.local_path, folder))
      throw Error(fmt::format("Folder {} is already linked to game {}", folder, other.game_id));
  }

  // Must be asked before create_folders, after which the folder exists either way and "created"
  // would always be false.
  const bool existed = exists_following_links(folder);
  if (auto ec = create_folders(folder))
    throw Error(fmt::format("Could not create mirror folder at {}: {}", folder, os_text(ec)));
  // Comes after the folder is made, so a failure there leaves the stored link as it was.
  store.upsert_link(game_id, engine_game_name, folder);
  // The answer is built from what the store now holds, not from the arguments.
  auto link = store.get_link(game_id);
  if (!link) throw Error("Failed to read back link");
  log::get("korvel::commands")->info("[link_game_to_folder] game={} -> {}", game_id, folder);
  bj::object result;
  result["link"] = store::to_json(*link);
  result["created"] = !existed;
  return result;
}

void unlink_game(store::Store& store, sync::SyncManager& sync_mgr, watcher::WatcherManager& watcher_mgr,
                 const std::string& game_id) {
  // Sync and watcher stop before the link goes, so the row is still there while they wind down; if
  // either throws, the game stays linked. The mirror folder and its files are not touched here.
  sync_mgr.stop(game_id);
  watcher_mgr.stop(game_id);
  store.delete_link(game_id);
}

bj::value get_game_link(store::Store& store, const std::string& game_id) {
  auto link = store.get_link(game_id);
  // A game without a link is a normal answer here, null, whereas require_link throws for it.
  return link ? store::to_json(*link) : bj::value(nullptr);
}

void register_link_commands(main::Dispatcher& d) {
  d.set("list_synced_games", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    bj::array out;
    // With no links the page gets an empty array, not null.
    for (const auto& link : store->list_links()) out.push_back(store::to_json(link));
    co_return out;
  });
  d.set("get_game_link", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    auto game_id = c.str("gameId");
    co_return get_game_link(*store, game_id);
  });
  d.set("unlink_game", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    auto sync_mgr = c.state<sync::SyncManager>("syncMgr");
    auto watcher_mgr = c.state<watcher::WatcherManager>("watcherMgr");
    auto game_id = c.str("gameId");
    unlink_game(*store, *sync_mgr, *watcher_mgr, game_id);
    co_return nullptr;
  });
  d.set("link_game_to_folder", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    auto game_id = c.str("gameId");
    auto name = c.str("engineGameName");
    co_return link_game_to_folder(*store, game_id, name);
  });
}

} // namespace korvel::commands
