#pragma once
// The watcher's events and their payloads (emitted by name as they are, without the
// session's envelope).
#include <boost/json/value.hpp>

#include <cstdint>
#include <string>

namespace korvel::watcher {

inline constexpr const char* kLocalChangeEvent = "sync://local_change";
inline constexpr const char* kLocalDeleteEvent = "sync://local_delete";
inline constexpr const char* kWatcherErrorEvent = "sync://watcher_error";

struct LocalChangePayload {
  std::string game_id;
  std::string path; // wire path
  std::uint64_t size = 0;
  double mtime = 0.0; // seconds since the Unix epoch with the fraction; 0.0 when unknown
  std::string content_hash;
  bool is_binary = false;
  std::string kind; // "create", "modify" or "other"

  boost::json::value to_json() const;
};

struct LocalDeletePayload {
  std::string game_id;
  std::string path;

  boost::json::value to_json() const;
};

struct WatcherErrorPayload {
  std::string game_id;
  std::string message;

  boost::json::value to_json() const;
};

// Seconds since the epoch of a modification time, as the payload carries it: 0.0 for
// a time before the epoch.
double mtime_seconds(std::int64_t sec, std::int64_t nsec);

} // namespace korvel::watcher
