#pragma once
// Steps the mirror commands share: finding a file below a game's mirror folder,
// hashing and writing it on the blocking pool, and recording what the cloud has.
//
// Every file below a mirror folder is reached through mirror/beneath.hpp, so a
// symbolic link planted in the folder is refused instead of followed. Writers of one
// file (these commands and the downloads) take its lock from PathLocks::shared(): they
// share one temporary name.
#include "commands/mirror_context.hpp"
#include "mirror/path_locks.hpp"
#include "mirror/rules.hpp"

#include <boost/asio/awaitable.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::watcher {
class KnownHashes;
}

namespace korvel::commands {

// One file of a game's mirror folder, as the commands reach it.
struct MirrorFile {
  std::filesystem::path root;   // the game's mirror folder
  std::filesystem::path target; // the file, joined below it
};

// The game's mirror folder; "Game {} is not linked" without a link.
std::filesystem::path mirror_root(const StoreContext& m, const std::string& game_id);

// The link's and the join's refusals are thrown.
MirrorFile locate(const StoreContext& m, const std::string& game_id, const std::string& path);

// As locate(), but a name the mirror cannot hold (which the cloud may well have) is
// no failure: nullopt, with the join's text in `why`.
std::optional<MirrorFile> locate_supported(const StoreContext& m, const std::string& game_id, const std::string& path,
                                           std::string& why);

// The metadata of the entry at `abs` itself (no link followed anywhere below the
// root); none when nothing is there.
std::optional<struct stat> entry_at(const std::filesystem::path& root, const std::filesystem::path& abs);
bool is_regular(const std::optional<struct stat>& st);

// The bytes `content` stands for: itself for "utf-8" (a whole file is not copied),
// decoded into `decoded` for "base64"; other encodings throw `unknown_template`
// formatted with the encoding.
std::string_view decode_content(std::string_view content, const std::string& encoding, const char* unknown_template,
                                std::string& decoded);

boost::asio::awaitable<std::string> hash_on_pool(const StoreContext& m, const MirrorFile& f);
boost::asio::awaitable<void> write_on_pool(const StoreContext& m, const MirrorFile& f, std::string_view bytes);

// What the file holds now: its hash, kUnreadable, or nullopt when no regular file is
// there. A link on the way is refused (thrown).
boost::asio::awaitable<std::optional<std::string>> disk_hash(const StoreContext& m, const MirrorFile& f);

// Stands for a file that is there but cannot be read (no hash looks like it).
extern const std::string kUnreadable;

// A failure to record it only costs a re-check on the next mirror pass.
void record_synced(const StoreContext& m, const std::string& game_id, const std::string& path, const std::string& hash);

// Takes the file's lock and counts a change of its path, so that a fetch of it already
// on its way writes nothing.
boost::asio::awaitable<mirror::PathLocks::Guard> lock_for_change(const std::string& game_id, const std::string& path,
                                                                 const MirrorFile& f);

// A local edit the cloud has not seen is copied aside before the cloud's version (or
// its delete) replaces it; the page hears of the copy. `disk`: what disk_hash found
// under the file's lock, which the caller still holds (the file is not hashed again).
boost::asio::awaitable<void> keep_unsynced(const MirrorContext& m, mirror::RuleSet rules, const std::string& game_id,
                                           const std::string& path, const MirrorFile& f,
                                           const std::optional<std::string>& disk,
                                           const std::optional<std::string>& cloud);

// Writes the cloud's bytes into the file (its lock held, unsynced edits kept aside) and
// records them as known and synced; answers the hash written.
boost::asio::awaitable<std::string> write_cloud_bytes(const MirrorContext& m, const std::string& game_id,
                                                      const std::string& path, const MirrorFile& f,
                                                      std::string_view bytes, const std::string& content_hash);

// The file goes, and with it what the watcher and the store knew of it.
void forget_and_remove(const MirrorContext& m, const std::string& game_id, const std::string& path,
                       const MirrorFile& f);

} // namespace korvel::commands
