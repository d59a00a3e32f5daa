// start_sync, stop_sync, update_sync_url and request_file: the page's control of a
// game's sync session and folder watcher.
#include "core/log.hpp"
#include "main/command_table.hpp"
#include "store/store.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

namespace korvel::sync {
namespace {
namespace asio = boost::asio;
namespace bj = boost::json;

// "web" in any ASCII letter case is Web; everything else (absent included) is Godot.
mirror::EngineKind engine_from(const std::optional<std::string>& kind) {
  // Only a three-letter value can match, so "WEB" and "Web" give Web, while "webgl" gives Godot
  // without being lowered.
  if (!kind || kind->size() != 3) return mirror::EngineKind::Godot;
  std::string lower;
  for (char c : *kind) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "web" ? mirror::EngineKind::Web : mirror::EngineKind::Godot;
}

// Looks up the game's stored link, then starts the session and after it the watcher. The arguments
// are read and the link is checked first, so a missing argument or link throws before anything has
// been started.
asio::awaitable<bj::value> start_sync(main::CommandContext& ctx) {
  auto store = ctx.state<store::Store>("store");
  auto sync = ctx.state<SyncManager>("syncMgr");
  auto watchers = ctx.state<watcher::WatcherManager>("watcherMgr");
  const std::string game_id = ctx.str("gameId");
  const std::string ws_url = ctx.str("wsUrl");
  const mirror::EngineKind engine = engine_from(ctx.opt_str("engineKind"));
  auto log = log::get("korvel::commands");
  log->info("[start_sync] game={} engine={}", game_id, mirror::to_string(engine));

  auto link = store->get_link(game_id);
  if (!link) {
    std::string text = "Game " + game_id + " is not linked to a local folder";
    log->warn("[start_sync] {}", text);
    throw Error(text);
  }
  log->info("[start_sync] starting sync session for game={} engine_name={} local_path={}", game_id,
            link->engine_game_name, link->local_path);
  // The session receives the known-hashes object of the watcher manager, so both sides work with
  // the same record of hashes.
  sync->start(ctx.app(), game_id, link->engine_game_name, std::filesystem::path(link->local_path), ws_url, engine,
              watchers->known_hashes());
  // A folder that cannot be watched is the answer, but the session keeps running.
  watchers->start(ctx.app(), game_id, std::filesystem::path(link->local_path), engine);
  co_return nullptr;
}

// Needs only the game id and never asks the store for a link, so it also works for a game whose
// link has been removed in the meantime.
asio::awaitable<bj::value> stop_sync(main::CommandContext& ctx) {
  auto sync = ctx.state<SyncManager>("syncMgr");
  auto watchers = ctx.state<watcher::WatcherManager>("watcherMgr");
  const std::string game_id = ctx.str("gameId");
  sync->stop(game_id);
  watchers->stop(game_id);
  co_return nullptr;
}

// Passes the new URL on without touching the watcher or the link.
asio::awaitable<bj::value> update_sync_url(main::CommandContext& ctx) {
  auto sync = ctx.state<SyncManager>("syncMgr");
  const std::string game_id = ctx.str("gameId");
  sync->update_url(game_id, ctx.str("wsUrl"));
  co_return nullptr;
}

// Answers null as soon as the request has been handed to the session. The file's content is not
// part of this answer; the request id chosen by the caller is what ties a later server message to
// it.
asio::awaitable<bj::value> request_file(main::CommandContext& ctx) {
  auto sync = ctx.state<SyncManager>("syncMgr");
  const std::string game_id = ctx.str("gameId");
  std::string request_id = ctx.str("requestId");
  std::string path = ctx.str("path");
  send_get_file(*sync, game_id, std::move(request_id), std::move(path));
  co_return nullptr;
}

} // namespace

// Kept outside the unnamed namespace so that other C++ code can request a file without a command
// context.
void send_get_file(SyncManager& sync, const std::string& game_id, std::string request_id, std::string path) {
  sync.send(game_id, protocol::GetFile{std::move(request_id), std::move(path)});
}

// The handlers have internal linkage, so this table is how code elsewhere reaches them. The names
// are the ones the page calls and must match it exactly.
void register_session_commands(main::Dispatcher& d) {
  d.set("start_sync", start_sync);
  d.set("stop_sync", stop_sync);
  d.set("update_sync_url", update_sync_url);
  d.set("request_file", request_file);
}

} // namespace korvel::sync
