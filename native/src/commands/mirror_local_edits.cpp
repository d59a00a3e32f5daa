// The page's own saves and deletes: written to (or removed from) the mirror folder at
// once, then sent to the cloud, or queued until a session carries them.
#include "commands/mirror_local_edits.hpp"

#include "commands/mirror_file_steps.hpp"
#include "core/sha256.hpp"
#include "main/command_table.hpp"
#include "mirror/beneath.hpp"
#include "mirror/rules.hpp"
#include "protocol/messages.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

#include <fmt/format.h>

namespace korvel::commands {
namespace bj = boost::json;
using boost::asio::awaitable;

// ---- push_local_edit / delete_local_file -------------------------------------------

awaitable<void> push_local_edit(const MirrorContext& m, const std::string& game_id, const std::string& request_id,
                                const std::string& path, std::string_view content, const std::string& encoding,
                                const std::optional<std::string>& expected_hash) {
  if (encoding != "utf-8" && encoding != "base64") throw Error("encoding must be utf-8 or base64");
  const mirror::RuleSet rules = m.sync().rule_set(game_id);
  if (mirror::is_sync_readonly(rules, path)) throw Error(fmt::format("{} is engine-owned (sync-readonly)", path));
  const MirrorFile f = locate(m, game_id, path);
  mirror::create_dirs_beneath(f.root, f.target.parent_path());
  std::string decoded;
  const std::string_view bytes = decode_content(content, encoding, "encoding must be utf-8 or base64", decoded);
  if (bytes.size() > mirror::all_rules().union_rules.inline_max_bytes) throw Error("file_too_large");

  std::string hash = Sha256::of(bytes);
  // Sent before the lock goes: a fetch of the path that starts next must ask the cloud
  // after this save reached it, or the cloud could answer with the older content.
  auto guard = co_await lock_for_change(game_id, path, f);
  auto& known = *m.watcher().known_hashes();
  // Known before the rename, so the watcher can never report our own write back.
  std::optional<std::string> previous = known.get(game_id, path);
  known.set(game_id, path, hash);
  try {
    co_await write_on_pool(m, f, bytes);
  } catch (...) {
    if (previous) known.set(game_id, path, *previous);
    else known.forget(game_id, path);
    throw;
  }
  protocol::PutFile put;
  put.request_id = request_id;
  put.path = path;
  put.encoding = *protocol::encoding_from_word(encoding); // checked above
  // Strict decoding took only canonical Base64, so the text as given is the encoding of
  // `bytes` and need not be made again.
  put.content = std::string(content);
  put.expected_hash = expected_hash;
  m.sync().send_or_queue(game_id, protocol::ClientMessage{std::move(put)});
}

awaitable<void> delete_local_file(const MirrorContext& m, const std::string& game_id, const std::string& request_id,
                                  const std::string& path, const std::optional<std::string>& expected_hash) {
  const MirrorFile f = locate(m, game_id, path);
  // Sent before the lock goes, as a save is.
  auto guard = co_await lock_for_change(game_id, path, f);
  forget_and_remove(m, game_id, path, f);
  protocol::DeleteFile del;
  del.request_id = request_id;
  del.path = path;
  del.expected_hash = expected_hash;
  m.sync().send_or_queue(game_id, protocol::ClientMessage{std::move(del)});
}

void register_local_edit_commands(main::Dispatcher& d) {
  d.set("delete_local_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const MirrorContext m = MirrorContext::of(c);
    auto game_id = c.str("gameId");
    auto request_id = c.str("requestId");
    auto path = c.str("path");
    auto expected = c.opt_str("expectedHash");
    co_await delete_local_file(m, game_id, request_id, path, expected);
    co_return nullptr;
  });
  d.set("push_local_edit", [](main::CommandContext& c) -> awaitable<bj::value> {
    const MirrorContext m = MirrorContext::of(c);
    auto game_id = c.str("gameId");
    auto request_id = c.str("requestId");
    auto path = c.str("path");
    std::string_view content = c.str_view("content");
    auto encoding = c.str("encoding");
    auto expected = c.opt_str("expectedHash");
    co_await push_local_edit(m, game_id, request_id, path, content, encoding, expected);
    co_return nullptr;
  });
}

} // namespace korvel::commands
