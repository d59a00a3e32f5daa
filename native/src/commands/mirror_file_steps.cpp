/*
 * Turns a game id and a path into a file below the game's linked folder, then reads, replaces or
 * removes that file while keeping the store's synced hashes and the watcher's known hashes in line
 * with it. Hashing, writing and copying aside run on the blocking pool while the calling coroutine
 * waits. A change goes in a fixed order: locate the file, take its lock, hash what is on disk,
 * keep an unsynced edit aside, and then write or remove. The later steps take no lock themselves
 * and rely on the guard the caller holds.
 */
#include "commands/mirror_file_steps.hpp"

#include "commands/common.hpp"
#include "core/base64.hpp"
#include "core/log.hpp"
#include "core/sha256.hpp"
#include "mirror/atomic_write.hpp"
#include "mirror/beneath.hpp"
#include "mirror/hashing.hpp"
#include "mirror/paths.hpp"
#include "mirror/unsupported_name.hpp"
#include "reconcile/reconcile.hpp"
#include "store/store.hpp"
#include "sync/events.hpp"
#include "sync/mirror_fetches.hpp"
#include "watcher/watcher_manager.hpp"

#include <fmt/format.h>

namespace korvel::commands {
namespace fs = std::filesystem;
using boost::asio::awaitable;

namespace {

auto file_steps_logger() { return log::get("korvel::commands"); }

// Describes why `text` is not canonical padded standard Base64.
std::string base64_fault(std::string_view text) {
  auto in_alphabet = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  };
  // Padding is just the trailing run of '='. An earlier one counts as a bad symbol: "Q=Q=" gives
  // symbol 61 at offset 1.
  size_t pads = 0;
  while (pads < text.size() && text[text.size() - 1 - pads] == '=') ++pads;
  for (size_t i = 0; i + pads < text.size(); ++i)
    if (!in_alphabet(static_cast<unsigned char>(text[i])))
      return fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned>(static_cast<unsigned char>(text[i])),
                         i);
  if (text.size() % 4 != 0) return "Invalid input length.";
  if (pads > 2) return "Invalid padding";
  // Must come before the subtraction below, which would wrap around for an empty text. After these
  // checks the text has at least four characters and two symbols.
  if (text.empty()) return "Invalid input length.";
  // What is left is a last symbol with stray low bits: "QR==" has two pads, so last is 4 - 1 - 2 =
  // 1 and 'R' is reported as 82.
  size_t last = text.size() - 1 - pads;
  return fmt::format("Invalid last symbol {}, offset {}.",
                     static_cast<unsigned>(static_cast<unsigned char>(text[last])), last);
}

} // namespace

// The explicit length is needed because the text starts with a NUL: built from the bare literal,
// the string would be empty.
const std::string kUnreadable("\0unreadable", 11);

fs::path mirror_root(const StoreContext& m, const std::string& game_id) {
  return require_link(m.store(), game_id).local_path;
}

MirrorFile locate(const StoreContext& m, const std::string& game_id, const std::string& path) {
  fs::path root = mirror_root(m, game_id);
  fs::path target = mirror::safe_join(root, path);
  return {std::move(root), std::move(target)};
}

std::optional<MirrorFile> locate_supported(const StoreContext& m, const std::string& game_id, const std::string& path,
                                           std::string& why) {
  // A missing link still throws from here; just the unsupported name becomes nullopt.
  try {
    return locate(m, game_id, path);
  } catch (const mirror::UnsupportedName& e) {
    why = e.what();
    return std::nullopt;
  }
}

std::optional<struct stat> entry_at(const fs::path& root, const fs::path& abs) {
  return mirror::lstat_beneath(root, abs);
}

bool is_regular(const std::optional<struct stat>& st) { return st && S_ISREG(st->st_mode); }

// The returned view points into `content` or into `decoded`, so the caller must keep both alive
// and unchanged while using it.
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

