/*
 * Shows a linked game's mirror folder, or one file below it, in the desktop's file manager. The
 * link supplies the folder, so the page names only a game and a relative path.
 */
#include "commands/common.hpp"
#include "commands/fs_util.hpp"
#include "main/command_table.hpp"
#include "mirror/paths.hpp"
#include "store/store.hpp"

#include <fmt/format.h>

namespace korvel::commands {
namespace bj = boost::json;
using boost::asio::awaitable;

void reveal_local_folder(App& app, store::Store& store, const std::string& game_id,
                         const std::optional<std::string>& path) {
  store::GameLink link = require_link(store, game_id);
  const std::string& folder = link.local_path;
  if (!exists_following_links(folder)) throw Error(fmt::format("The mirror folder no longer exists at {}", folder));
  auto opener = app.ports().opener;
  if (!opener) throw Error("Failed to open folder: no file manager is available");
  // A non-empty path that the join accepts always names something below the folder.
  std::optional<std::string> target;
  // An empty path counts as none and shows the folder itself. The join stays outside the try, so a
  // refused path keeps its own error instead of being reported as a failure to open the folder.
  if (path && !path->empty()) target = mirror::safe_join(folder, *path);
  try {
    if (target) opener->reveal_file(*target);
    else opener->show_folder(folder);
  } catch (const Error& e) { throw Error(fmt::format("Failed to open folder: {}", e.what())); }
}

void register_reveal_command(main::Dispatcher& d) {
  d.set("reveal_local_folder", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    auto game_id = c.str("gameId");
    auto path = c.opt_str("path");
    reveal_local_folder(c.app(), *store, game_id, path);
    co_return nullptr;
  });
}

} // namespace korvel::commands
