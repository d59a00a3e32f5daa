#pragma once
// Commands on the files of a game's mirror folder (see mirror_commands.cpp).
#include "core/app.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace korvel::store {
class Store;
}
namespace korvel::sync {
class SyncManager;
}
namespace korvel::watcher {
class WatcherManager;
}

namespace korvel::commands {

struct MirrorWriteResult {
  bool wrote = false;
  std::optional<std::string> skipped_reason; // "protected_path", "hash_match", "unsupported_name"
};

// What fetch_local_mirror_file did: skipped_reason as for a write, or "stale" (the path
// changed while the content was on its way: it is not written), "by_reference" (the
// cloud sent no content but a download address) or "truncated" (the cloud sent part of
// the content only: it is not written). content_hash: what the file holds now, when
// that is the cloud's content.
struct MirrorFetchResult {
  bool wrote = false;
  std::optional<std::string> skipped_reason;
  std::optional<std::string> content_hash;
};

struct MirrorFileAction {
  std::string action; // "in_sync", "download", "upload"
  std::optional<uint64_t> local_size;
};

struct ReadLocalFileResponse {
  std::string path;
  boost::json::string content; // the answer's own string: a whole file is not copied into it
  std::string encoding;         // "utf-8" or "base64"
  std::string content_hash;
  uint64_t size = 0;
  bool is_binary = false;
};

boost::json::value to_json(const MirrorWriteResult& r);
boost::json::value to_json(const MirrorFetchResult& r);
boost::json::value to_json(const MirrorFileAction& a);
boost::json::value to_json(ReadLocalFileResponse r);

boost::asio::awaitable<MirrorWriteResult> write_local_mirror_file(
    App& app, store::Store& store, sync::SyncManager& sync_mgr, watcher::WatcherManager& watcher_mgr,
    const std::string& game_id, const std::string& path, std::string_view content, const std::string& encoding,
    const std::string& content_hash);

// Fetches the file from the game's session and writes it into the mirror folder, never
// over a newer change of the path: content whose hash is not `cloud_hash` is not
// written, nor is content that a newer fetch, a save, a delete, a change announced by
// the cloud or a change of the file on disk overtook while it was on its way. Throws
// "{code}: {message}" when the cloud answers with an error, "get_file timed out", or
// the session's and the write's errors.
boost::asio::awaitable<MirrorFetchResult> fetch_local_mirror_file(
    App& app, store::Store& store, sync::SyncManager& sync_mgr, watcher::WatcherManager& watcher_mgr,
    const std::string& game_id, const std::string& path, const std::string& cloud_hash);

boost::asio::awaitable<void> delete_local_mirror_file(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                                      watcher::WatcherManager& watcher_mgr,
                                                      const std::string& game_id, const std::string& path);

boost::asio::awaitable<ReadLocalFileResponse> read_local_file(App& app, store::Store& store,
                                                              const std::string& game_id, const std::string& path);

boost::asio::awaitable<MirrorFileAction> mirror_file_action(App& app, store::Store& store,
                                                            sync::SyncManager& sync_mgr,
                                                            watcher::WatcherManager& watcher_mgr,
                                                            const std::string& game_id, const std::string& path,
                                                            const std::string& cloud_hash);

boost::asio::awaitable<std::optional<std::string>> hash_local_mirror_file(App& app, store::Store& store,
                                                                          const std::string& game_id,
                                                                          const std::string& path);

// The most paths one `hash_local_mirror_file` call with {paths} takes.
inline constexpr std::size_t kMaxHashBatch = 10000;

// The hashes of many files in one call, in the order of `paths`: null for a file that
// is not there, is no regular file, cannot be read or has a name the mirror refuses.
// Throws only for the game itself (not linked) or more than kMaxHashBatch paths.
boost::asio::awaitable<std::vector<std::optional<std::string>>> hash_local_mirror_files(
    App& app, store::Store& store, const std::string& game_id, std::vector<std::string> paths);

boost::asio::awaitable<void> push_local_edit(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                             watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                                             const std::string& request_id, const std::string& path,
                                             std::string_view content, const std::string& encoding,
                                             const std::optional<std::string>& expected_hash);

boost::asio::awaitable<void> delete_local_file(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                               watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                                               const std::string& request_id, const std::string& path,
                                               const std::optional<std::string>& expected_hash);

} // namespace korvel::commands
