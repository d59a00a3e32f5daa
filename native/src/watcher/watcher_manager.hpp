#pragma once
// The per-game folder watchers and the process-wide known-hash table. One per
// process, held as managed state; `start_sync` starts a game's watcher, `stop_sync`
// and `unlink_game` stop it.
#include "mirror/rules.hpp"
#include "watcher/debouncer.hpp"
#include "watcher/known_hashes.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace korvel {
class App;
}

namespace korvel::watcher {

class InotifyWatcher;
class RawQueue;
struct WatcherProgress;

// One running watcher: the folder watch (which feeds the task's queue) and the task's
// stop signal. Dropping it stops both.
class WatcherSession {
public:
  WatcherSession(std::shared_ptr<RawQueue> queue, std::unique_ptr<InotifyWatcher> watcher,
                 std::shared_ptr<WatcherProgress> progress);
  ~WatcherSession();
  WatcherSession(const WatcherSession&) = delete;
  WatcherSession& operator=(const WatcherSession&) = delete;

  InotifyWatcher& watcher() { return *watcher_; }
  const WatcherProgress& progress() const { return *progress_; }
  size_t queued() const;

private:
  std::shared_ptr<RawQueue> queue_;
  std::unique_ptr<InotifyWatcher> watcher_;
  std::shared_ptr<WatcherProgress> progress_;
};

// A snapshot of a running watcher's counters.
struct WatcherStatus {
  std::uint64_t raw_events = 0;
  std::uint64_t changes_reported = 0;
  std::uint64_t deletes_reported = 0;
  std::uint64_t errors_reported = 0;
  size_t queued = 0;  // raw items not yet taken by the task
  int busy = 0;       // paths still being debounced or re-checked
  size_t watches = 0; // folders under watch
  bool task_ended = false;
};

class WatcherManager {
public:
  // An empty map of watchers and a new, empty known-hash table.
  WatcherManager();
  explicit WatcherManager(WatcherTiming timing);
  ~WatcherManager();
  WatcherManager(const WatcherManager&) = delete;
  WatcherManager& operator=(const WatcherManager&) = delete;

  // The process-wide table, shared with every watcher task and sync session.
  const std::shared_ptr<KnownHashes>& known_hashes() const { return known_; }

  // Stops the game's watcher if any, then watches `folder` (recursively) and starts the
  // game's watcher task on `app`'s runtime. Throws korvel::Error with the watching
  // facility's text when the folder cannot be watched; the game then has no watcher.
  void start(App& app, const std::string& game_id, const std::filesystem::path& folder, mirror::EngineKind engine);

  // Stops the game's watcher; nothing when it has none. Does not wait for the task.
  void stop(const std::string& game_id);

  bool is_watching(const std::string& game_id) const;
  std::optional<WatcherStatus> status(const std::string& game_id) const;

  // For tests: see InotifyWatcher::simulate_overflow. False when the game has no watcher.
  bool simulate_overflow(const std::string& game_id, const std::function<void()>& blind);

private:
  std::shared_ptr<KnownHashes> known_;
  WatcherTiming timing_;
  mutable std::mutex mutex_; // held only for a lookup, an insertion or a removal
  std::map<std::string, std::shared_ptr<WatcherSession>> sessions_;
};

} // namespace korvel::watcher
