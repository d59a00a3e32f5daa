#pragma once
// The task of one game's watcher: drains the raw-event queue, filters each path by the
// sync rules, debounces it, re-checks and hashes the file after a short pause, and
// emits "sync://local_change", "sync://local_delete" or "sync://watcher_error".
#include "mirror/rules.hpp"
#include "watcher/debouncer.hpp"
#include "watcher/known_hashes.hpp"
#include "watcher/raw_queue.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace korvel {
class App;
}

namespace korvel::watcher {

// What a running task has done so far, readable from any thread (diagnostics, tests
// and benchmarks).
struct WatcherProgress {
  std::atomic<std::uint64_t> raw_events{0};
  std::atomic<std::uint64_t> changes_reported{0};
  std::atomic<std::uint64_t> deletes_reported{0};
  std::atomic<std::uint64_t> errors_reported{0};
  // Paths with a re-check or a debounce window still open, plus a pending batch of
  // deletions: zero once every event received so far has been fully handled.
  std::atomic<int> busy{0};
  std::atomic<bool> ended{false};
};

struct WatcherTaskConfig {
  std::string game_id;
  std::filesystem::path folder;
  mirror::EngineKind engine = mirror::EngineKind::Godot;
  std::shared_ptr<KnownHashes> known;
  WatcherTiming timing;
};

// True for a folder (absolute, under `folder`) in which nothing can ever be reported:
// protected or engine-owned. Such folders need no watch.
bool is_unwatched_dir(const std::filesystem::path& folder, mirror::EngineKind engine, const std::filesystem::path& dir);

// Starts the task on the application's runtime. It ends when the queue is stopped or
// closed; re-checks under way are then abandoned without emitting.
void spawn_watcher_task(App& app, WatcherTaskConfig config, std::shared_ptr<RawQueue> queue,
                        std::shared_ptr<WatcherProgress> progress);

} // namespace korvel::watcher
