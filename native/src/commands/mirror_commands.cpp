// The mirror-file commands: the cloud's writes and deletes applied to a game's mirror
// folder, reads, hashes and the per-file decision of the mirror pass, and the local
// edits and deletes that travel on to the cloud.
//
// Every file below a mirror folder is reached through mirror/beneath.hpp, so a
// symbolic link planted in the folder is refused instead of followed. Writers of one
// file (these commands and the downloads) take its lock from PathLocks::shared(): they
// share one temporary name.
#include "commands/mirror_commands.hpp"

#include "commands/common.hpp"
#include "core/base64.hpp"
#include "core/log.hpp"
#include "core/sha256.hpp"
#include "main/command_table.hpp"
#include "mirror/beneath.hpp"
#include "mirror/hashing.hpp"
#include "mirror/path_locks.hpp"
#include "mirror/paths.hpp"
#include "mirror/rules.hpp"
#include "mirror/sniff.hpp"
#include "mirror/atomic_write.hpp"
#include "reconcile/reconcile.hpp"
#include "sync/events.hpp"
#include "sync/mirror_fetches.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

namespace korvel::commands {
namespace bj = boost::json;
namespace fs = std::filesystem;
using boost::asio::awaitable;

namespace {

auto logger() { return log::get("korvel::commands"); }

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Describes why `text` is not canonical padded standard Base64.
std::string base64_fault(std::string_view text) {
  auto in_alphabet = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  };
  size_t pads = 0;
  while (pads < text.size() && text[text.size() - 1 - pads] == '=') ++pads;
  for (size_t i = 0; i + pads < text.size(); ++i)
    if (!in_alphabet(static_cast<unsigned char>(text[i])))
      return fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned>(static_cast<unsigned char>(text[i])), i);
  if (text.size() % 4 != 0) return "Invalid input length.";
  if (pads > 2) return "Invalid padding";
  if (text.empty()) return "Invalid input length.";
  size_t last = text.size() - 1 - pads;
  return fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned>(static_cast<unsigned char>(text[last])), last);
}

// The metadata of the entry at `abs` itself (no link followed anywhere below the
// root); none when nothing is there.
std::optional<struct stat> entry_at(const fs::path& root, const fs::path& abs) {
  return mirror::lstat_beneath(root, abs);
}

bool is_regular(const std::optional<struct stat>& st) { return st && S_ISREG(st->st_mode); }

// The bytes `content` stands for: itself for "utf-8" (a whole file is not copied),
// decoded into `decoded` for "base64".
std::string_view decode_content(std::string_view content, const std::string& encoding, const char* unknown_template,
                                std::string& decoded) {
  if (encoding == "utf-8") return content;
  if (encoding == "base64") {
    auto bytes = base64::decode(content);
    if (!bytes) throw Error("invalid base64: " + base64_fault(content));
    decoded = std::move(*bytes);
    return decoded;
  }
  throw Error(fmt::format(fmt::runtime(unknown_template), encoding));
}

// The whole of the open file `fd`, read straight into the answer's string: a buffer of
// the size fstat announced (one spare byte shows growth), enlarged when the file grew
// while being read; "file_too_large" once it holds more than `limit`.
boost::json::string read_whole(int fd, size_t announced, uint64_t limit) {
  bj::string out;
  out.resize(announced + 1);
  size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (got > limit) throw Error("file_too_large"); // grew while being read
      out.resize(out.size() * 2);
    }
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      mirror::throw_errno();
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > limit) throw Error("file_too_large"); // grew while being read
  out.resize(got);
  return out;
}

// One file of a game's mirror folder, as the commands reach it.
struct MirrorFile {
  fs::path root;   // the game's mirror folder
  fs::path target; // the file, joined below it
};

// The game's mirror folder; "Game {} is not linked" without a link.
fs::path mirror_root(store::Store& store, const std::string& game_id) {
  return require_link(store, game_id).local_path;
}

// The link's and the join's refusals are thrown.
MirrorFile locate(store::Store& store, const std::string& game_id, const std::string& path) {
  fs::path root = mirror_root(store, game_id);
  fs::path target = mirror::safe_join(root, path);
  return {std::move(root), std::move(target)};
}

