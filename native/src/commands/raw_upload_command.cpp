/*
 * Sends one mirror file to the cloud and answers with the hash the upload returned. The path rules
 * are checked before the upload starts, so a refused path sends nothing.
 */
#include "main/command_table.hpp"

#include "mirror/rules.hpp"
#include "store/store.hpp"
#include "sync/raw_upload.hpp"
#include "sync/sync_manager.hpp"

#include <fmt/format.h>

namespace korvel::commands {

void register_raw_upload_command(main::Dispatcher& d) {
  d.set("push_local_file_raw", [](main::CommandContext& ctx) -> boost::asio::awaitable<boost::json::value> {
    auto store = ctx.state<store::Store>("store");
    auto manager = ctx.state<sync::SyncManager>("syncMgr");
    const std::string game_id = ctx.str("gameId");
    const std::string path = ctx.str("path");
    const std::optional<std::string> expected = ctx.opt_str("expectedHash");

    const mirror::RuleSet rules = manager->rule_set(game_id);
    if (mirror::is_sync_readonly(rules, path))
      throw Error(fmt::format("write_blocked: {} is engine-owned (sync-readonly)", path));
    if (mirror::is_protected_path(rules, path)) throw Error(fmt::format("write_blocked: {} is a protected path", path));

    std::string new_hash = co_await sync::upload_raw(*manager, game_id, path, expected);
    try {
      // Set only once the upload has returned: mirror_file_action takes a local hash equal to this
      // one as unedited and picks "download", so recording it earlier could cost an edit whose
      // upload failed.
      store->set_synced_hash(game_id, path, new_hash);
    } catch (const std::exception&) {
      // the cloud holds the new content either way; the next pass re-records it
    }
    co_return boost::json::value(new_hash);
  });
}

} // namespace korvel::commands
