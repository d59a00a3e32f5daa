/*
 * Connects the `new_local_files` command to the folder walk: the handler reads its arguments, asks
 * the sync manager for the game's rule set, awaits the listing and answers it as JSON. The path
 * list is moved, not copied.
 */
#include "main/command_table.hpp"
#include "reconcile/new_local_files.hpp"
#include "store/store.hpp"
#include "sync/sync_manager.hpp"

namespace korvel::reconcile {

void register_new_local_files_command(main::Dispatcher& dispatcher) {
  dispatcher.set("new_local_files", [](main::CommandContext& ctx) -> boost::asio::awaitable<boost::json::value> {
    auto store = ctx.state<store::Store>("store");
    auto sync = ctx.state<sync::SyncManager>("syncMgr");
    auto game_id = ctx.str("gameId");
    auto cloud_paths = ctx.str_array("cloudPaths");
    const auto rule_set = sync->rule_set(game_id);
    auto files = co_await list_new_local_files(ctx.app().runtime(), *store, rule_set, game_id, std::move(cloud_paths));
    co_return to_json(files);
  });
}

} // namespace korvel::reconcile
