#include "watcher/watcher_task.hpp"

#include "core/app.hpp"
#include "core/log.hpp"
#include "mirror/beneath.hpp"
#include "mirror/hashing.hpp"
#include "mirror/path_locks.hpp"
#include "mirror/paths.hpp"
#include "mirror/sniff.hpp"
#include "watcher/payloads.hpp"

#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

namespace korvel::watcher {
namespace fs = std::filesystem;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

bool is_unwatched_dir(const fs::path& folder, mirror::EngineKind engine, const fs::path& dir) {
  auto wire = mirror::relpath_posix(folder, dir);
  return wire && (mirror::is_protected_path(engine, *wire) || mirror::is_sync_readonly(engine, *wire));
}

namespace {

// What a re-check found at a wire path.
struct FileFacts {
  enum class State { Present, Vanished, Skip, Failed } state = State::Skip;
  std::string error;
  std::uint64_t size = 0;
  double mtime = 0.0;
  std::string hash;
  bool is_binary = false;
};

bool is_gone(int code) { return code == ENOENT || code == ENOTDIR; }

// Blocking: metadata, hash and binary test of the regular file at `wire`, never
// through a link. Only "no such file" counts as vanished; any other failure to look
// is reported, never mistaken for a deletion.
FileFacts inspect(const fs::path& root, const std::string& wire) {
  FileFacts f;
  fs::path abs;
  try {
    abs = mirror::safe_join(root, wire);
  } catch (const Error&) {
    return f; // Skip: not a name the mirror can hold
  }
  bool looked = false;
  try {
    auto st = mirror::lstat_beneath(root, abs);
    looked = true;
    if (!st) {
      f.state = FileFacts::State::Vanished;
      return f;
    }
    if (!S_ISREG(st->st_mode)) return f; // a link, a folder, a FIFO: nothing to report
    auto fd = mirror::open_regular_file(root, abs);
    struct stat fst {};
    if (::fstat(fd.get(), &fst) != 0) korvel::throw_errno();
    f.hash = mirror::hash_fd(fd.get());
    std::string sample(mirror::kSniffBytes, '\0');
    ssize_t n = ::pread(fd.get(), sample.data(), sample.size(), 0);
    sample.resize(n > 0 ? static_cast<size_t>(n) : 0);
    f.is_binary = mirror::looks_binary(sample);
    f.size = static_cast<std::uint64_t>(fst.st_size);
    f.mtime = mtime_seconds(fst.st_mtim.tv_sec, fst.st_mtim.tv_nsec);
    f.state = FileFacts::State::Present;
  } catch (const mirror::LinkRefused&) { f.state = FileFacts::State::Skip; } catch (const korvel::OsError& e) {
    if (is_gone(e.code())) {
      // Gone before the first look: vanished. Gone while hashing: its removal event
      // follows and is handled on its own.
      f.state = looked ? FileFacts::State::Skip : FileFacts::State::Vanished;
    } else {
      f.state = FileFacts::State::Failed;
      f.error = "cannot check " + wire + ": " + e.what();
    }
  }
  return f;
}

const char* kind_text(RawKind kind) {
  switch (kind) {
    case RawKind::Create: return "create";
    case RawKind::Other: return "other";
    default: return "modify"; // a removal whose file is back is a save by rename
  }
}

struct RootId {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

RootId root_id(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return {true, st.st_dev, st.st_ino};
}

class Task : public std::enable_shared_from_this<Task> {
public:
  Task(App& app, WatcherTaskConfig cfg, std::shared_ptr<RawQueue> queue, std::shared_ptr<WatcherProgress> progress)
      : app_(app),
        cfg_(std::move(cfg)),
        queue_(std::move(queue)),
        progress_(std::move(progress)),
        strand_(asio::make_strand(app.runtime().executor())),
        debouncer_(cfg_.timing.debounce),
        root_(root_id(cfg_.folder)),
        log_(log::get("korvel::watcher")) {}

  void start() {
    asio::co_spawn(strand_, run(), [self = shared_from_this()](std::exception_ptr e) {
      self->progress_->ended = true;
      if (e) self->log_failure("watcher task", e);
    });
  }

private:
  struct PathWork {
    std::string wire;
    bool running = false;
    std::optional<SteadyTime> check_due;
    RawKind check_kind = RawKind::Modify;
    std::optional<SteadyTime> window_end;
    asio::steady_timer* timer = nullptr; // while the path's loop sleeps
    SteadyTime sleeping_until{};
  };

  bool finished() const { return root_failed_ || queue_->stopped(); }

  // A file created and written again before its first check is still new: the later
  // write must not turn the pending report into a modification.
  static RawKind pending_kind(const PathWork& w, RawKind next) {
    return w.check_due && w.check_kind == RawKind::Create && next == RawKind::Modify ? RawKind::Create : next;
  }

  void log_failure(const char* what, std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      log_->error("[watcher] {} for game {} failed: {}", what, cfg_.game_id, ex.what());
    } catch (...) { log_->error("[watcher] {} for game {} failed", what, cfg_.game_id); }
  }

