#include "watcher/linux_inotify_watcher.hpp"

#include "core/error.hpp"
#include "core/os_error.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>

namespace korvel::watcher {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// No access, open or attribute events: they would take debounce stamps of their own
// and hide the real edits that follow them.
constexpr std::uint32_t kDirMask = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

std::string os_text(int err) { return korvel::os_error_text(err); }

std::string watch_error(const fs::path& dir, int err) {
  if (err == ENOSPC)
    return "cannot watch " + dir.string() +
           ": the system limit on watched folders is reached (fs.inotify.max_user_watches); "
           "close other programs that watch many files or raise that limit";
  return "cannot watch " + dir.string() + ": " + os_text(err);
}

std::optional<FileStamp> stamp_of(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(st.st_ino)};
}

// Keys under `dir` in a map ordered by text: exactly those that start with "dir/".
template <class Map, class F>
void for_each_below(Map& map, const fs::path& dir, F f) {
  const std::string prefix = dir.string() + "/";
  for (auto it = map.lower_bound(prefix); it != map.end();) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    it = f(it);
  }
}

} // namespace

InotifyWatcher::InotifyWatcher(Callback callback, Options options)
    : callback_(std::move(callback)), options_(std::move(options)) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    int err = errno;
    if (err == EMFILE)
      throw Error(
          "cannot start watching files: the system limit on file watchers is reached "
          "(fs.inotify.max_user_instances)");
    throw Error("cannot start watching files: " + os_text(err));
  }
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) {
    int err = errno;
    ::close(fd_);
    throw Error("cannot start watching files: " + os_text(err));
  }
}

InotifyWatcher::~InotifyWatcher() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  ::close(fd_); // ends every watch
  ::close(wake_fd_);
}

size_t InotifyWatcher::watch_count() const {
  std::lock_guard lock(mutex_);
  return wd_dir_.size();
}

void InotifyWatcher::watch(const fs::path& root) {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) throw Error("already watching " + root_.string());
  root_ = root;
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) throw Error(watch_error(root, errno));
  if (!S_ISDIR(st.st_mode)) throw Error(watch_error(root, ENOTDIR));
  // The root itself may be reached through a link (a linked Documents folder, say);
  // nothing below it is.
  root_wd_ = ::inotify_add_watch(fd_, root.c_str(), kDirMask);
  if (root_wd_ < 0) throw Error(watch_error(root, errno));
  wd_dir_[root_wd_] = root.native();
  dir_wd_[root.native()] = root_wd_;
  add_tree(root, std::nullopt, true);
  thread_ = std::thread([this] { run(); });
}

int InotifyWatcher::add_watch(const fs::path& dir, bool initial) {
  int wd = ::inotify_add_watch(fd_, dir.c_str(), kDirMask | IN_DONT_FOLLOW);
  if (wd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return -1; // gone already, or replaced by a link
    if (initial && err == ENOSPC) throw Error(watch_error(dir, err));
    error(watch_error(dir, err));
    return -1;
  }
  if (auto old = wd_dir_.find(wd); old != wd_dir_.end() && old->second != dir.native()) dir_wd_.erase(old->second);
  wd_dir_[wd] = dir.native();
  dir_wd_[dir.native()] = wd;
  return wd;
}

// Watches `dir` and every folder below it, records their files and, unless this is the
// first scan, reports each file found with `report` (a folder created or moved in with
// files already inside gives no event for them).
void InotifyWatcher::add_tree(const fs::path& dir, std::optional<RawKind> report, bool initial) {
  if (dir != root_) {
    if (options_.skip_dir && options_.skip_dir(dir)) return;
    if (add_watch(dir, initial) < 0) return;
  }
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::none, ec);
  if (ec) {
    if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
      error("cannot list " + dir.string() + ": " + ec.message());
    return;
  }
  std::vector<fs::path> subdirs;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& entry = *it;
    std::error_code sec;
    auto status = entry.symlink_status(sec);
    if (sec) continue;
    if (fs::is_directory(status)) {
      subdirs.push_back(entry.path());
    } else if (report) {
      report_change(entry.path(), *report);
    } else if (auto stamp = stamp_of(entry.path())) {
      index_[entry.path().native()] = *stamp;
    }
  }
  for (const auto& sub : subdirs) add_tree(sub, report, initial);
}

