#pragma once
// Finding the files of a mirror folder that the cloud does not know yet, and, on a
// game's first open, recording what is already there as in step with the cloud.
#include "mirror/rules.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel {
class Runtime;
}
namespace korvel::store {
class Store;
}

namespace korvel::reconcile {
namespace fs = std::filesystem;

// The most files one call lists.
inline constexpr std::size_t kMaxNewLocalFiles = 2000;

// One candidate file the walk found; its absolute path is the root joined with `path`
// (built only for the few files that need it).
struct WalkRecord {
  std::string path; // wire path
  std::uint64_t size = 0;
  auto operator<=>(const WalkRecord&) const = default;
};

// {path, size} as the command answers it.
struct NewLocalFile {
  std::string path;
  std::uint64_t size = 0;
  bool operator==(const NewLocalFile&) const = default;
};
boost::json::array to_json(const std::vector<NewLocalFile>& files);

// Walks the mirror folder `root` depth-first and answers the uploadable regular files,
// sorted by wire path (byte order). Never follows a symbolic link; skips folders whose
// name begins with "." or is "dist", protected and sync-readonly folders, dot-files
// with an extension, and names that are not UTF-8. Unreadable folders and entries are
// passed over. Blocks: run it on the blocking pool. A missing root gives no records.
// Without `with_sizes` every size is 0: the per-file look-up is most of a walk's cost,
// and the listing needs sizes only for the files it answers.
std::vector<WalkRecord> walk_local_files(const fs::path& root, mirror::RuleSet rule_set, bool with_sizes = true);

// The whole `new_local_files` command after its arguments are read: the link's folder
// is walked (and, on a first open, hashed) on the blocking pool; the answer holds at
// most kMaxNewLocalFiles files that are neither in `cloud_paths` nor in the manifest.
// When the game has no manifest rows yet, every such file is recorded in the manifest
// (one transaction) and the answer is empty. Throws korvel::Error: "Game {} is not
// linked" or the store's text. `runtime` and `store` must outlive the task.
boost::asio::awaitable<std::vector<NewLocalFile>> list_new_local_files(Runtime& runtime, store::Store& store,
                                                                       mirror::RuleSet rule_set, std::string game_id,
                                                                       std::vector<std::string> cloud_paths);

} // namespace korvel::reconcile
