// The cloud's writes and deletes applied to a game's mirror folder, and the files the
// core fetches from the session itself. Each takes the file's lock and counts a change
// of the path, so a fetch still on its way never writes over them.
#include "commands/mirror_cloud_writes.hpp"

#include "commands/mirror_file_steps.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "main/command_table.hpp"
#include "mirror/path_locks.hpp"
#include "mirror/rules.hpp"
#include "sync/events.hpp"
#include "sync/mirror_fetches.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

namespace korvel::commands {
namespace bj = boost::json;
using boost::asio::awaitable;

namespace {

auto logger() { return log::get("korvel::commands"); }

} // namespace

// ---- write_local_mirror_file / delete_local_mirror_file ----------------------------

awaitable<MirrorWriteResult> write_local_mirror_file(const MirrorContext& m, const std::string& game_id,
                                                     const std::string& path, std::string_view content,
                                                     const std::string& encoding, const std::string& content_hash) {
  const mirror::RuleSet rules = m.sync().rule_set(game_id);
  if (mirror::is_protected_path(rules, path)) {
    logger()->warn("[mirror] refusing protected-path write: {}", path);
    co_return MirrorWriteResult{false, "protected_path"};
  }
  std::string why;
  const std::optional<MirrorFile> f = locate_supported(m, game_id, path, why);
  if (!f) {
    logger()->warn("[mirror] skipping {}: {}", path, why);
    co_return MirrorWriteResult{false, "unsupported_name"};
  }
  auto guard = co_await lock_for_change(game_id, path, *f);
  // Before the file is touched, so the watcher takes the coming change as our own.
  m.watcher().known_hashes()->set(game_id, path, content_hash);

  const std::optional<std::string> disk = co_await disk_hash(m, *f);
  if (disk == content_hash) {
    record_synced(m, game_id, path, content_hash);
    co_return MirrorWriteResult{false, "hash_match"};
  }

  co_await keep_unsynced(m, rules, game_id, path, *f, disk, content_hash);

  std::string decoded;
  const std::string_view bytes = decode_content(content, encoding, "unknown encoding {}", decoded);
  co_await write_cloud_bytes(m, game_id, path, *f, bytes, content_hash);
  co_return MirrorWriteResult{true, std::nullopt};
}

awaitable<void> delete_local_mirror_file(const MirrorContext& m, const std::string& game_id, const std::string& path) {
  const mirror::RuleSet rules = m.sync().rule_set(game_id);
  if (mirror::is_protected_path(rules, path)) {
    logger()->warn("[mirror] refusing protected-path delete: {}", path);
    co_return;
  }
  std::string why;
  const std::optional<MirrorFile> f = locate_supported(m, game_id, path, why);
  if (!f) co_return;
  auto guard = co_await lock_for_change(game_id, path, *f);
  std::optional<std::string> disk;
  try {
    disk = co_await disk_hash(m, *f);
  } catch (const Error&) {
    // Nothing reachable to keep (a link on the way); the removal reports the fault.
  }
  co_await keep_unsynced(m, rules, game_id, path, *f, disk, std::nullopt);
  forget_and_remove(m, game_id, path, *f);
}

// ---- fetch_local_mirror_file --------------------------------------------------------

namespace {

// How long a fetch waits for the cloud's answer, as the page does for a file read.
constexpr std::chrono::milliseconds kFetchWait{30000};

MirrorFetchResult stale(const std::string& path, const char* why) {
  logger()->debug("[mirror] fetched content of {} is stale ({}), not written", path, why);
  return MirrorFetchResult{false, "stale", std::nullopt};
}

// Lets go of a claimed request on every way out, a wait ended by an exception or a
// coroutine torn down included: a claim left behind makes every later message of the
// session take the table's lock.
struct ClaimRelease {
  sync::MirrorFetches& fetches;
  const std::string& game_id;
  const std::string& request_id;
  ~ClaimRelease() { fetches.release(game_id, request_id); }
};

// Sends get_file under a claimed request id and waits for its answer.
awaitable<protocol::ServerMessage> fetch_from_cloud(sync::SyncManager& sync_mgr, const std::string& game_id,
                                                    const std::string& path) {
  auto& fetches = sync::MirrorFetches::shared();
  const std::string request_id = fetches.next_request_id();
  auto claim = fetches.claim(game_id, request_id);
  const ClaimRelease release{fetches, game_id, request_id};
  sync::send_get_file(sync_mgr, game_id, request_id, path);
  std::optional<protocol::ServerMessage> answer = co_await claim->wait(kFetchWait);
  if (!answer) throw Error("get_file timed out");
  co_return std::move(*answer);
}

} // namespace

awaitable<MirrorFetchResult> fetch_local_mirror_file(const MirrorContext& m, const std::string& game_id,
                                                     const std::string& path, const std::string& cloud_hash) {
  const mirror::RuleSet rules = m.sync().rule_set(game_id);
  if (mirror::is_protected_path(rules, path)) co_return MirrorFetchResult{false, "protected_path", std::nullopt};
  std::string why;
  const std::optional<MirrorFile> f = locate_supported(m, game_id, path, why);
  if (!f) {
    logger()->warn("[mirror] skipping {}: {}", path, why);
    co_return MirrorFetchResult{false, "unsupported_name", std::nullopt};
  }
  auto& fetches = sync::MirrorFetches::shared();
  // Any change of the path from here on (a newer fetch, a save, a delete, a change the
  // cloud announces) outranks this fetch; so does anything that rewrites the file.
  // Number and hash are taken under the path's lock, as the other writers take theirs:
  // a save in progress then finishes (and sends its put_file) before this fetch asks the
  // cloud, so the answer cannot be older than the save while its number still holds.
  auto& known = *m.watcher().known_hashes();
  std::optional<sync::MirrorFetches::Watch> watch;
  std::optional<std::string> before;
  {
    auto guard = co_await mirror::PathLocks::shared().lock(f->target.string());
    watch.emplace(fetches, game_id, path);
    before = co_await disk_hash(m, *f);
    // Recorded under the lock too, or a save landing meanwhile would find its hash
    // replaced by this older one and its own write reported back as a foreign edit.
    if (before == cloud_hash) {
      known.set(game_id, path, cloud_hash);
      record_synced(m, game_id, path, cloud_hash);
      co_return MirrorFetchResult{false, "hash_match", cloud_hash};
    }
  }

  protocol::ServerMessage answer = co_await fetch_from_cloud(m.sync(), game_id, path);
  if (auto* e = std::get_if<protocol::ErrorMessage>(&answer)) throw Error(e->code + ": " + e->message);
  // A file the cloud sends by reference is left to the page's own road for such files.
  if (std::holds_alternative<protocol::FileRef>(answer))
    co_return MirrorFetchResult{false, "by_reference", std::nullopt};
  auto* content = std::get_if<protocol::FileContent>(&answer);
  if (!content) throw Error("get_file answered with an unexpected message");
  if (content->content_hash != cloud_hash) co_return stale(path, "the cloud moved on");
  // Part of the file only: written, it would stand as the whole file under the cloud's hash.
  if (content->truncated) {
    logger()->warn("[mirror] the cloud sent {} cut short, not written", path);
    co_return MirrorFetchResult{false, "truncated", std::nullopt};
  }

  auto guard = co_await mirror::PathLocks::shared().lock(f->target.string());
  if (!watch->current()) co_return stale(path, "the path changed hands");
  const std::optional<std::string> disk = co_await disk_hash(m, *f);
  if (disk != before) co_return stale(path, "the file changed on disk");
  known.set(game_id, path, cloud_hash);
  co_await keep_unsynced(m, rules, game_id, path, *f, disk, cloud_hash);
  std::string decoded;
  const std::string encoding(protocol::to_word(content->encoding));
  const std::string_view bytes = decode_content(content->content, encoding, "unknown encoding {}", decoded);
  std::string written = co_await write_cloud_bytes(m, game_id, path, *f, bytes, cloud_hash);
  co_return MirrorFetchResult{true, std::nullopt, std::move(written)};
}

// ---- JSON and registration -----------------------------------------------------------

bj::value to_json(const MirrorWriteResult& r) {
  bj::object o;
  o["wrote"] = r.wrote;
  o["skipped_reason"] = json::or_null(r.skipped_reason);
  return o;
}

bj::value to_json(const MirrorFetchResult& r) {
  bj::object o;
  o["wrote"] = r.wrote;
  o["skipped_reason"] = json::or_null(r.skipped_reason);
  o["content_hash"] = json::or_null(r.content_hash);
  return o;
}

void register_mirror_cloud_write_commands(main::Dispatcher& d) {
  d.set("delete_local_mirror_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const MirrorContext m = MirrorContext::of(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    co_await delete_local_mirror_file(m, game_id, path);
    co_return nullptr;
  });
  d.set("write_local_mirror_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const MirrorContext m = MirrorContext::of(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    std::string_view content = c.str_view("content");
    auto encoding = c.str("encoding");
    auto hash = c.str("contentHash");
    MirrorWriteResult r = co_await write_local_mirror_file(m, game_id, path, content, encoding, hash);
    co_return to_json(r);
  });
  d.set("fetch_local_mirror_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const MirrorContext m = MirrorContext::of(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    auto cloud_hash = c.str("cloudHash");
    MirrorFetchResult r = co_await fetch_local_mirror_file(m, game_id, path, cloud_hash);
    co_return to_json(r);
  });
}

} // namespace korvel::commands
