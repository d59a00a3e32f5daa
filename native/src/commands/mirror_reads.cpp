// What a game's mirror folder holds, as the page asks for it: a file's content, the
// hashes of one file or of many, and the mirror pass's decision for one file.
#include "commands/mirror_reads.hpp"

#include "commands/mirror_file_steps.hpp"
#include "core/base64.hpp"
#include "core/json.hpp"
#include "core/os_error.hpp"
#include "core/sha256.hpp"
#include "main/command_table.hpp"
#include "mirror/beneath.hpp"
#include "mirror/hashing.hpp"
#include "mirror/paths.hpp"
#include "mirror/rules.hpp"
#include "mirror/sniff.hpp"
#include "reconcile/reconcile.hpp"
#include "store/store.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

#include <fmt/format.h>
#include <unistd.h>

namespace korvel::commands {
namespace bj = boost::json;
namespace fs = std::filesystem;
using boost::asio::awaitable;

namespace {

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
      throw_errno();
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > limit) throw Error("file_too_large"); // grew while being read
  out.resize(got);
  return out;
}

} // namespace

// ---- read_local_file / mirror_file_action / hash_local_mirror_file -----------------

awaitable<ReadLocalFileResponse> read_local_file(const StoreContext& m, const std::string& game_id,
                                                 const std::string& path) {
  const MirrorFile f = locate(m, game_id, path);
  const uint64_t limit = mirror::all_rules().union_rules.inline_max_bytes;
  auto job = [&]() -> ReadLocalFileResponse {
    mirror::UniqueFd fd = mirror::open_regular_file(f.root, f.target);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw_errno();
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
  ReadLocalFileResponse response = co_await m.app().runtime().run_blocking(std::move(job));
  co_return response;
}

awaitable<MirrorFileAction> mirror_file_action(const MirrorContext& m, const std::string& game_id,
                                               const std::string& path, const std::string& cloud_hash) {
  MirrorFile f{mirror_root(m, game_id), {}};
  try {
    f.target = mirror::safe_join(f.root, path);
  } catch (const Error&) { co_return MirrorFileAction{"download", std::nullopt}; }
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
      std::pair<std::string, std::optional<uint64_t>> measured =
          co_await m.app().runtime().run_blocking(std::move(job));
      local_hash = std::move(measured.first);
      local_size = measured.second;
    } catch (const Error& e) { throw Error(fmt::format("hash_file {}: {}", f.target.string(), e.what())); }
  }
  std::optional<std::string> synced = m.store().synced_hash(game_id, path);
  const mirror::RuleSet rules = m.sync().rule_set(game_id);
  const bool uploadable = reconcile::is_uploadable(rules, path);

  std::string action;
  if (!local_hash) action = "download";
  else if (*local_hash == cloud_hash) action = "in_sync";
  else if (!synced) action = "download";
  else if (*local_hash == *synced) action = "download";
  else if (*synced == cloud_hash && uploadable) action = "upload";
  else action = "download";

  if (action == "in_sync") {
    m.watcher().known_hashes()->set(game_id, path, cloud_hash);
    // Most files of a pass are already recorded: rewriting the same row would cost a
    // write transaction per file (and a checkpoint with its syncs every thousand).
    if (synced != cloud_hash) m.store().set_synced_hash(game_id, path, cloud_hash);
  }
  co_return MirrorFileAction{action, local_size};
}

awaitable<std::optional<std::string>> hash_local_mirror_file(const StoreContext& m, const std::string& game_id,
                                                             const std::string& path) {
  const MirrorFile f = locate(m, game_id, path);
  if (!is_regular(entry_at(f.root, f.target))) co_return std::nullopt;
  try {
    std::string h = co_await hash_on_pool(m, f);
    co_return h;
  } catch (const Error& e) { throw Error(fmt::format("hash_file {}: {}", f.target.string(), e.what())); }
}

awaitable<std::vector<std::optional<std::string>>> hash_local_mirror_files(const StoreContext& m,
                                                                           const std::string& game_id,
                                                                           std::vector<std::string> paths) {
  if (paths.size() > kMaxHashBatch)
    throw Error(fmt::format("too many paths: {} (at most {})", paths.size(), kMaxHashBatch));
  const fs::path root = mirror_root(m, game_id);
  // One job on the pool for the whole list: a call per file costs a round trip each.
  auto job = [&] {
    std::vector<std::optional<std::string>> out;
    out.reserve(paths.size());
    for (const auto& path : paths) {
      try {
        const fs::path target = mirror::safe_join(root, path);
        if (is_regular(entry_at(root, target))) out.emplace_back(mirror::hash_file(root, target));
        else out.emplace_back();
      } catch (const std::exception&) { out.emplace_back(); }
    }
    return out;
  };
  auto hashes = co_await m.app().runtime().run_blocking(std::move(job));
  co_return hashes;
}

// ---- JSON and registration -----------------------------------------------------------

bj::value to_json(const MirrorFileAction& a) {
  bj::object o;
  o["action"] = a.action;
  o["local_size"] = json::or_null(a.local_size);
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

void register_mirror_read_commands(main::Dispatcher& d) {
  d.set("read_local_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const StoreContext m = StoreContext::of(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    ReadLocalFileResponse r = co_await read_local_file(m, game_id, path);
    co_return to_json(std::move(r));
  });
  d.set("mirror_file_action", [](main::CommandContext& c) -> awaitable<bj::value> {
    const MirrorContext m = MirrorContext::of(c);
    auto game_id = c.str("gameId");
    auto path = c.str("path");
    auto cloud_hash = c.str("cloudHash");
    MirrorFileAction r = co_await mirror_file_action(m, game_id, path, cloud_hash);
    co_return to_json(r);
  });
  // {gameId, path}: that file's hash or null. {gameId, paths} instead: the hashes of
  // all those files in one call, in their order, so that a pass over a large game is
  // not one round trip per file.
  d.set("hash_local_mirror_file", [](main::CommandContext& c) -> awaitable<bj::value> {
    const StoreContext m = StoreContext::of(c);
    auto game_id = c.str("gameId");
    if (auto path = c.opt_str("path")) {
      std::optional<std::string> hash = co_await hash_local_mirror_file(m, game_id, *path);
      co_return json::or_null(std::move(hash));
    }
    auto hashes = co_await hash_local_mirror_files(m, game_id, c.str_array("paths"));
    bj::array out;
    out.reserve(hashes.size());
    for (auto& h : hashes) out.push_back(json::or_null(std::move(h)));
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
}

} // namespace korvel::commands
