#pragma once
// The per-path debounce of a watcher task: which raw events are handled and when a
// path must be looked at again. Pure logic over an explicit clock, no timers.
#include "watcher/raw_event.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvel::watcher {

using SteadyTime = std::chrono::steady_clock::time_point;

// The watcher's fixed delays. Tests and benchmarks may scale them; the program uses
// the defaults.
struct WatcherTiming {
  // Repeated events of one path within this window of the last accepted one are
  // dropped (but leave one trailing re-check when the window ends).
  std::chrono::milliseconds debounce{200};
  // Pause before re-checking a created or changed file, and a removed one.
  std::chrono::milliseconds change_pause{50};
  std::chrono::milliseconds remove_pause{75};
  // A confirmed deletion is reported once no removal has been seen in the folder for
  // this long, and only while the watched folder itself still exists: removing the
  // whole folder must never turn into a stream of deletions.
  std::chrono::milliseconds delete_quiet{250};
  // A new file that is never closed after writing is reported once unchanged this long.
  std::chrono::milliseconds create_settle{1000};

  std::chrono::milliseconds pause_for(RawKind kind) const {
    return kind == RawKind::Remove ? remove_pause : change_pause;
  }
};

class Debouncer {
public:
  explicit Debouncer(std::chrono::milliseconds window) : window_(window) {}

  struct Decision {
    bool accepted = false;
    // Set on the first event dropped in a window: when that window ends, call
    // window_end for the path.
    std::optional<SteadyTime> window_end;
  };

  // An event of `path` at `now`: accepted when the path has no stamp or its stamp is at
  // least one window old (the stamp moves to now); dropped otherwise, whatever the kind.
  Decision on_event(const std::string& path, RawKind kind, SteadyTime now);

  // The window of `path` ended: when events were dropped in it, the kind of the last of
  // them, to be handled as an accepted event at `now` (the stamp moves to now).
  std::optional<RawKind> window_end(const std::string& path, SteadyTime now);

  size_t size() const { return entries_.size(); }

private:
  struct Entry {
    SteadyTime stamp;
    std::optional<RawKind> dropped;
  };
  std::chrono::milliseconds window_;
  std::unordered_map<std::string, Entry> entries_;
};

} // namespace korvel::watcher