// As locate(), but a name the mirror cannot hold (which the cloud may well have) is
// no failure: nullopt, with the join's text in `why`.
std::optional<MirrorFile> locate_supported(store::Store& store, const std::string& game_id, const std::string& path,
                                           std::string& why) {
  try {
    return locate(store, game_id, path);
  } catch (const Error& e) {
    if (!starts_with(e.what(), "unsupported_name")) throw;
    why = e.what();
    return std::nullopt;
  }
}

// A failure to record it only costs a re-check on the next mirror pass.
void record_synced(store::Store& store, const std::string& game_id, const std::string& path,
                   const std::string& hash) {
  try {
    store.set_synced_hash(game_id, path, hash);
  } catch (const Error&) {
  }
}

awaitable<std::string> hash_on_pool(App& app, const MirrorFile& f) {
  auto job = [&] { return mirror::hash_file(f.root, f.target); };
  std::string h = co_await app.runtime().run_blocking(std::move(job));
  co_return h;
}

awaitable<void> write_on_pool(App& app, const MirrorFile& f, std::string_view bytes) {
  auto write = [&] { mirror::write_file_atomic(f.root, f.target, bytes); };
  co_await app.runtime().run_blocking(std::move(write));
}

// A local edit the cloud has not seen is copied aside before the cloud's version (or
// its delete) replaces it; the page hears of the copy.
awaitable<void> keep_unsynced(App& app, store::Store& store, mirror::RuleSet rules, const std::string& game_id,
                              const std::string& path, const MirrorFile& f, std::optional<std::string> cloud) {
  std::optional<std::string> synced = store.synced_hash(game_id, path);
  auto keep = [&] { return reconcile::preserve_unsynced(rules, path, f.root, f.target, synced, cloud); };
  std::optional<std::string> kept = co_await app.runtime().run_blocking(std::move(keep));
  if (kept) sync::emit_kept_local_copy(app, game_id, path, *kept);
}

// Stands for a file that is there but cannot be read (no hash looks like it).
const std::string kUnreadable("\0unreadable", 11);

// What the file holds now: its hash, kUnreadable, or nullopt when no regular file is
// there. A link on the way is refused (thrown).
awaitable<std::optional<std::string>> disk_hash(App& app, const MirrorFile& f) {
  if (!is_regular(entry_at(f.root, f.target))) co_return std::nullopt;
  try {
    std::string h = co_await hash_on_pool(app, f);
    co_return h;
  } catch (const Error&) {
    co_return kUnreadable;
  }
}

// Writes the cloud's bytes into the file (its lock held, unsynced edits kept aside) and
// records them as known and synced; answers the hash written.
awaitable<std::string> write_cloud_bytes(App& app, store::Store& store, watcher::KnownHashes& known,
                                         const std::string& game_id, const std::string& path, const MirrorFile& f,
                                         std::string_view bytes, const std::string& content_hash) {
  // Record what actually lands on disk: recording a hash the bytes do not have would
  // make the next mirror pass upload these wrong bytes over the cloud's good copy.
  std::string written_hash = Sha256::of(bytes);
  if (written_hash != content_hash) {
    logger()->warn("[mirror] content of {} does not match its announced hash {} (got {}); recording the written hash",
                   path, content_hash, written_hash);
    known.set(game_id, path, written_hash);
  }
  co_await write_on_pool(app, f, bytes);
  record_synced(store, game_id, path, written_hash);
  co_return written_hash;
}

// The file goes, and with it what the watcher and the store knew of it.
void forget_and_remove(store::Store& store, watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                       const std::string& path, const MirrorFile& f) {
  watcher_mgr.known_hashes()->forget(game_id, path);
  try {
    store.forget_synced(game_id, path);
  } catch (const Error&) {
  }
  mirror::remove_file_beneath(f.root, f.target);
}

} // namespace

// ---- write_local_mirror_file / delete_local_mirror_file ----------------------------

