#include "reconcile/new_local_files.hpp"

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "mirror/beneath.hpp"
#include "mirror/hashing.hpp"
#include "reconcile/reconcile.hpp"
#include "store/store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

namespace korvel::reconcile {
namespace {

std::vector<std::string> split_wire(const std::string& wire) {
  std::vector<std::string> names;
  size_t i = 0;
  while (i <= wire.size()) {
    size_t j = wire.find('/', i);
    if (j == std::string::npos) j = wire.size();
    names.emplace_back(wire.substr(i, j - i));
    i = j + 1;
  }
  return names;
}

// The entry's own type (a link is a link); DT_UNKNOWN when it cannot be told.
unsigned char entry_type(int dir_fd, const dirent* e) {
  if (e->d_type != DT_UNKNOWN) return e->d_type;
  struct stat st{};
  if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISREG(st.st_mode)) return DT_REG;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  return DT_LNK; // any other kind is passed over alike
}

// Opens a folder of the walk below the root, refusing links on the way (a folder may
// have been swapped for a link since it was listed).
int open_walk_dir(int root_fd, const std::string& wire) {
  if (wire.empty()) return openat(root_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  try {
    return mirror::open_beneath(root_fd, split_wire(wire), O_RDONLY | O_DIRECTORY).release();
  } catch (const std::exception&) {
    return -1;
  }
}

} // namespace

boost::json::array to_json(const std::vector<NewLocalFile>& files) {
  boost::json::array out;
  out.reserve(files.size());
  for (const auto& f : files) {
    boost::json::object o;
    o["path"] = f.path;
    o["size"] = f.size;
    out.push_back(std::move(o));
  }
  return out;
}

std::vector<WalkRecord> walk_local_files(const fs::path& root, mirror::RuleSet rule_set) {
  std::vector<WalkRecord> records;
  mirror::UniqueFd root_fd;
  try {
    root_fd = mirror::open_root(root);
  } catch (const std::exception&) {
    return records; // a linked folder that no longer exists has nothing new
  }
  std::vector<std::string> stack{std::string()};
  while (!stack.empty()) {
    const std::string dir_wire = std::move(stack.back());
    stack.pop_back();
    const int fd = open_walk_dir(root_fd.get(), dir_wire);
    if (fd < 0) continue;
    DIR* dir = fdopendir(fd);
    if (!dir) {
      ::close(fd);
      continue;
    }
    const fs::path dir_abs = dir_wire.empty() ? root : root / dir_wire;
    while (const dirent* e = readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == ".." || !json::is_valid_utf8(name)) continue;
      std::string wire = dir_wire.empty() ? std::string(name) : dir_wire + "/" + std::string(name);
      const unsigned char type = entry_type(dirfd(dir), e);
      if (type == DT_REG) {
        if (name[0] == '.' && mirror::extension_of_name(name)) continue;
        if (!is_uploadable(rule_set, wire)) continue;
        struct stat st{};
        const std::uint64_t size =
            fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? std::uint64_t(st.st_size) : 0;
        records.push_back({std::move(wire), dir_abs / name, size});
      } else if (type == DT_DIR) {
        if (name[0] == '.' || name == "dist") continue;
        if (mirror::is_protected_path(rule_set, wire) || mirror::is_sync_readonly(rule_set, wire)) continue;
        stack.push_back(std::move(wire));
      }
    }
    closedir(dir);
  }
  std::sort(records.begin(), records.end());
  return records;
}

boost::asio::awaitable<std::vector<NewLocalFile>> list_new_local_files(Runtime& runtime, store::Store& store,
                                                                       mirror::RuleSet rule_set,
                                                                       const std::string& game_id,
                                                                       const std::vector<std::string>& cloud_paths) {
  auto link = store.get_link(game_id);
  if (!link) throw Error("Game " + game_id + " is not linked");
  const std::unordered_set<std::string> cloud(cloud_paths.begin(), cloud_paths.end());
  const bool first_open = store.count_synced(game_id) == 0;
  const fs::path root = link->local_path;

  // The jobs are named locals: GCC 12 destroys a temporary argument of a co_await
  // expression twice.
  auto walk = [root, rule_set] { return walk_local_files(root, rule_set); };
  auto records = co_await runtime.run_blocking(std::move(walk));

  if (first_open) {
    // What is in the folder on a game's first open is taken as in step with the cloud:
    // its hashes become the manifest, in one transaction, and nothing is listed.
    std::erase_if(records, [&](const WalkRecord& r) { return cloud.count(r.path) != 0; });
    auto hash_all = [&records, root] {
      std::vector<std::pair<std::string, std::string>> out;
      out.reserve(records.size());
      for (const auto& r : records) {
        try {
          out.emplace_back(r.path, mirror::hash_file(root, r.abs));
        } catch (const std::exception&) {
          // unreadable now: neither recorded nor listed this time
        }
      }
      return out;
    };
    auto rows = co_await runtime.run_blocking(std::move(hash_all));
    store.seed_synced(game_id, rows);
    co_return std::vector<NewLocalFile>{};
  }

  std::vector<NewLocalFile> files;
  for (const auto& r : records) {
    if (cloud.count(r.path)) continue;
    if (store.synced_hash(game_id, r.path)) continue;
    if (files.size() >= kMaxNewLocalFiles) {
      log::get("korvel::reconcile")
          ->warn("[mirror] more than {} new local files in game={}; the rest wait for the next open",
                 kMaxNewLocalFiles, game_id);
      break;
    }
    files.push_back({r.path, r.size});
  }
  co_return files;
}

} // namespace korvel::reconcile
