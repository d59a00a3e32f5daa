/*
 * Lets a path's first event through, holds back later ones inside the window, and hands out the
 * last held kind when window_end is called.
 */
#include "watcher/debouncer.hpp"

namespace korvel::watcher {

Debouncer::Decision Debouncer::on_event(const std::string& path, RawKind kind, SteadyTime now) {
  auto [it, fresh] = entries_.try_emplace(path, Entry{now, std::nullopt});
  Entry& e = it->second;
  if (fresh || now - e.stamp >= window_) {
    e.stamp = now;
    e.dropped.reset();
    return {true, std::nullopt};
  }
  const bool first_drop = !e.dropped;
  e.dropped = kind;
  // Only the first drop answers a deadline, so one window needs one window_end call; later drops
  // just replace the kind.
  if (!first_drop) return {false, std::nullopt};
  return {false, e.stamp + window_};
}

std::optional<RawKind> Debouncer::window_end(const std::string& path, SteadyTime now) {
  auto it = entries_.find(path);
  if (it == entries_.end() || !it->second.dropped) return std::nullopt;
  auto kind = *it->second.dropped;
  it->second.dropped.reset();
  it->second.stamp = now;
  return kind;
}

} // namespace korvel::watcher