awaitable<MirrorWriteResult> write_local_mirror_file(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                                     watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                                                     const std::string& path, std::string_view content,
                                                     const std::string& encoding, const std::string& content_hash) {
  const mirror::RuleSet rules = sync_mgr.rule_set(game_id);
  if (mirror::is_protected_path(rules, path)) {
    logger()->warn("[mirror] refusing protected-path write: {}", path);
    co_return MirrorWriteResult{false, "protected_path"};
  }
  std::string why;
  const std::optional<MirrorFile> f = locate_supported(store, game_id, path, why);
  if (!f) {
    logger()->warn("[mirror] skipping {}: {}", path, why);
    co_return MirrorWriteResult{false, "unsupported_name"};
  }
  auto guard = co_await mirror::PathLocks::shared().lock(f->target.string());
  sync::MirrorFetches::shared().bump(game_id, path);
  auto& known = *watcher_mgr.known_hashes();
  // Before the file is touched, so the watcher takes the coming change as our own.
  known.set(game_id, path, content_hash);

  if (co_await disk_hash(app, *f) == content_hash) {
    record_synced(store, game_id, path, content_hash);
    co_return MirrorWriteResult{false, "hash_match"};
  }

  co_await keep_unsynced(app, store, rules, game_id, path, *f, content_hash);

  std::string decoded;
  const std::string_view bytes = decode_content(content, encoding, "unknown encoding {}", decoded);
  co_await write_cloud_bytes(app, store, known, game_id, path, *f, bytes, content_hash);
  co_return MirrorWriteResult{true, std::nullopt};
}

awaitable<void> delete_local_mirror_file(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                         watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                                         const std::string& path) {
  const mirror::RuleSet rules = sync_mgr.rule_set(game_id);
  if (mirror::is_protected_path(rules, path)) {
    logger()->warn("[mirror] refusing protected-path delete: {}", path);
    co_return;
  }
  std::string why;
  const std::optional<MirrorFile> f = locate_supported(store, game_id, path, why);
  if (!f) co_return;
  auto guard = co_await mirror::PathLocks::shared().lock(f->target.string());
  sync::MirrorFetches::shared().bump(game_id, path);
  co_await keep_unsynced(app, store, rules, game_id, path, *f, std::nullopt);
  forget_and_remove(store, watcher_mgr, game_id, path, *f);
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

awaitable<MirrorFetchResult> fetch_local_mirror_file(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                                     watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                                                     const std::string& path, const std::string& cloud_hash) {
  const mirror::RuleSet rules = sync_mgr.rule_set(game_id);
  if (mirror::is_protected_path(rules, path)) co_return MirrorFetchResult{false, "protected_path", std::nullopt};
  std::string why;
  const std::optional<MirrorFile> f = locate_supported(store, game_id, path, why);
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
  auto& known = *watcher_mgr.known_hashes();
  std::optional<sync::MirrorFetches::Watch> watch;
  std::optional<std::string> before;
  {
    auto guard = co_await mirror::PathLocks::shared().lock(f->target.string());
    watch.emplace(fetches, game_id, path);
    before = co_await disk_hash(app, *f);
    // Recorded under the lock too, or a save landing meanwhile would find its hash
    // replaced by this older one and its own write reported back as a foreign edit.
    if (before == cloud_hash) {
      known.set(game_id, path, cloud_hash);
      record_synced(store, game_id, path, cloud_hash);
      co_return MirrorFetchResult{false, "hash_match", cloud_hash};
    }
  }

  protocol::ServerMessage answer = co_await fetch_from_cloud(sync_mgr, game_id, path);
  if (auto* e = std::get_if<protocol::ErrorMessage>(&answer)) throw Error(e->code + ": " + e->message);
  // A file the cloud sends by reference is left to the page's own road for such files.
  if (std::holds_alternative<protocol::FileRef>(answer)) co_return MirrorFetchResult{false, "by_reference", std::nullopt};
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
  if (co_await disk_hash(app, *f) != before) co_return stale(path, "the file changed on disk");
  known.set(game_id, path, cloud_hash);
  co_await keep_unsynced(app, store, rules, game_id, path, *f, cloud_hash);
  std::string decoded;
  const std::string encoding = content->encoding == protocol::Encoding::Base64 ? "base64" : "utf-8";
  const std::string_view bytes = decode_content(content->content, encoding, "unknown encoding {}", decoded);
  std::string written = co_await write_cloud_bytes(app, store, known, game_id, path, *f, bytes, cloud_hash);
  co_return MirrorFetchResult{true, std::nullopt, std::move(written)};
}

// ---- read_local_file / mirror_file_action / hash_local_mirror_file -----------------

awaitable<ReadLocalFileResponse> read_local_file(App& app, store::Store& store, const std::string& game_id,
                                                 const std::string& path) {
  const MirrorFile f = locate(store, game_id, path);
  const uint64_t limit = mirror::all_rules().union_rules.inline_max_bytes;
  auto job = [&]() -> ReadLocalFileResponse {
    mirror::UniqueFd fd = mirror::open_regular_file(f.root, f.target);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) mirror::throw_errno();
    if (static_cast<uint64_t>(st.st_size) > limit) throw Error("file_too_large");
    bj::string bytes = read_whole(fd.get(), static_cast<size_t>(st.st_size), limit);
    ReadLocalFileResponse r;
    r.path = path;
    r.size = bytes.size();
    r.content_hash = Sha256::of(bytes);
    // The whole file decides: valid UTF-8 in its head but not further on must not go
    // out as text, where the bad bytes would come back as U+FFFD on the next save.
    r.is_binary = mirror::looks_binary(bytes);
    if (r.is_binary) {
      r.content = base64::encode(bytes);
      r.encoding = "base64";
    } else {
      r.content = std::move(bytes);
      r.encoding = "utf-8";
    }
    return r;
  };
  ReadLocalFileResponse response = co_await app.runtime().run_blocking(std::move(job));
  co_return response;
}

