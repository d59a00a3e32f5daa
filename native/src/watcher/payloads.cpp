/*
 * Turns the watcher's payload structs into JSON objects whose keys match the field names, and
 * joins a time's seconds and nanoseconds into one number.
 */
#include "watcher/payloads.hpp"

#include <boost/json/object.hpp>

namespace korvel::watcher {
namespace bj = boost::json;

bj::value LocalChangePayload::to_json() const {
  bj::object o;
  o["game_id"] = game_id;
  o["path"] = path;
  o["size"] = size;
  o["mtime"] = mtime;
  o["content_hash"] = content_hash;
  o["is_binary"] = is_binary;
  o["kind"] = kind;
  return o;
}

bj::value LocalDeletePayload::to_json() const {
  bj::object o;
  o["game_id"] = game_id;
  o["path"] = path;
  return o;
}

bj::value WatcherErrorPayload::to_json() const {
  bj::object o;
  o["game_id"] = game_id;
  o["message"] = message;
  return o;
}

double mtime_seconds(std::int64_t sec, std::int64_t nsec) {
  if (sec < 0) return 0.0;
  // Both parts become double before the division, so the fraction survives: 10 s and 500000000 ns
  // give 10.5.
  return static_cast<double>(sec) + static_cast<double>(nsec) / 1e9;
}

} // namespace korvel::watcher
