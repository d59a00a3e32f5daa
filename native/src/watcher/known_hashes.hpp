#pragma once
// The process-wide table of content hashes that the application itself last wrote,
// received or reported, so that a folder watcher does not report them back.
#include "core/guarded.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::watcher {

// Keyed by game AND wire path: the same file content at the same path in another
// game is a different file and must still be reported there. An entry can also be
// set for a path in every game at once (callers that do not name a game), which a
// later per-game `set` or `forget` overrides for that one game.
//
// Every operation takes the lock, touches one path's entry and releases it; the lock
// is never held across file I/O. Thread-safe; a holder that failed inside leaves the
// table poisoned ("poisoned lock: another task failed inside").
class KnownHashes {
public:
  void set(std::string_view game_id, std::string_view wire_path, std::string hash);
  void forget(std::string_view game_id, std::string_view wire_path);

  // The path's hash in every game, past and future, until a per-game set or forget.
  void set_in_every_game(std::string_view wire_path, std::string hash);
  // Removes the path's entry in every game.
  void forget_in_every_game(std::string_view wire_path);

  // The hash known for the path in that game, if any.
  std::optional<std::string> get(std::string_view game_id, std::string_view wire_path);
  // True when the table holds exactly `hash` for the path in that game.
  bool matches(std::string_view game_id, std::string_view wire_path, std::string_view hash);

private:
  struct Entry {
    std::optional<std::string> every_game;
    // Per-game overrides; nullopt means "forgotten in this game" and hides every_game.
    std::map<std::string, std::optional<std::string>, std::less<>> per_game;
  };
  static std::optional<std::string> lookup(const Entry& e, std::string_view game_id);

  Guarded<std::map<std::string, Entry, std::less<>>> table_;
};

} // namespace korvel::watcher
