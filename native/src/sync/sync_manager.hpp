#pragma once
// The process's registry of running sync sessions, one per game at most: starts and
// stops them, hands outbound messages to the right one (or to the outbox when none can
// take them), swaps a session's URL on token refresh, and tells a game's rule set.
#include "core/guarded.hpp"
#include "mirror/rules.hpp"
#include "protocol/messages.hpp"
#include "sync/session.hpp"
#include "sync/session_channel.hpp"
#include "sync/session_shared.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvel {
class App;
}
namespace korvel::store {
class Store;
}
namespace korvel::watcher {
class KnownHashes;
}

namespace korvel::sync {

// One running session as the manager holds it. Dropping it drops the queue sender and,
// unless it was sent, the stop sender: the session task takes that as a stop.
struct SessionHandle {
  std::optional<StopSender> stop;
  QueueSender tx;
  std::shared_ptr<SessionShared> shared;
};

class SyncManager {
public:
  explicit SyncManager(std::shared_ptr<store::Store> store);

  // Stops the game's earlier session, then starts a new one. Never fails.
  void start(App& app, const std::string& game_id, const std::string& engine_game_name,
             const std::filesystem::path& local_root, const std::string& url, mirror::EngineKind engine,
             std::shared_ptr<watcher::KnownHashes> known);
  void stop(const std::string& game_id);
  // Throws korvel::Error: "No active sync session for {}" or "Sync session is closed".
  void send(const std::string& game_id, protocol::ClientMessage message);
  // send(), or the outbox when no session takes the message. Throws korvel::Error with
  // the outbox's failure.
  void send_or_queue(const std::string& game_id, protocol::ClientMessage message);
  mirror::RuleSet rule_set(const std::string& game_id);
  std::shared_ptr<SessionShared> session_shared(const std::string& game_id);
  // Throws korvel::Error "No active sync session for {}".
  void update_url(const std::string& game_id, std::string new_url);

  const std::shared_ptr<store::Store>& store() const { return store_; }

  // Timing of sessions started from now on (tests run the clock faster).
  void set_session_timing_for_testing(SessionTiming timing);

private:
  Guarded<std::unordered_map<std::string, SessionHandle>> sessions_;
  std::shared_ptr<store::Store> store_;
  Guarded<std::optional<SessionTiming>> timing_;
};

// Stores a put_file or delete_file in the game's outbox (subscribe and get_file are not
// kept). Throws korvel::Error: "bad base64 in outbox: {}" or the store's text.
// request_file's sending step: get_file on the game's session, never stored.
void send_get_file(SyncManager& sync, const std::string& game_id, std::string request_id, std::string path);

void persist_to_outbox(store::Store& store, const std::string& game_id, const protocol::ClientMessage& message);

} // namespace korvel::sync
