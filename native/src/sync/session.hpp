#pragma once
// The task that keeps one game's WebSocket connection alive while its session runs:
// connect with the current URL, subscribe, replay the outbox, serve the connection
// (queued messages out, pings, inbound messages to dispatch), and reconnect with a
// doubling wait and a degraded mode of slow retries.
#include "sync/session_channel.hpp"
#include "sync/session_shared.hpp"
#include "sync/ws_connection.hpp"

#include <chrono>
#include <memory>

namespace korvel {
class App;
}
namespace korvel::store {
class Store;
}

namespace korvel::sync {

// The session's clock constants, in nominal milliseconds. `scale` multiplies every
// real wait and divides measured durations, so tests run the same logic faster.
struct SessionTiming {
  double scale = 1.0;
  uint64_t initial_backoff_ms = 500;
  uint64_t max_backoff_ms = 30000;
  uint64_t degraded_backoff_ms = 60000;
  uint64_t short_lived_ms = 10000;
  uint64_t ping_interval_ms = 20000;
  uint32_t degraded_after = 5;
  WsSettings ws; // not scaled
};

// The WebSocket limits: twice the larger of the two engines' inline limits.
WsSettings default_ws_settings();

struct SessionArgs {
  App* app = nullptr;
  std::shared_ptr<SessionShared> shared;
  std::shared_ptr<SessionChannel> channel; // receiving end of the queue and the stop
  std::shared_ptr<store::Store> store;
  SessionTiming timing;
};

// Starts the task on the application's runtime; it runs until stopped.
void spawn_session(SessionArgs args);

} // namespace korvel::sync