awaitable<MirrorFileAction> mirror_file_action(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                               watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                                               const std::string& path, const std::string& cloud_hash) {
  MirrorFile f{mirror_root(store, game_id), {}};
  try {
    f.target = mirror::safe_join(f.root, path);
  } catch (const Error&) {
    co_return MirrorFileAction{"download", std::nullopt};
  }
  std::optional<std::string> local_hash;
  std::optional<uint64_t> local_size;
  std::optional<struct stat> st;
  try {
    st = entry_at(f.root, f.target);
  } catch (const mirror::LinkRefused&) {
    // A link on the way is no regular file of the mirror.
  }
  if (is_regular(st)) {
    try {
      auto job = [&] {
        mirror::UniqueFd fd = mirror::open_regular_file(f.root, f.target);
        std::string h = mirror::hash_fd(fd.get());
        struct stat after;
        std::optional<uint64_t> sz;
        if (::fstat(fd.get(), &after) == 0) sz = static_cast<uint64_t>(after.st_size);
        return std::pair<std::string, std::optional<uint64_t>>{h, sz};
      };
      std::pair<std::string, std::optional<uint64_t>> measured = co_await app.runtime().run_blocking(std::move(job));
      local_hash = std::move(measured.first);
      local_size = measured.second;
    } catch (const Error& e) {
      throw Error(fmt::format("hash_file {}: {}", f.target.string(), e.what()));
    }
  }
  std::optional<std::string> synced = store.synced_hash(game_id, path);
  const mirror::RuleSet rules = sync_mgr.rule_set(game_id);
  const bool uploadable = reconcile::is_uploadable(rules, path);

  std::string action;
  if (!local_hash) action = "download";
  else if (*local_hash == cloud_hash) action = "in_sync";
  else if (!synced) action = "download";
  else if (*local_hash == *synced) action = "download";
  else if (*synced == cloud_hash && uploadable) action = "upload";
  else action = "download";

  if (action == "in_sync") {
    watcher_mgr.known_hashes()->set(game_id, path, cloud_hash);
    // Most files of a pass are already recorded: rewriting the same row would cost a
    // write transaction per file (and a checkpoint with its syncs every thousand).
    if (synced != cloud_hash) store.set_synced_hash(game_id, path, cloud_hash);
  }
  co_return MirrorFileAction{action, local_size};
}

awaitable<std::optional<std::string>> hash_local_mirror_file(App& app, store::Store& store,
                                                             const std::string& game_id, const std::string& path) {
  const MirrorFile f = locate(store, game_id, path);
  if (!is_regular(entry_at(f.root, f.target))) co_return std::nullopt;
  try {
    std::string h = co_await hash_on_pool(app, f);
    co_return h;
  } catch (const Error& e) {
    throw Error(fmt::format("hash_file {}: {}", f.target.string(), e.what()));
  }
}

awaitable<std::vector<std::optional<std::string>>> hash_local_mirror_files(App& app, store::Store& store,
                                                                          const std::string& game_id,
                                                                          std::vector<std::string> paths) {
  if (paths.size() > kMaxHashBatch)
    throw Error(fmt::format("too many paths: {} (at most {})", paths.size(), kMaxHashBatch));
  const fs::path root = mirror_root(store, game_id);
  // One job on the pool for the whole list: a call per file costs a round trip each.
  auto job = [&] {
    std::vector<std::optional<std::string>> out;
    out.reserve(paths.size());
    for (const auto& path : paths) {
      try {
        const fs::path target = mirror::safe_join(root, path);
        if (is_regular(entry_at(root, target))) out.emplace_back(mirror::hash_file(root, target));
        else out.emplace_back();
      } catch (const std::exception&) {
        out.emplace_back();
      }
    }
    return out;
  };
  auto hashes = co_await app.runtime().run_blocking(std::move(job));
  co_return hashes;
}