  asio::awaitable<void> run() {
    auto bell = queue_->make_bell(strand_);
    while (auto item = co_await queue_->next(bell)) {
      if (root_failed_) continue; // nothing under a vanished folder is reported any more
      if (auto* err = std::get_if<RawError>(&*item)) {
        if (err->root_gone) root_failure(err->message);
        else report_error(err->message);
        continue;
      }
      auto& ev = std::get<RawEvent>(*item);
      for (const auto& path : ev.paths) handle_event(path, ev.kind);
    }
  }

  void handle_event(const fs::path& path, RawKind kind) {
    progress_->raw_events++;
    const auto now = Clock::now();
    if (kind == RawKind::Remove) last_removal_ = now;
    auto wire = mirror::relpath_posix(cfg_.folder, path);
    if (!wire) return;
    if (mirror::is_protected_path(cfg_.engine, *wire)) return;
    if (mirror::is_sync_readonly(cfg_.engine, *wire)) return;
    if (auto ext = mirror::extension_of(*wire); ext && *ext == "import") return;
    if (!mirror::is_extension_allowed(cfg_.engine, *wire)) return;

    const std::string& key = path.native();
    auto decision = debouncer_.on_event(key, kind, now);
    if (decision.accepted) {
      if (kind == RawKind::Any || kind == RawKind::Access) return;
      schedule(key, *wire, now + cfg_.timing.pause_for(kind), kind, std::nullopt);
    } else if (decision.window_end) {
      schedule(key, *wire, std::nullopt, kind, decision.window_end);
    }
  }

  // Each path has at most one loop of its own, so re-checks of different paths run
  // side by side while those of one path stay in order.
  void schedule(const std::string& key, const std::string& wire, std::optional<SteadyTime> check_due, RawKind kind,
                std::optional<SteadyTime> window_end) {
    auto& w = work_[key];
    w.wire = wire;
    if (check_due) {
      w.check_kind = pending_kind(w, kind);
      w.check_due = check_due;
    }
    if (window_end) w.window_end = window_end;
    auto due = check_due ? *check_due : *window_end;
    if (!w.running) {
      w.running = true;
      progress_->busy++;
      asio::co_spawn(strand_, path_loop(key), [self = shared_from_this()](std::exception_ptr e) {
        if (e) self->log_failure("re-check", e);
      });
    } else if (w.timer && due < w.sleeping_until) {
      w.timer->cancel();
    }
  }

  asio::awaitable<void> path_loop(std::string key) {
    auto self = shared_from_this();
    asio::steady_timer timer(strand_);
    struct Done { // the path's slot goes whichever way the loop ends
      Task* t;
      const std::string& key;
      ~Done() {
        t->work_.erase(key);
        t->progress_->busy--;
      }
    } done{this, key};
    while (!finished()) {
      auto& w = work_.at(key);
      std::optional<SteadyTime> next;
      if (w.check_due) next = w.check_due;
      if (w.window_end && (!next || *w.window_end < *next)) next = w.window_end;
      if (!next) break;
      const auto now = Clock::now();
      if (*next > now) {
        w.timer = &timer;
        w.sleeping_until = *next;
        timer.expires_at(*next);
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        work_.at(key).timer = nullptr;
        continue;
      }
      if (w.window_end && *w.window_end <= now) {
        w.window_end.reset();
        if (auto kind = debouncer_.window_end(key, now)) {
          w.check_kind = pending_kind(w, *kind);
          w.check_due = now + cfg_.timing.pause_for(*kind);
        }
        continue;
      }
      const auto kind = w.check_kind;
      const auto wire = w.wire;
      w.check_due.reset();
      co_await check(wire, kind);
    }
  }

  asio::awaitable<void> check(std::string wire, RawKind kind) {
    auto root = cfg_.folder;
    fs::path abs;
    try {
      abs = mirror::safe_join(root, wire);
    } catch (const Error&) {
      co_return; // not a name the mirror can hold
    }
    // The application records a file's new hash before its write lands, then fsyncs and
    // renames, all under the file's lock. Looking and comparing under it too, a check
    // never meets the previous content against the new hash (our own write taken for
    // the user's) nor a hash recorded after its look.
    auto writing = co_await mirror::PathLocks::shared().lock(abs.string());
    if (finished()) co_return;
    auto look = [root, wire] { return inspect(root, wire); }; // named: see Runtime::run_blocking
    auto facts = co_await app_.runtime().run_blocking(std::move(look));
    if (finished()) co_return;
    switch (facts.state) {
      case FileFacts::State::Skip: co_return;
      case FileFacts::State::Failed: report_error(facts.error); co_return;
      case FileFacts::State::Vanished: queue_delete(wire, kind != RawKind::Remove); co_return;
      case FileFacts::State::Present: break;
    }
    reported_deleted_.erase(wire);
    if (cfg_.known->matches(cfg_.game_id, wire, facts.hash)) {
      if (kind == RawKind::Remove)
        log_->debug("[watcher] dropping spurious Remove for {} (file still exists — atomic rename echo)", wire);
      co_return;
    }
    cfg_.known->set(cfg_.game_id, wire, facts.hash);
    LocalChangePayload payload{cfg_.game_id,    wire,           facts.size, facts.mtime, facts.hash,
                               facts.is_binary, kind_text(kind)};
    progress_->changes_reported++;
    app_.emit(kLocalChangeEvent, payload.to_json());
  }