// Forgets the watches and files of a folder that left the tree; with `report`, every
// file that was in it is reported removed (a folder moved out gives no event for them).
void InotifyWatcher::drop_tree(const fs::path& dir, bool report) {
  auto drop_watch = [this](const std::string& d) {
    auto it = dir_wd_.find(d);
    if (it == dir_wd_.end()) return;
    ::inotify_rm_watch(fd_, it->second);
    wd_dir_.erase(it->second);
    dir_wd_.erase(it);
  };
  drop_watch(dir.native());
  std::vector<std::string> below;
  for_each_below(dir_wd_, dir, [&](auto it) {
    below.push_back(it->first);
    return std::next(it);
  });
  for (const auto& d : below) drop_watch(d);
  for_each_below(pending_creates_, dir, [&](auto it) { return pending_creates_.erase(it); });
  for_each_below(index_, dir, [&](auto it) {
    if (report) this->report(RawKind::Remove, it->first);
    return index_.erase(it);
  });
}

void InotifyWatcher::report(RawKind kind, const fs::path& file) { callback_(RawEvent{kind, {file}}); }

void InotifyWatcher::report_change(const fs::path& file, RawKind kind) {
  if (auto stamp = stamp_of(file)) index_[file.native()] = *stamp;
  else index_.erase(file.native());
  report(kind, file);
}

void InotifyWatcher::file_created(const fs::path& file) {
  auto stamp = stamp_of(file);
  struct stat st {};
  // A fresh regular file is reported when it is closed after writing, so a large
  // copy is reported once, complete, rather than first with a partial hash. Links,
  // hard links and special files get no close: reported now.
  if (stamp && ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
    pending_creates_[file.native()] = PendingCreate{*stamp, Clock::now()};
    return;
  }
  report_change(file, RawKind::Create);
}

void InotifyWatcher::settle_pending_creates() {
  const auto now = Clock::now();
  for (auto it = pending_creates_.begin(); it != pending_creates_.end();) {
    auto& pending = it->second;
    if (now - pending.since < options_.create_settle) {
      ++it;
      continue;
    }
    auto stamp = stamp_of(it->first);
    if (stamp && *stamp != pending.stamp) { // still being written
      pending = PendingCreate{*stamp, now};
      ++it;
      continue;
    }
    report_change(it->first, RawKind::Create);
    it = pending_creates_.erase(it);
  }
}

int InotifyWatcher::poll_timeout_ms() const {
  if (pending_creates_.empty()) return -1;
  auto first = Clock::time_point::max();
  for (const auto& [_, p] : pending_creates_) first = std::min(first, p.since + options_.create_settle);
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

void InotifyWatcher::error(std::string message) { callback_(RawError{false, std::move(message)}); }

void InotifyWatcher::root_gone(const char* how) {
  if (dead_) return;
  dead_ = true;
  for (const auto& [wd, _] : wd_dir_) ::inotify_rm_watch(fd_, wd);
  wd_dir_.clear();
  dir_wd_.clear();
  index_.clear();
  pending_creates_.clear();
  callback_(RawError{true, "the watched folder " + root_.string() + " was " + how + "; changes are no longer watched"});
}

void InotifyWatcher::run() {
  for (;;) {
    int timeout;
    {
      std::lock_guard lock(mutex_);
      timeout = poll_timeout_ms();
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    int n = ::poll(fds, 2, timeout);
    if (n < 0 && errno != EINTR) {
      std::lock_guard lock(mutex_);
      error("watching stopped: " + os_text(errno));
      return;
    }
    if (fds[0].revents) return;
    std::lock_guard lock(mutex_);
    if (fds[1].revents) read_events();
    settle_pending_creates();
  }
}

void InotifyWatcher::read_events() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    ssize_t len = ::read(fd_, buffer, sizeof buffer);
    if (len <= 0) {
      if (len < 0 && errno != EAGAIN && errno != EINTR) error("reading file events failed: " + os_text(errno));
      return;
    }
    for (char* p = buffer; p < buffer + len;) {
      auto* ev = reinterpret_cast<inotify_event*>(p);
      handle(ev->wd, ev->mask, ev->cookie, ev->len ? ev->name : nullptr);
      p += sizeof(inotify_event) + ev->len;
    }
  }
}