void record_synced(const StoreContext& m, const std::string& game_id, const std::string& path,
                   const std::string& hash) {
  try {
    m.store().set_synced_hash(game_id, path, hash);
  } catch (const Error&) {}
}

awaitable<std::string> hash_on_pool(const StoreContext& m, const MirrorFile& f) {
  auto job = [&] { return mirror::hash_file(f.root, f.target); };
  std::string h = co_await m.app().runtime().run_blocking(std::move(job));
  co_return h;
}

awaitable<void> write_on_pool(const StoreContext& m, const MirrorFile& f, std::string_view bytes) {
  auto write = [&] { mirror::write_file_atomic(f.root, f.target, bytes); };
  co_await m.app().runtime().run_blocking(std::move(write));
}

// The path's count is bumped once the lock is held, and the guard goes to the caller, whose change
// is covered for as long as it keeps the guard.
awaitable<mirror::PathLocks::Guard> lock_for_change(const std::string& game_id, const std::string& path,
                                                    const MirrorFile& f) {
  auto guard = co_await mirror::PathLocks::shared().lock(f.target.string());
  sync::MirrorFetches::shared().bump(game_id, path);
  co_return guard;
}

awaitable<void> keep_unsynced(const MirrorContext& m, mirror::RuleSet rules, const std::string& game_id,
                              const std::string& path, const MirrorFile& f, const std::optional<std::string>& disk,
                              const std::optional<std::string>& cloud) {
  // No regular file on disk means there is no edit to lose.
  if (!disk) co_return;
  const std::optional<std::string> synced = m.store().synced_hash(game_id, path);
  // A file that cannot be read is kept rather than judged.
  if (*disk != kUnreadable && !reconcile::must_keep_local(rules, path, *disk, synced, cloud)) co_return;
  auto keep = [&] { return reconcile::keep_local_copy(f.root, f.target, path); };
  // A failed copy throws here, before the page is told and before the caller goes on to replace
  // the file.
  const std::string kept = co_await m.app().runtime().run_blocking(std::move(keep));
  sync::emit_kept_local_copy(m.app(), game_id, path, kept);
}

awaitable<std::optional<std::string>> disk_hash(const StoreContext& m, const MirrorFile& f) {
  // Stays outside the try so that a refused link reaches the caller instead of being reported as
  // kUnreadable.
  if (!is_regular(entry_at(f.root, f.target))) co_return std::nullopt;
  try {
    std::string h = co_await hash_on_pool(m, f);
    co_return h;
  } catch (const Error&) { co_return kUnreadable; }
}

awaitable<std::string> write_cloud_bytes(const MirrorContext& m, const std::string& game_id, const std::string& path,
                                         const MirrorFile& f, std::string_view bytes, const std::string& content_hash) {
  // Record what actually lands on disk: recording a hash the bytes do not have would
  // make the next mirror pass upload these wrong bytes over the cloud's good copy.
  std::string written_hash = Sha256::of(bytes);
  if (written_hash != content_hash) {
    file_steps_logger()->warn(
        "[mirror] content of {} does not match its announced hash {} (got {}); recording the written hash", path,
        content_hash, written_hash);
    // Set before the write, so the watcher's record already names the new bytes when the file
    // changes. With a matching hash the record is left as it was.
    m.watcher().known_hashes()->set(game_id, path, written_hash);
  }
  co_await write_on_pool(m, f, bytes);
  // Comes after the write: if that throws, the store does not claim content that never reached the
  // disk.
  record_synced(m, game_id, path, written_hash);
  co_return written_hash;
}

void forget_and_remove(const MirrorContext& m, const std::string& game_id, const std::string& path,
                       const MirrorFile& f) {
  m.watcher().known_hashes()->forget(game_id, path);
  // A store error is swallowed so that the removal below still happens. An error from the removal
  // itself does reach the caller, with the known hash already forgotten.
  try {
    m.store().forget_synced(game_id, path);
  } catch (const Error&) {}
  mirror::remove_file_beneath(f.root, f.target);
}

} // namespace korvel::commands