  // Deletions wait until removals in the folder have stopped for a moment and are
  // reported only while the watched folder is still the one being watched: when the
  // folder itself is deleted its files go first, and they must not reach the cloud as
  // deletions.
  void queue_delete(const std::string& wire, bool vanished_after_change) {
    if (reported_deleted_.count(wire) && !cfg_.known->get(cfg_.game_id, wire)) return; // told already
    pending_deletes_[wire] = vanished_after_change;
    if (flusher_running_) return;
    flusher_running_ = true;
    progress_->busy++;
    asio::co_spawn(strand_, flush_deletes(), [self = shared_from_this()](std::exception_ptr e) {
      if (e) self->log_failure("delete check", e);
    });
  }

  asio::awaitable<void> flush_deletes() {
    auto self = shared_from_this();
    asio::steady_timer timer(strand_);
    while (!finished() && !pending_deletes_.empty()) {
      const auto quiet_at = last_removal_ + cfg_.timing.delete_quiet;
      if (quiet_at > Clock::now()) {
        timer.expires_at(quiet_at);
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        continue;
      }
      auto batch = std::move(pending_deletes_);
      pending_deletes_.clear();
      auto root = cfg_.folder;
      auto expected = root_;
      auto wires = std::vector<std::string>();
      for (const auto& [wire, _] : batch) wires.push_back(wire);
      // Which of them are still gone, with the folder itself still in place.
      auto look = [root, expected, wires] {
        std::optional<std::unordered_set<std::string>> gone;
        auto now_id = root_id(root);
        if (!now_id.known || (expected.known && (now_id.dev != expected.dev || now_id.ino != expected.ino)))
          return gone; // the folder itself went away
        gone.emplace();
        for (const auto& wire : wires)
          if (inspect(root, wire).state == FileFacts::State::Vanished) gone->insert(wire);
        return gone;
      };
      auto still_gone = co_await app_.runtime().run_blocking(std::move(look));
      if (finished()) break;
      if (!still_gone) {
        root_failure("the watched folder " + cfg_.folder.string() + " is gone; changes are no longer watched");
        break;
      }
      if (last_removal_ + cfg_.timing.delete_quiet > Clock::now()) {
        // More removals came in meanwhile: wait for them to settle too.
        for (auto& [wire, vanished] : batch) pending_deletes_.try_emplace(wire, vanished);
        continue;
      }
      for (const auto& [wire, vanished] : batch)
        if (still_gone->count(wire)) report_delete(wire, vanished);
    }
    if (finished()) pending_deletes_.clear();
    flusher_running_ = false;
    progress_->busy--;
  }

  void report_delete(const std::string& wire, bool vanished_after_change) {
    if (vanished_after_change) log_->info("[watcher] LOCAL_DELETE {} (vanished after Modify)", wire);
    else log_->info("[watcher] LOCAL_DELETE {}", wire);
    cfg_.known->forget(cfg_.game_id, wire);
    reported_deleted_.insert(wire);
    progress_->deletes_reported++;
    app_.emit(kLocalDeleteEvent, LocalDeletePayload{cfg_.game_id, wire}.to_json());
  }

  void report_error(const std::string& message) {
    log_->warn("[watcher] watching the folder of game {} failed: {}", cfg_.game_id, message);
    progress_->errors_reported++;
    app_.emit(kWatcherErrorEvent, WatcherErrorPayload{cfg_.game_id, message}.to_json());
  }

  // Reported once; afterwards nothing more is reported, deletions above all.
  void root_failure(const std::string& message) {
    if (root_failed_) return;
    root_failed_ = true;
    pending_deletes_.clear();
    report_error(message);
  }

  App& app_;
  WatcherTaskConfig cfg_;
  std::shared_ptr<RawQueue> queue_;
  std::shared_ptr<WatcherProgress> progress_;
  asio::strand<asio::any_io_executor> strand_;
  Debouncer debouncer_;
  RootId root_;
  std::shared_ptr<spdlog::logger> log_;

  std::unordered_map<std::string, PathWork> work_; // by absolute path, as the debounce
  std::unordered_set<std::string> reported_deleted_;
  std::map<std::string, bool> pending_deletes_; // wire path -> vanished after a change
  bool flusher_running_ = false;
  SteadyTime last_removal_{};
  bool root_failed_ = false;
};

} // namespace

void spawn_watcher_task(App& app, WatcherTaskConfig config, std::shared_ptr<RawQueue> queue,
                        std::shared_ptr<WatcherProgress> progress) {
  std::make_shared<Task>(app, std::move(config), std::move(queue), std::move(progress))->start();
}

} // namespace korvel::watcher
