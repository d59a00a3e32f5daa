// Downloads of files that the server announced by reference, into the game's mirror.
#include "sync/file_ref_download.hpp"

#include "core/app.hpp"
#include "core/log.hpp"
#include "mirror/hashing.hpp"
#include "mirror/path_locks.hpp"
#include "mirror/paths.hpp"
#include "mirror/rules.hpp"
#include "reconcile/reconcile.hpp"
#include "store/store.hpp"
#include "sync/endpoint.hpp"
#include "sync/events.hpp"
#include "sync/http_transfer.hpp"
#include "sync/session_shared.hpp"
#include "sync/stream_download.hpp"
#include "watcher/known_hashes.hpp"

#include <fmt/format.h>

namespace korvel::sync {
namespace {

// An exception and a missing value both come out as nullopt, so a store failure makes the caller
// go on as if no synced hash were known.
std::optional<std::string> quietly(const std::function<std::optional<std::string>()>& fn) {
  try {
    return fn();
  } catch (const std::exception&) {
    return std::nullopt; // store errors are not reported here
  }
}

// Called when the file on disk has the announced content, whether it was just downloaded or
// already there. A store failure is swallowed because the file itself is in place, so the download
// still counts as a success.
void record_synced(store::Store& store, SessionShared& shared, const protocol::FileRef& ref) {
  if (shared.known) shared.known->set(shared.game_id, ref.path, ref.content_hash);
  try {
    store.set_synced_hash(shared.game_id, ref.path, ref.content_hash);
  } catch (const std::exception&) {}
}

// Every step up to the final rename; answers nothing on success, the error text
// otherwise. Blocking: runs on the transfer pool.
std::optional<std::string> download_blocking(App& app, SessionShared& shared, store::Store& store,
                                             const protocol::FileRef& ref) {
  auto log = log::get("korvel::sync");
  try {
    if (mirror::is_protected_path(shared.engine, ref.path)) return fmt::format("{} is a protected path", ref.path);
    const auto target = mirror::safe_join(shared.local_root, ref.path);
    // One writer per mirror file: downloads and the mirror commands share the temporary name.
    auto guard = mirror::PathLocks::shared().lock_blocking(target.string());

    // Stays empty when hashing throws, for instance because the file does not exist yet; the
    // comparison below then fails and the download goes ahead.
    std::optional<std::string> local_hash;
    try {
      local_hash = mirror::hash_file(shared.local_root, target);
    } catch (const std::exception&) {}
    if (local_hash && *local_hash == ref.content_hash) {
      record_synced(store, shared, ref);
      return std::nullopt;
    }
    // The synced hash must be read before record_synced overwrites it, and preserve_unsynced must
    // run before stream_download replaces the target, since afterwards the local content would be
    // gone.
    auto synced = quietly([&] { return store.synced_hash(shared.game_id, ref.path); });
    if (auto copy = reconcile::preserve_unsynced(mirror::rule_set_of(shared.engine), ref.path, shared.local_root,
                                                 target, synced, ref.content_hash))
      emit_kept_local_copy(app, shared.game_id, ref.path, *copy);

    // The session's URL is read only now, after any wait for the path lock. A throw from either
    // call reaches the outer catch and becomes the error text.
    const std::string address = file_ref_address(parse_ws_url(shared.url()), ref.url);
    log->info("[sync] file_ref download start path={} size={} game={}", ref.path, ref.size, shared.game_id);
    std::uint64_t bytes = 0;
    try {
      bytes = stream_download(address, shared.local_root, target, ref.content_hash, ref.size);
    } catch (const std::exception& e) {
      log->warn("[sync] file_ref download FAILED path={} game={}: {}", ref.path, shared.game_id, e.what());
      return std::string(e.what());
    }
    // Reached only when stream_download returned normally, so a failed download leaves the
    // recorded hashes as they were.
    record_synced(store, shared, ref);
    log->info("[sync] file_ref download ok path={} bytes={} game={}", ref.path, bytes, shared.game_id);
    return std::nullopt;
  } catch (const std::exception& e) { return std::string(e.what()); }
}

} // namespace

void spawn_file_ref_download(App& app, std::shared_ptr<SessionShared> shared, std::shared_ptr<store::Store> store,
                             protocol::FileRef ref) {
  auto task = [](App& app, std::shared_ptr<SessionShared> shared, std::shared_ptr<store::Store> store,
                 protocol::FileRef ref) -> boost::asio::awaitable<void> {
    // The lambda may capture by reference because this coroutine stays suspended, with its
    // parameters alive in its frame, until the pool job ends.
    auto error = co_await on_transfer_pool([&] { return download_blocking(app, *shared, *store, ref); });
    // The size reported is the announced one, not the count of bytes received, and ok is true
    // exactly when there is no error text.
    FileMirrored result{ref.request_id, ref.path, ref.content_hash, ref.size, !error, error};
    emit_file_mirrored(app, shared->game_id, result);
  };
  // The lambda captures nothing and takes what it needs as parameters, which are kept in the
  // coroutine frame; captures would die with the lambda object when this function returns. `app`
  // is held by reference and must outlive the task.
  app.runtime().spawn(task(app, std::move(shared), std::move(store), std::move(ref)), "file_ref download");
}

} // namespace korvel::sync