void InotifyWatcher::handle(int wd, std::uint32_t mask, std::uint32_t, const char* name) {
  if (dead_) return;
  if (mask & IN_Q_OVERFLOW) {
    rescan();
    return;
  }
  if (wd == root_wd_ && (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
    root_gone((mask & IN_UNMOUNT) ? "unmounted" : (mask & IN_MOVE_SELF) ? "moved" : "deleted");
    return;
  }
  auto dir_it = wd_dir_.find(wd);
  if (dir_it == wd_dir_.end()) return; // a watch already dropped
  const fs::path dir = dir_it->second;
  if (mask & IN_IGNORED) {
    dir_wd_.erase(dir);
    wd_dir_.erase(dir_it);
    return;
  }
  if (mask & IN_UNMOUNT) {
    // A file system mounted inside the tree went away: its files were not deleted.
    error("the folder " + dir.string() + " was unmounted; changes inside it are no longer watched");
    drop_tree(dir, false);
    return;
  }
  if (!name || !*name) return; // events of a subfolder itself come from its parent
  const fs::path path = dir / name;
  const bool is_dir = mask & IN_ISDIR;
  if (mask & IN_CREATE) {
    if (is_dir) add_tree(path, RawKind::Create, false);
    else file_created(path);
  }
  if (mask & IN_MOVED_TO) {
    if (is_dir) add_tree(path, RawKind::Modify, false);
    else report_change(path, RawKind::Modify);
  }
  if (mask & IN_CLOSE_WRITE) {
    bool was_new = pending_creates_.erase(path.native()) > 0;
    report_change(path, was_new ? RawKind::Create : RawKind::Modify);
  }
  if (mask & (IN_DELETE | IN_MOVED_FROM)) {
    if (is_dir) {
      drop_tree(path, true);
    } else {
      pending_creates_.erase(path.native());
      index_.erase(path.native());
      report(RawKind::Remove, path);
    }
  }
}

// After the kernel dropped events: walk the tree again, watch what lost its watch, and
// report every file whose size, time or inode differs from what was last accounted
// for, every new file and every file that is gone, each once. New files still waiting
// for their close stay waiting (their close may have been among the dropped events:
// the settle time reports them then).
void InotifyWatcher::rescan() {
  struct stat st {};
  if (::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    root_gone("deleted");
    return;
  }
  auto old_index = std::move(index_);
  auto old_pending = std::move(pending_creates_);
  auto old_wd_dir = std::move(wd_dir_);
  index_.clear();
  pending_creates_.clear();
  dir_wd_.clear();
  wd_dir_.clear();
  wd_dir_[root_wd_] = root_.native();
  dir_wd_[root_.native()] = root_wd_;
  add_tree(root_, std::nullopt, false);
  for (const auto& [wd, dir] : old_wd_dir)
    if (!wd_dir_.count(wd)) ::inotify_rm_watch(fd_, wd);

  const auto now = Clock::now();
  for (const auto& [file, stamp] : index_) {
    if (old_pending.count(file)) {
      pending_creates_[file] = PendingCreate{stamp, now};
      continue;
    }
    auto old = old_index.find(file);
    if (old == old_index.end()) report(RawKind::Create, file);
    else if (old->second != stamp) report(RawKind::Modify, file);
  }
  for (const auto& [file, _] : old_index)
    if (!index_.count(file)) report(RawKind::Remove, file);
}

void InotifyWatcher::simulate_overflow(const std::function<void()>& blind) {
  std::lock_guard lock(mutex_);
  blind();
  alignas(inotify_event) char buffer[64 * 1024];
  while (::read(fd_, buffer, sizeof buffer) > 0) {}
  rescan();
}

} // namespace korvel::watcher
