/*
 * Runs one coroutine per session that connects, serves the connection and waits before trying
 * again, until a stop arrives. A live connection first sends the subscription, then the stored
 * outbox rows, then enters the pump, which sends queued messages and pings while a second
 * coroutine reads. Both coroutines and all signals run on one strand, so the shared members need
 * no lock. Signals only wake the sleeper, which then checks the channel, the URL version and the
 * reader flag again. Messages that could not be sent go back to the outbox.
 */
#include "sync/session.hpp"

#include "core/app.hpp"
#include "core/base64.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "store/store.hpp"
#include "sync/dispatch.hpp"
#include "sync/events.hpp"
#include "sync/sync_manager.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <set>

namespace korvel::sync {
namespace {
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using protocol::ClientMessage;

// Stopped ends the whole task; Ended leads to accounting, a wait and a new connection.
enum class PumpEnd { Stopped, Ended };

// The first `n` characters (code points) of UTF-8 text.
std::string first_chars(const std::string& text, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A byte that starts no valid sequence, such as a stray 0x80, counts as one character. That
    // matters because this runs on frames that failed to parse.
    i += c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    ++count;
  }
  // The cut can fall inside a damaged sequence, so the result is sanitized before it reaches the
  // log.
  return json::sanitize_utf8(std::string_view(text).substr(0, std::min(i, text.size())));
}

// The request id of an answer, when the answer carries one.
std::optional<std::string_view> answered_request(const protocol::ServerMessage& m) {
  // The returned view points into the message, so it must be used before the message is moved or
  // destroyed.
  if (auto* a = std::get_if<protocol::Ack>(&m)) return a->request_id;
  if (auto* c = std::get_if<protocol::Conflict>(&m)) return c->request_id;
  if (auto* e = std::get_if<protocol::ErrorMessage>(&m); e && e->request_id) return *e->request_id;
  return std::nullopt;
}

// Reverses the id built in message_of_row: "outbox-42" gives 42, while "outbox-", "outbox-4x" and
// ids without the prefix give nothing.
std::optional<int64_t> outbox_id_of(std::string_view request_id) {
  constexpr std::string_view prefix = "outbox-";
  if (request_id.substr(0, prefix.size()) != prefix || request_id.size() == prefix.size()) return std::nullopt;
  int64_t id = 0;
  for (char c : request_id.substr(prefix.size())) {
    // Checking the bound before multiplying keeps id * 10 + 9 within int64_t, whatever digit
    // follows.
    if (c < '0' || c > '9' || id > (INT64_MAX - 9) / 10) return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}

// Turns a stored row into the message to send. The row id becomes the request id, which is how the
// answer later finds the row to delete. An unknown op gives nothing, and flush_outbox then deletes
// the row.
std::optional<ClientMessage> message_of_row(const store::OutboxEntry& row) {
  const std::string request_id = "outbox-" + std::to_string(row.id);
  if (row.op == "delete") return protocol::DeleteFile{request_id, row.path, row.expected_hash};
  if (row.op != "put") return std::nullopt;
  // A put without a stored blob is sent as an empty file.
  const std::string blob = row.content_blob.value_or("");
  if (row.encoding && *row.encoding == "base64")
    return protocol::PutFile{request_id, row.path, base64::encode(blob), protocol::Encoding::Base64, row.expected_hash};
  // Any encoding other than "base64", an absent one included, goes out as text and is therefore
  // sanitized to valid UTF-8.
  return protocol::PutFile{request_id, row.path, json::sanitize_utf8(blob), protocol::Encoding::Utf8,
                           row.expected_hash};
}

// Holds the state of one session task. It is owned through shared_ptr because the task, the reader
// coroutine and posted signals each keep it alive for as long as they need it.
class SessionRun : public std::enable_shared_from_this<SessionRun> {
public:
  explicit SessionRun(SessionArgs args)
      : a_(std::move(args)),
        strand_(asio::make_strand(a_.app->runtime().io())),
        wake_(strand_),
        log_(log::get("korvel::sync")),
        game_(a_.shared->game_id),
        backoff_ms_(a_.timing.initial_backoff_ms) {}

  // Call this only once a shared_ptr owns the object; inside the constructor weak_from_this()
  // would still be empty.
  void install_waker() {
    // Holds no executor of its own: a handle dropped after the runtime is gone (at
    // process end) must find nothing to post to.
    auto notify = [weak = weak_from_this()] {
      // The waker runs on the sender's thread, so it only posts. on_signal then touches the timer
      // and the connection on the strand, where no coroutine step can race with it.
      if (auto self = weak.lock()) asio::post(self->strand_, [self] { self->on_signal(); });
    };
    a_.channel->set_waker(notify);
    a_.shared->on_url_change(notify);
  }

  asio::awaitable<void> run() {
    for (;;) {
      if (a_.channel->stop_requested()) {
        log_->info("[sync] session cancelled for game={}", game_);
        break;
      }
      const bool end = co_await attempt();
      if (end) break;
      // With the default timing the first four failures wait 500, 1000, 2000 and 4000 ms; the
      // fifth reaches the threshold of 5 and waits 60000 ms. Further failures in a row enter this
      // branch again and repeat the status.
      if (failures_ >= a_.timing.degraded_after) enter_degraded();
      const bool waited = co_await backoff_wait();
      if (!waited) {
        log_->info("[sync] cancel during backoff for game={}", game_);
        break;
      }
    }
    finish();
  }

private:
  // One connection attempt and, when it succeeds, the connection's whole life.
  // Answers true when the task is to end.
  asio::awaitable<bool> attempt() {
    const std::string url = a_.shared->url();
    url_version_ = a_.shared->url_version();
    log_->info("[sync] connecting game={}", game_);
    conn_ = WsConnection::create(strand_, url, a_.timing.ws);
    aborting_ = false;
    connecting_ = true;
    std::optional<ConnectError> failure;
    try {
      co_await conn_->connect();
    } catch (const ConnectError& e) { failure = e; }
    connecting_ = false;
    if (failure) {
      // With the connection gone, a stop signal during the backoff finds nothing to abort and only
      // wakes the timer.
      conn_.reset();
      // A stop aborts a pending connect, which then looks like a failure. Checking here first
      // keeps it from being counted or reported as one.
      if (a_.channel->stop_requested()) {
        log_->info("[sync] session cancelled for game={}", game_);
        co_return true;
      }
      failed_attempt(*failure);
      co_return false;
    }
    bool end = co_await live_connection();
    conn_.reset();
    co_return end;
  }

  void failed_attempt(const ConnectError& e) {
    ++failures_;
    if (e.http_status == 401 || e.http_status == 403) {
      log_->warn("[sync] connect rejected with HTTP {} for game={} \u2014 requesting token refresh", e.http_status,
                 game_);
      // The attempt still counts as a failure and the normal backoff follows; a replaced URL is
      // what ends that wait early.
      emit_status(*a_.app, kAuthExpired, game_);
    }
    log_->warn("[sync] connect failed for game={}: {} (will retry in {}ms)", game_, e.what(), backoff_ms_);
    // Reported in the shape of a server error, without a request id because no request caused it.
    protocol::ErrorMessage err{std::nullopt, "connect_failed", e.what()};
    emit_enveloped(*a_.app, kError, game_, protocol::record_to_json(err));
  }

  asio::awaitable<bool> live_connection() {
    const auto connected_at = Clock::now();
    emit_status(*a_.app, kConnected, game_);
    // Answers to rows sent on an earlier connection cannot arrive on this one. Those rows are
    // still in the store and can be replayed under the same ids.
    inflight_outbox_.clear();
    std::string subscribe;
    try {
      subscribe = protocol::write_client_message(protocol::Subscribe{});
    } catch (const std::exception& e) {
      log_->error("[sync] subscribe serialize failed: {}", e.what());
      // Ends the task instead of retrying, since the same constant message would fail to serialize
      // on each connection.
      co_return true;
    }
    try {
      co_await conn_->send_text(subscribe);
    } catch (const std::exception& e) {
      log_->warn("[sync] subscribe send failed: {}", e.what());
      emit_status(*a_.app, kDisconnected, game_);
      account(connected_at);
      co_return false;
    }
    // Runs before the pump so that stored changes go out ahead of messages still waiting in the
    // queue.
    co_await flush_outbox();
    PumpEnd end = co_await pump();
    emit_status(*a_.app, kDisconnected, game_);
    // A requested stop skips the accounting, so it is never logged as a short-lived connection.
    if (end == PumpEnd::Stopped) co_return true;
    account(connected_at);
    co_return false;
  }

  // Replays stored changes. A row is deleted when the server answers its request id
  // (ack, conflict or error), so a change that is lost on the way is sent again by a
  // later connection instead of being dropped.
  asio::awaitable<void> flush_outbox() {
    std::vector<store::OutboxEntry> rows;
    try {
      rows = a_.store->drain_outbox(game_, 256);
    } catch (const std::exception& e) {
      log_->warn("[sync] drain_outbox failed: {}", e.what());
      co_return;
    }
    std::size_t sent = 0;
    for (const auto& row : rows) {
      auto message = message_of_row(row);
      if (!message) {
        log_->warn("[sync] unknown outbox op {}", row.op);
        // A row that cannot become a message would fail again on each replay, so it is removed
        // instead of kept.
        delete_row(row.id);
        continue;
      }
      std::string text;
      try {
        text = protocol::write_client_message(*message);
      } catch (const std::exception& e) {
        log_->warn("[sync] outbox serialize failed: {}", e.what());
        delete_row(row.id);
        continue;
      }
      try {
        co_await conn_->send_text(text);
      } catch (const std::exception& e) {
        if (!a_.channel->stop_requested()) log_->warn("[sync] outbox send failed: {}", e.what());
        try {
          a_.store->bump_attempts(row.id);
        } catch (...) {}
        // The first failed send ends the replay. This row and those after it stay stored, and only
        // this one has its attempts raised.
        break;
      }
      // Inserting after the send cannot miss the answer, because read_loop starts only in pump(),
      // after this function has returned.
      inflight_outbox_.insert(row.id);
      ++sent;
    }
    if (sent) log_->info("[sync] flushed {} outbox entries for game={}", sent, game_);
  }

  // A failed delete is ignored: the row merely stays stored and may be sent again on a later
  // connection.
  void delete_row(int64_t id) {
    try {
      a_.store->delete_outbox(id);
    } catch (...) {}
  }

  // Serves the connection until a stop, the reader's end, a closed queue or a failed send. Each
  // pass does at most one thing and then checks everything again, so a stop is noticed between two
  // messages. Pings are considered only when the queue is empty.
  asio::awaitable<PumpEnd> pump() {
    reader_done_ = false;
    // The reader runs detached beside this loop and reports its end through reader_done_, which
    // must be reset before it starts.
    asio::co_spawn(strand_, read_loop(shared_from_this()), asio::detached);
    const auto interval = scaled(a_.timing.ping_interval_ms);
    auto next_ping = Clock::now() + interval;
    PumpEnd end = PumpEnd::Ended;
    for (;;) {
      if (a_.channel->stop_requested()) {
        end = PumpEnd::Stopped;
        break;
      }
      if (reader_done_) break;
      if (auto message = a_.channel->try_pop()) {
        std::string text;
        try {
          text = protocol::write_client_message(*message);
        } catch (const std::exception& e) {
          log_->error("[sync] outbound serialize failed: {}", e.what());
          // A message that cannot be serialized is dropped; storing it would only bring the same
          // error back later.
          continue;
        }
        try {
          co_await conn_->send_text(text);
        } catch (const std::exception& e) {
          // Not sent for sure: keep it for the next session rather than lose it.
          persist(*message);
          if (a_.channel->stop_requested()) {
            end = PumpEnd::Stopped;
          } else {
            log_->warn("[sync] outbound send failed: {}", e.what());
          }
          break;
        }
        continue;
      }
      if (a_.channel->queue_closed()) break;
      if (Clock::now() >= next_ping) {
        try {
          co_await conn_->ping();
        } catch (const std::exception& e) {
          if (a_.channel->stop_requested()) {
            end = PumpEnd::Stopped;
          } else {
            log_->warn("[sync] keepalive ping failed: {}", e.what());
          }
          break;
        }
        // Counts from the planned time, not from now, so the schedule does not drift: 20 s, 40 s,
        // 60 s with the default interval. After a long delay, overdue pings follow one another at
        // once.
        next_ping += interval;
        continue;
      }
      co_await wait_for_signal(next_ping);
    }
    // Set before the abort so that read_loop does not report the resulting read error as a stream
    // problem. The loop below then waits for the reader, because attempt() destroys the connection
    // once pump() has returned.
    aborting_ = true;
    conn_->abort();
    while (!reader_done_) co_await wait_for_signal(Clock::time_point::max());
    co_return end;
  }

  // The self parameter is not used in the body; it lives in the coroutine frame and keeps the
  // object alive while the detached reader runs.
  asio::awaitable<void> read_loop(std::shared_ptr<SessionRun> self) {
    for (;;) {
      InboundFrame frame = co_await conn_->read();
      if (frame.kind == InboundFrame::Text) {
        handle_text(frame.text);
        continue;
      }
      if (frame.kind == InboundFrame::Ignored) continue;
      if (frame.kind == InboundFrame::Error && !aborting_) log_->warn("[sync] inbound stream error: {}", frame.text);
      break;
    }
    // The flag is what ends the pump. The cancel only wakes it, and without the flag it would go
    // back to sleep.
    reader_done_ = true;
    wake_.cancel();
  }

  // A frame that does not parse is logged and skipped; the connection stays open.
  void handle_text(const std::string& text) {
    protocol::ServerMessage message;
    try {
      message = protocol::read_server_message(text);
    } catch (const protocol::ProtocolError& e) {
      log_->warn("[sync] inbound parse failed: {} (frame: {})", e.what(), first_chars(text, 200));
      return;
    }
    if (auto rid = answered_request(message)) {
      // erase() succeeds once per row sent on this connection, so a repeated answer or a foreign
      // id deletes nothing. This has to happen before the message is moved into the dispatcher,
      // since the request id is a view into it.
      if (auto id = outbox_id_of(*rid); id && inflight_outbox_.erase(*id)) delete_row(*id);
    }
    dispatch_server_message(*a_.app, a_.shared, std::move(message), a_.store);
  }

  // Decides whether a finished connection counts as a failure. The measured time is converted back
  // to nominal: at scale 0.01, 50 real ms are 5000 nominal and count as short-lived, while 150 are
  // 15000 and reset both the failure count and the backoff.
  void account(Clock::time_point connected_at) {
    const auto real = std::chrono::duration<double, std::milli>(Clock::now() - connected_at).count();
    const auto nominal_ms = static_cast<uint64_t>(real / a_.timing.scale);
    if (nominal_ms < a_.timing.short_lived_ms) {
      ++failures_;
      log_->warn("[sync] short-lived connection for game={} ({}ms, consecutive_failures={})", game_, nominal_ms,
                 failures_);
    } else {
      failures_ = 0;
      backoff_ms_ = a_.timing.initial_backoff_ms;
    }
  }

  void enter_degraded() {
    backoff_ms_ = a_.timing.degraded_backoff_ms;
    log_->error("[sync] degraded: {} consecutive failed/short-lived connections for game={}; retrying every {}ms",
                failures_, game_, backoff_ms_);
    emit_status(*a_.app, kDegraded, game_);
  }

  // Waits out the backoff. False when the session was stopped meanwhile. A refreshed
  // URL ends the wait at once, so a new token is tried without delay.
  asio::awaitable<bool> backoff_wait() {
    const auto deadline = Clock::now() + scaled(backoff_ms_);
    for (;;) {
      if (a_.channel->stop_requested()) co_return false;
      if (a_.shared->url_version() != url_version_ || Clock::now() >= deadline) break;
      co_await wait_for_signal(deadline);
    }
    // Doubles after the wait, up to the cap: 500, 1000 and so on to 16000, then 30000. The
    // degraded value of 60000 lies above the cap and is left alone, so slow retries stay slow.
    if (backoff_ms_ <= a_.timing.max_backoff_ms) backoff_ms_ = std::min(2 * backoff_ms_, a_.timing.max_backoff_ms);
    co_return true;
  }

  // Sleeps until `deadline` or the next signal (queue, stop, URL, reader end). Every
  // condition is checked in the same strand step that starts the wait, and signals are
  // posted to the strand, so none is missed.
  asio::awaitable<void> wait_for_signal(Clock::time_point deadline) {
    wake_.expires_at(deadline);
    // as_tuple delivers a cancelled wait as a result instead of an exception, so a signal and a
    // passed deadline both return normally. The caller has to check which condition holds.
    co_await wake_.async_wait(asio::as_tuple(asio::use_awaitable));
  }

  void on_signal() {
    wake_.cancel();
    // A stop must not wait for an attempt or a send that hangs.
    if (conn_ && a_.channel->stop_requested()) {
      aborting_ = true;
      conn_->abort();
    }
  }

  void persist(const ClientMessage& message) {
    try {
      persist_to_outbox(*a_.store, game_, message);
    } catch (const std::exception& e) {
      log_->warn("[sync] could not keep an unsent message in the outbox for game={}: {}", game_, e.what());
    }
  }

  // Messages still queued when the task ends go to the outbox instead of being lost.
  void finish() {
    // The shared data can outlive this task, so its hook is removed first.
    a_.shared->on_url_change(nullptr);
    // close_receiver() empties and closes the queue in one step: a message sent at the same moment
    // is either persisted here or refused to its sender.
    for (auto& message : a_.channel->close_receiver()) persist(message);
  }

  std::chrono::nanoseconds scaled(uint64_t nominal_ms) const {
    // For example, 500 nominal ms at scale 0.01 become 5,000,000 ns, which is 5 ms.
    return std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(nominal_ms) * 1e6 * a_.timing.scale));
  }

public:
  asio::strand<asio::io_context::executor_type>& strand() { return strand_; }

private:
  SessionArgs a_;
  // Must stay declared after a_ and before wake_: members are initialized in declaration order,
  // the strand needs the app from a_, and the timer needs the strand.
  asio::strand<asio::io_context::executor_type> strand_;
  asio::steady_timer wake_;
  std::shared_ptr<spdlog::logger> log_;
  const std::string game_;
  // The next wait in nominal milliseconds; scaled() is applied only when waiting.
  uint64_t backoff_ms_;
  uint32_t failures_ = 0;
  uint64_t url_version_ = 0;
  std::unique_ptr<WsConnection> conn_;
  bool connecting_ = false;
  bool aborting_ = false;
  bool reader_done_ = false;
  // Ids of outbox rows sent on the current connection and not yet answered.
  std::set<int64_t> inflight_outbox_;
};

} // namespace

WsSettings default_ws_settings() {
  const auto& rules = mirror::all_rules();
  WsSettings s;
  // Base64 grows data to 4/3 of its size, so a file at the inline limit still fits below the
  // doubled value. The larger limit is used because these settings do not depend on the engine.
  s.max_message_bytes = 2 * std::max(rules.godot.inline_max_bytes, rules.web.inline_max_bytes);
  return s;
}

// A plain function, not a capturing lambda: the frame must own the reference.
static asio::awaitable<void> run_task(std::shared_ptr<SessionRun> run) { co_await run->run(); }

void spawn_session(SessionArgs args) {
  auto run = std::make_shared<SessionRun>(std::move(args));
  // Comes before co_spawn so that a signal sent right after the start already finds a waker.
  run->install_waker();
  asio::co_spawn(run->strand(), run_task(run), [](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) { log::get("korvel::sync")->error("[sync] session task failed: {}", ex.what()); }
  });
}

} // namespace korvel::sync
