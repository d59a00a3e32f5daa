/*
 * Uploads one file of a running session over HTTP and records the hash that comes back. The
 * address is built from the session's current URL, the blocking transfer runs on the pool, and the
 * coroutine then resumes to update the known hashes.
 */
#include "core/log.hpp"
#include "sync/http_transfer.hpp"
#include "sync/raw_upload.hpp"
#include "sync/session_shared.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/known_hashes.hpp"

#include <fmt/format.h>

namespace korvel::sync {

boost::asio::awaitable<std::string> upload_raw(SyncManager& manager, const std::string& game_id,
                                               const std::string& path,
                                               const std::optional<std::string>& expected_hash) {
  // Held across the co_await, so stopping the session meanwhile does not free the state used
  // below.
  std::shared_ptr<SessionShared> shared = manager.session_shared(game_id);
  if (!shared) throw Error(fmt::format("No active sync session for {}", game_id));
  const std::string address =
      raw_upload_address(parse_ws_url(shared->url()), shared->engine_game_name, path, expected_hash);
  // The lambda refers to `path`, itself a reference parameter: the caller's string must live until
  // this awaitable has finished.
  std::string new_hash =
      co_await on_transfer_pool([&] { return put_raw_file(address, shared->local_root, path, shared->game_id); });
  if (shared->known) shared->known->set(shared->game_id, path, new_hash);
  log::get("korvel::sync")
      ->info("[sync] raw upload ok path={} hash={} game={}", path, new_hash.substr(0, 12), shared->game_id);
  co_return new_hash;
}

} // namespace korvel::sync
