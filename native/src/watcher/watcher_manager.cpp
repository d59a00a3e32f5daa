/*
 * Runs at most one registered watching session per game. Starting one builds a queue, a watcher
 * that feeds it and a task that drains it, then stores the queue and watcher as a shared session.
 * The mutex guards only the session map: callers copy or move the session pointer out under the
 * lock and do the slow work after releasing it. Whoever drops the last pointer runs the teardown.
 */
#include "watcher/watcher_manager.hpp"

#include "core/app.hpp"
#include "watcher/linux_inotify_watcher.hpp"
#include "watcher/raw_queue.hpp"
#include "watcher/watcher_task.hpp"

namespace korvel::watcher {
namespace fs = std::filesystem;

WatcherSession::WatcherSession(std::shared_ptr<RawQueue> queue, std::unique_ptr<InotifyWatcher> watcher,
                               std::shared_ptr<WatcherProgress> progress)
    : queue_(std::move(queue)), watcher_(std::move(watcher)), progress_(std::move(progress)) {}

WatcherSession::~WatcherSession() {
  // Stop comes first so that items pushed while the watching thread is being joined are dropped
  // instead of piling up. Close follows the reset because only then is no producer left.
  queue_->stop();   // the task ends at its next wait
  watcher_.reset(); // ends the watch and its thread
  queue_->close();
}

size_t WatcherSession::queued() const { return queue_->size(); }

WatcherManager::WatcherManager() : WatcherManager(WatcherTiming{}) {}

WatcherManager::WatcherManager(WatcherTiming timing) : known_(std::make_shared<KnownHashes>()), timing_(timing) {}

WatcherManager::~WatcherManager() = default;

void WatcherManager::start(App& app, const std::string& game_id, const fs::path& folder, mirror::EngineKind engine) {
  // The old session leaves the map before the new watch is tried, so if the watch throws, the game
  // is left unwatched.
  stop(game_id);
  auto queue = std::make_shared<RawQueue>();
  InotifyWatcher::Options options;
  options.skip_dir = [folder, engine](const fs::path& dir) { return is_unwatched_dir(folder, engine, dir); };
  options.create_settle = timing_.create_settle;
  // The callback owns a share of the queue, so the queue outlives any push from the watching
  // thread.
  auto watcher =
      std::make_unique<InotifyWatcher>([queue](RawItem item) { queue->push(std::move(item)); }, std::move(options));
  // Watching begins before the task exists; events seen in between wait in the queue. A throw here
  // leaves no task behind.
  watcher->watch(folder); // throws the facility's text; nothing is kept

  auto progress = std::make_shared<WatcherProgress>();
  spawn_watcher_task(app, WatcherTaskConfig{game_id, folder, engine, known_, timing_}, queue, progress);
  auto session = std::make_shared<WatcherSession>(queue, std::move(watcher), progress);

  std::shared_ptr<WatcherSession> replaced; // a start that ran concurrently; dropped unlocked
  {
    std::lock_guard lock(mutex_);
    auto& slot = sessions_[game_id];
    // The stop above released the lock, so another start may have filled the slot since. Its
    // session is moved out here and destroyed after the lock's scope ends.
    replaced = std::move(slot);
    slot = std::move(session);
  }
}

void WatcherManager::stop(const std::string& game_id) {
  std::shared_ptr<WatcherSession> session;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(game_id);
    if (it == sessions_.end()) return;
    session = std::move(it->second);
    sessions_.erase(it);
  }
  // Dropping it fires the stop signal and ends the watch (outside the lock: joining the
  // watching thread may take a moment).
}

bool WatcherManager::is_watching(const std::string& game_id) const {
  std::lock_guard lock(mutex_);
  return sessions_.count(game_id) > 0;
}

std::optional<WatcherStatus> WatcherManager::status(const std::string& game_id) const {
  std::shared_ptr<WatcherSession> session;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(game_id);
    if (it == sessions_.end()) return std::nullopt;
    // This share keeps the watcher and queue alive through the reads below, even if stop removes
    // the session meanwhile.
    session = it->second;
  }
  const auto& p = session->progress();
  WatcherStatus s;
  s.raw_events = p.raw_events;
  s.changes_reported = p.changes_reported;
  s.deletes_reported = p.deletes_reported;
  s.errors_reported = p.errors_reported;
  s.busy = p.busy;
  s.task_ended = p.ended;
  s.queued = session->queued();
  s.watches = session->watcher().watch_count();
  return s;
}

bool WatcherManager::simulate_overflow(const std::string& game_id, const std::function<void()>& blind) {
  std::shared_ptr<WatcherSession> session;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(game_id);
    if (it == sessions_.end()) return false;
    session = it->second;
  }
  // Runs `blind` outside the manager's lock, so other games can be started or stopped while it
  // works.
  session->watcher().simulate_overflow(blind);
  return true;
}

} // namespace korvel::watcher