// ---- push_local_edit / delete_local_file -------------------------------------------

awaitable<void> push_local_edit(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                                const std::string& request_id, const std::string& path, std::string_view content,
                                const std::string& encoding, const std::optional<std::string>& expected_hash) {
  if (encoding != "utf-8" && encoding != "base64") throw Error("encoding must be utf-8 or base64");
  const mirror::RuleSet rules = sync_mgr.rule_set(game_id);
  if (mirror::is_sync_readonly(rules, path)) throw Error(fmt::format("{} is engine-owned (sync-readonly)", path));
  const MirrorFile f = locate(store, game_id, path);
  mirror::create_dirs_beneath(f.root, f.target.parent_path());
  std::string decoded;
  const std::string_view bytes = decode_content(content, encoding, "encoding must be utf-8 or base64", decoded);
  if (bytes.size() > mirror::all_rules().union_rules.inline_max_bytes) throw Error("file_too_large");

  std::string hash = Sha256::of(bytes);
  // Sent before the lock goes: a fetch of the path that starts next must ask the cloud
  // after this save reached it, or the cloud could answer with the older content.
  auto guard = co_await mirror::PathLocks::shared().lock(f.target.string());
  sync::MirrorFetches::shared().bump(game_id, path);
  auto& known = *watcher_mgr.known_hashes();
  // Known before the rename, so the watcher can never report our own write back.
  std::optional<std::string> previous = known.get(game_id, path);
  known.set(game_id, path, hash);
  try {
    co_await write_on_pool(app, f, bytes);
  } catch (...) {
    if (previous) known.set(game_id, path, *previous);
    else known.forget(game_id, path);
    throw;
  }
  protocol::PutFile put;
  put.request_id = request_id;
  put.path = path;
  put.encoding = encoding == "base64" ? protocol::Encoding::Base64 : protocol::Encoding::Utf8;
  // Strict decoding took only canonical Base64, so the text as given is the encoding of
  // `bytes` and need not be made again.
  put.content = std::string(content);
  put.expected_hash = expected_hash;
  sync_mgr.send_or_queue(game_id, protocol::ClientMessage{std::move(put)});
}

awaitable<void> delete_local_file(App& app, store::Store& store, sync::SyncManager& sync_mgr,
                                  watcher::WatcherManager& watcher_mgr, const std::string& game_id,
                                  const std::string& request_id, const std::string& path,
                                  const std::optional<std::string>& expected_hash) {
  const MirrorFile f = locate(store, game_id, path);
  // Sent before the lock goes, as a save is.
  auto guard = co_await mirror::PathLocks::shared().lock(f.target.string());
  sync::MirrorFetches::shared().bump(game_id, path);
  forget_and_remove(store, watcher_mgr, game_id, path, f);
  protocol::DeleteFile del;
  del.request_id = request_id;
  del.path = path;
  del.expected_hash = expected_hash;
  sync_mgr.send_or_queue(game_id, protocol::ClientMessage{std::move(del)});
}

// ---- JSON and registration -----------------------------------------------------------

bj::value to_json(const MirrorWriteResult& r) {
  bj::object o;
  o["wrote"] = r.wrote;
  o["skipped_reason"] = r.skipped_reason ? bj::value(*r.skipped_reason) : bj::value(nullptr);
  return o;
}

bj::value to_json(const MirrorFetchResult& r) {
  bj::object o;
  o["wrote"] = r.wrote;
  o["skipped_reason"] = r.skipped_reason ? bj::value(*r.skipped_reason) : bj::value(nullptr);
  o["content_hash"] = r.content_hash ? bj::value(*r.content_hash) : bj::value(nullptr);
  return o;
}

bj::value to_json(const MirrorFileAction& a) {
  bj::object o;
  o["action"] = a.action;
  o["local_size"] = a.local_size ? bj::value(*a.local_size) : bj::value(nullptr);
  return o;
}

bj::value to_json(ReadLocalFileResponse r) {
  bj::object o;
  o["path"] = r.path;
  o["content"] = std::move(r.content);
  o["encoding"] = r.encoding;
  o["content_hash"] = r.content_hash;
  o["size"] = r.size;
  o["is_binary"] = r.is_binary;
  return o;
}

