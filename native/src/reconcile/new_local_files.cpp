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
#include <condition_variable>
#include <mutex>
#include <thread>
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
  struct stat st {};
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
  } catch (const std::exception&) { return -1; }
}

// The length of a listed file, 0 when it cannot be read.
std::uint64_t file_size(const fs::path& root, const fs::path& abs) {
  try {
    auto st = mirror::lstat_beneath(root, abs);
    return st ? std::uint64_t(st->st_size) : 0;
  } catch (const std::exception&) { return 0; }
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

namespace {

// is_uploadable for a file whose folders the walk has entered: those passed the
// protected and readonly checks, so only the file's own name is left to test (unless a
// readonly prefix spans several components, when the whole path is tested).
bool uploadable_below_checked_folders(const mirror::SyncRules& rules, mirror::RuleSet rule_set, const std::string& wire,
                                      std::string_view name, bool at_root) {
  if (name.substr(0, 6) == ".godot" || rules.protected_dirs.count(name) || rules.protected_files.count(name))
    return false;
  bool multi_component_prefix = false;
  for (const auto& p : rules.sync_readonly_prefixes) multi_component_prefix |= p.find('/') != std::string::npos;
  if ((at_root || multi_component_prefix) && mirror::is_sync_readonly(rules, wire)) return false;
  auto ext = mirror::extension_of_name(name);
  if (ext && *ext == "import") return false;
  return mirror::is_extension_allowed(rules, name);
}

// Reads one folder of the walk: its files become records, its folders `subdirs`.
void walk_folder(int root_fd, const std::string& dir_wire, mirror::RuleSet rule_set, bool with_sizes,
                 std::vector<WalkRecord>& records, std::vector<std::string>& subdirs) {
  const int fd = open_walk_dir(root_fd, dir_wire);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const auto& rules = mirror::rules_for(rule_set);
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || !json::is_valid_utf8(name)) continue;
    std::string wire;
    wire.reserve(dir_wire.size() + 1 + name.size());
    if (!dir_wire.empty()) wire.append(dir_wire).append("/");
    wire.append(name);
    const unsigned char type = entry_type(dirfd(dir), e);
    if (type == DT_REG) {
      if (name[0] == '.' && mirror::extension_of_name(name)) continue;
      if (!uploadable_below_checked_folders(rules, rule_set, wire, name, dir_wire.empty())) continue;
      struct stat st {};
      const std::uint64_t size =
          with_sizes && fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? std::uint64_t(st.st_size) : 0;
      records.push_back({std::move(wire), size});
    } else if (type == DT_DIR) {
      if (name[0] == '.' || name == "dist") continue;
      if (mirror::is_protected_path(rule_set, wire) || mirror::is_sync_readonly(rule_set, wire)) continue;
      subdirs.push_back(std::move(wire));
    }
  }
  closedir(dir);
}

// Folders still to read, shared by the walk's threads.
struct WalkQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> folders;
  int busy = 0;
  std::exception_ptr failure;
};

} // namespace

std::vector<WalkRecord> walk_local_files(const fs::path& root, mirror::RuleSet rule_set, bool with_sizes) {
  mirror::UniqueFd root_fd;
  try {
    root_fd = mirror::open_root(root);
  } catch (const std::exception&) {
    return {}; // a linked folder that no longer exists has nothing new
  }
  // Most of the time goes to the kernel's per-file look-ups (the size of each file), so
  // a few threads read folders side by side; the order is fixed by the sort at the end.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  WalkQueue queue;
  queue.folders.emplace_back();
  std::vector<std::vector<WalkRecord>> parts(threads);
  auto work = [&](unsigned k) {
    std::vector<std::string> subdirs;
    for (;;) {
      std::string folder;
      {
        std::unique_lock lock(queue.mutex);
        queue.changed.wait(lock, [&] { return !queue.folders.empty() || queue.busy == 0 || queue.failure; });
        if (queue.folders.empty() || queue.failure) return;
        folder = std::move(queue.folders.back());
        queue.folders.pop_back();
        ++queue.busy;
      }
      subdirs.clear();
      try {
        walk_folder(root_fd.get(), folder, rule_set, with_sizes, parts[k], subdirs);
      } catch (...) {
        std::lock_guard lock(queue.mutex);
        if (!queue.failure) queue.failure = std::current_exception();
      }
      {
        std::lock_guard lock(queue.mutex);
        for (auto& s : subdirs) queue.folders.push_back(std::move(s));
        --queue.busy;
      }
      queue.changed.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned k = 1; k < threads; ++k) helpers.emplace_back(work, k);
  work(0);
  for (auto& t : helpers) t.join();
  if (queue.failure) std::rethrow_exception(queue.failure);

  std::vector<WalkRecord> records = std::move(parts[0]);
  for (unsigned k = 1; k < threads; ++k)
    records.insert(records.end(), std::make_move_iterator(parts[k].begin()), std::make_move_iterator(parts[k].end()));
  std::sort(records.begin(), records.end());
  return records;
}

boost::asio::awaitable<std::vector<NewLocalFile>> list_new_local_files(Runtime& runtime, store::Store& store,
                                                                       mirror::RuleSet rule_set, std::string game_id,
                                                                       std::vector<std::string> cloud_paths) {
  auto link = store.get_link(game_id);
  if (!link) throw Error("Game " + game_id + " is not linked");
  const std::unordered_set<std::string> cloud(cloud_paths.begin(), cloud_paths.end());
  const bool first_open = store.count_synced(game_id) == 0;
  const fs::path root = link->local_path;

  // The jobs are named locals: GCC 12 destroys a temporary argument of a co_await
  // expression twice.
  auto walk = [root, rule_set] { return walk_local_files(root, rule_set, false); };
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
          out.emplace_back(r.path, mirror::hash_file(root, root / r.path));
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
          ->warn("[mirror] more than {} new local files in game={}; the rest wait for the next open", kMaxNewLocalFiles,
                 game_id);
      break;
    }
    files.push_back({r.path, file_size(root, root / r.path)});
  }
  co_return files;
}

} // namespace korvel::reconcile
