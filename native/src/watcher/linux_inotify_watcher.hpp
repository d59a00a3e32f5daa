#pragma once
// Recursive folder watching over Linux inotify. Raw results (a kind and absolute
// paths, or an error) go to a callback on the watcher's own thread; the callback must
// not block (it feeds an unbounded queue).
#include "watcher/raw_event.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace korvel::watcher {

// What the watcher last accounted for about a file; compared on a rescan.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

class InotifyWatcher {
public:
  using Callback = std::function<void(RawItem)>;

  struct Options {
    // A folder (absolute path) for which this answers true gets no watch, and nothing
    // below it is scanned or reported.
    std::function<bool(const std::filesystem::path&)> skip_dir;
    // A new file is reported once it is closed after writing. One that is never
    // closed for writing (created read-only, say) is reported once its size and
    // time have not changed for this long.
    std::chrono::milliseconds create_settle{1000};
  };

  // Throws korvel::Error with the system's text when inotify cannot be set up.
  InotifyWatcher(Callback callback, Options options);
  // Stops the thread and ends every watch.
  ~InotifyWatcher();
  InotifyWatcher(const InotifyWatcher&) = delete;
  InotifyWatcher& operator=(const InotifyWatcher&) = delete;

  // Watches `root` and every folder below it (links are not followed), then starts
  // the watching thread. Throws korvel::Error when the root cannot be watched or the
  // system's limit on watches is reached; once only.
  void watch(const std::filesystem::path& root);

  // For tests: runs `blind` while the watcher is not reading, throws away what the
  // kernel queued meanwhile and then handles a queue overflow, exactly as when the
  // kernel itself drops events.
  void simulate_overflow(const std::function<void()>& blind);

  size_t watch_count() const;

private:
  struct PendingCreate {
    FileStamp stamp;
    std::chrono::steady_clock::time_point since;
  };

  void run();
  void read_events();
  void handle(int wd, std::uint32_t mask, std::uint32_t cookie, const char* name);
  void add_tree(const std::filesystem::path& dir, std::optional<RawKind> report, bool initial);
  int add_watch(const std::filesystem::path& dir, bool initial);
  void drop_tree(const std::filesystem::path& dir, bool report);
  void file_created(const std::filesystem::path& file);
  void report_change(const std::filesystem::path& file, RawKind kind);
  void report(RawKind kind, const std::filesystem::path& file);
  void settle_pending_creates();
  void rescan();
  void root_gone(const char* how);
  void error(std::string message);
  int poll_timeout_ms() const;

  Callback callback_;
  Options options_;
  int fd_ = -1;
  int wake_fd_ = -1;
  std::filesystem::path root_;
  int root_wd_ = -1;
  bool dead_ = false;
  std::thread thread_;

  // All below only under mutex_: the thread and simulate_overflow share them.
  mutable std::mutex mutex_;
  // Keyed by path text: everything below a folder "d" is the contiguous run of keys
  // that start with "d/".
  std::unordered_map<int, std::string> wd_dir_;
  std::map<std::string, int> dir_wd_;
  std::map<std::string, FileStamp> index_;
  std::map<std::string, PendingCreate> pending_creates_;
};

} // namespace korvel::watcher