namespace {

// The shared objects of the commands that reach the store, the sync sessions and the
// watcher, looked up in that order (the first one missing is the error).
struct Managers {
  std::shared_ptr<store::Store> store;
  std::shared_ptr<sync::SyncManager> sync;
  std::shared_ptr<watcher::WatcherManager> watcher;
};

Managers managers(main::CommandContext& c) {
  Managers m;
  m.store = c.state<store::Store>("store");
  m.sync = c.state<sync::SyncManager>("syncMgr");
  m.watcher = c.state<watcher::WatcherManager>("watcherMgr");
  return m;
}

} // namespace

void register_mirror_commands(main::Dispatcher& d) {
  d.set("delete_local_mirror_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const Managers m = managers(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    co_await delete_local_mirror_file(c.app(), *m.store, *m.sync, *m.watcher, game_id, path);
    co_return nullptr;
  });
  d.set("write_local_mirror_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const Managers m = managers(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    std::string_view content = c.str_view("content");
    auto encoding = c.str("encoding");
    auto hash = c.str("contentHash");
    MirrorWriteResult r = co_await write_local_mirror_file(c.app(), *m.store, *m.sync, *m.watcher, game_id, path,
                                                           content, encoding, hash);
    co_return to_json(r);
  });
  d.set("fetch_local_mirror_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const Managers m = managers(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    auto cloud_hash = c.str("cloudHash");
    MirrorFetchResult r =
        co_await fetch_local_mirror_file(c.app(), *m.store, *m.sync, *m.watcher, game_id, path, cloud_hash);
    co_return to_json(r);
  });
  d.set("read_local_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    ReadLocalFileResponse r = co_await read_local_file(c.app(), *store, game_id, path);
    co_return to_json(std::move(r));
  });
  d.set("mirror_file_action", [](main::CommandContext& c) -> awaitable<bj::value> {
    const Managers m = managers(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    auto cloud_hash = c.str("cloudHash");
    MirrorFileAction r = co_await mirror_file_action(c.app(), *m.store, *m.sync, *m.watcher, game_id, path, cloud_hash);
    co_return to_json(r);
  });
  // {gameId, path}: that file's hash or null. {gameId, paths} instead: the hashes of
  // all those files in one call, in their order, so that a pass over a large game is
  // not one round trip per file.
  d.set("hash_local_mirror_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    auto game_id = c.str("gameId");
    if (auto path = c.opt_str("path")) {
      std::optional<std::string> hash = co_await hash_local_mirror_file(c.app(), *store, game_id, *path);
      co_return hash ? bj::value(*hash) : bj::value(nullptr);
    }
    auto hashes = co_await hash_local_mirror_files(c.app(), *store, game_id, c.str_array("paths"));
    bj::array out;
    out.reserve(hashes.size());
    for (auto& h : hashes) out.push_back(h ? bj::value(std::move(*h)) : bj::value(nullptr));
    co_return out;
  });
  d.set("mark_known_hash", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto watcher_mgr = c.state<watcher::WatcherManager>("watcherMgr");
    auto path = c.str("path");
    auto hash = c.str("hash");
    auto game_id = c.opt_str("gameId");
    // Without a game the path is marked in every game, as callers that name none expect.
    if (game_id) watcher_mgr->known_hashes()->set(*game_id, path, hash);
    else watcher_mgr->known_hashes()->set_in_every_game(path, hash);
    co_return nullptr;
  });
  d.set("delete_local_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const Managers m = managers(c);
    auto game_id = c.str("gameId");
    auto request_id = c.str("requestId");
    auto path = c.str("path");
    auto expected = c.opt_str("expectedHash");
    co_await delete_local_file(c.app(), *m.store, *m.sync, *m.watcher, game_id, request_id, path, expected);
    co_return nullptr;
  });
  d.set("push_local_edit", [](main::CommandContext& c) -> awaitable<bj::value> {
    const Managers m = managers(c);
    auto game_id = c.str("gameId");
    auto request_id = c.str("requestId");
    auto path = c.str("path");
    std::string_view content = c.str_view("content");
    auto encoding = c.str("encoding");
    auto expected = c.opt_str("expectedHash");
    co_await push_local_edit(c.app(), *m.store, *m.sync, *m.watcher, game_id, request_id, path, content, encoding,
                             expected);
    co_return nullptr;
  });
}

} // namespace korvel::commands
