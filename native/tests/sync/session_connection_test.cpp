// The session against a server that refuses, drops, stays silent or sends what it
// should not: reconnect timing, degrade, the refusal's token request, time-outs and
// malformed input.
#include "sync_fixture.hpp"

namespace korvel::testing {
namespace {
namespace asio = boost::asio;
using std::chrono::milliseconds;

using SessionReconnect = SyncFixture;

// The server refuses each upgrade with 500, so the test can compare the logged waits and the order
// of events over the first failures.
TEST_F(SessionReconnect, FailedAttemptsBackOffThenDegrade) {
  server.set_upgrade_gate([](int, const HttpRequest&) { return 500; });
  start(server.ws_url());
  // The first degraded event comes with the fifth failure, so waiting for two guarantees at least
  // six logged failures for the checks below.
  ASSERT_TRUE(events->wait_for_count("sync://degraded", 2, milliseconds(20000)));
  manager->stop("1");
  auto failed = logs.matching("[sync] connect failed for game=1");
  ASSERT_GE(failed.size(), 6u);
  // The wait doubles from 500 ms: the fifth failure gives 500 × 16 = 8000 ms. The sixth goes
  // straight to the degraded interval of 60000 ms.
  const char* waits[] = {"500ms", "1000ms", "2000ms", "4000ms", "8000ms", "60000ms"};
  for (int i = 0; i < 6; ++i)
    EXPECT_NE(failed[i].find(std::string("will retry in ") + waits[i]), std::string::npos) << failed[i];
  EXPECT_NE(failed[0].find("HTTP 500"), std::string::npos);
  auto degraded = logs.matching("[sync] degraded: ");
  ASSERT_GE(degraded.size(), 2u);
  EXPECT_EQ(degraded[0],
            "error [sync] degraded: 5 consecutive failed/short-lived connections for game=1; retrying every 60000ms");
  // Per attempt: error, then degraded from the fifth on; never auth_expired for a 500.
  auto names = event_names();
  // Eight events cover six attempts: four failures with one event each, then two failures with two
  // events each.
  std::vector<std::string> head(names.begin(), names.begin() + 8);
  EXPECT_EQ(head,
            (std::vector<std::string>{"error", "error", "error", "error", "error", "degraded", "error", "degraded"}));
  EXPECT_EQ(
      events->all()[0].payload,
      R"({"game_id":"1","payload":{"code":"connect_failed","message":"WebSocket upgrade refused: HTTP 500 Internal Server Error"}})");
}

// Connections that drop quickly add to the failure count, while one that lasts long enough sets it
// back to zero. The fifth is the long one, so the fifth-failure threshold is never reached.
TEST_F(SessionReconnect, ShortLivedConnectionsCountAndALongOneResets) {
  std::atomic<int> n{0};
  server.set_script([&](FakeConnection& c) -> asio::awaitable<void> {
    int i = ++n;
    // 600 ms stand for 30 s, so the test's clock runs fifty times faster than real time.
    if (i == 5) co_await c.ignore_for(milliseconds(600)); // 30 s at the test's clock
    c.drop();
  });
  // The gate returns 0 to accept an upgrade and a status to refuse it. From the sixth attempt on
  // it refuses, which produces the failure log the test waits for.
  server.set_upgrade_gate([&](int attempt, const HttpRequest&) { return attempt >= 6 ? 503 : 0; });
  start(server.ws_url());
  ASSERT_TRUE(FakeSyncServer::wait_until([&] { return !logs.matching("will retry in").empty(); }));
  manager->stop("1");
  auto short_lived = logs.matching("[sync] short-lived connection for game=1");
  // Five connections were accepted, but the long one is not logged as short-lived, so the count in
  // these lines runs from 1 to 4.
  ASSERT_EQ(short_lived.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(short_lived[i].find("consecutive_failures=" + std::to_string(i + 1) + ")"), std::string::npos);
  EXPECT_TRUE(logs.matching("[sync] degraded").empty());
  // The reset wait (500 ms) was waited out before this attempt; the log names the next one.
  EXPECT_NE(logs.matching("[sync] connect failed for game=1")[0].find("(will retry in 1000ms)"), std::string::npos);
  auto names = event_names();
  std::vector<std::string> head(names.begin(), names.begin() + 10);
  // Ten events are five pairs, one for each accepted connection, the long one included.
  EXPECT_EQ(head, (std::vector<std::string>{"connected", "disconnected", "connected", "disconnected", "connected",
                                            "disconnected", "connected", "disconnected", "connected", "disconnected"}));
}

// A polite close soon after connecting counts as a failure just like a drop, so five in a row must
// degrade the session.
TEST_F(SessionReconnect, FiveShortConnectionsDegrade) {
  server.set_script([](FakeConnection& c) -> asio::awaitable<void> { co_await c.close(); });
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://degraded", 1));
  manager->stop("1");
  EXPECT_EQ(logs.matching("consecutive_failures=5)").size(), 1u);
  EXPECT_TRUE(logs.matching("[sync] inbound stream error").empty()) << "a close frame is no stream error";
}

struct RefusalCase {
  int status;
  bool auth_expired;
};

// Both refusals that point to a bad token must emit auth_expired before the general error; a 404
// must not, since a new token would not help there.
TEST_F(SessionReconnect, RefusedUpgradeAsksForATokenOnlyOn401And403) {
  for (RefusalCase c : {RefusalCase{401, true}, RefusalCase{403, true}, RefusalCase{404, false}}) {
    SCOPED_TRACE(c.status);
    // Events and logs are cleared in each round, otherwise the previous status would satisfy the
    // waits and break the checks by position.
    events->clear();
    logs.clear();
    server.set_upgrade_gate([&](int, const HttpRequest&) { return c.status; });
    start(server.ws_url("secret-token"));
    ASSERT_TRUE(events->wait_for_count("sync://error", 1));
    manager->stop("1");
    auto names = event_names();
    if (c.auth_expired) {
      EXPECT_EQ(names.at(0), "auth_expired");
      EXPECT_EQ(names.at(1), "error");
      EXPECT_EQ(logs.matching("[sync] connect rejected with HTTP " + std::to_string(c.status) +
                              " for game=1 \u2014 requesting token refresh")
                        .size() >= 1,
                true);
    } else {
      EXPECT_EQ(names.at(0), "error");
      EXPECT_EQ(events->count("sync://auth_expired"), 0u);
    }
    // The token travels in the address, so log lines and event payloads are searched for it in
    // full: an error text that quoted the address would leak it.
    for (const auto& line : logs.lines()) EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    for (const auto& e : events->all()) EXPECT_EQ(e.payload.find("secret-token"), std::string::npos);
  }
}

// With real-time waits, a new address given after a 401 must cut the pending wait short and be
// used by the next attempt.
TEST_F(SessionReconnect, UpdatedUrlIsUsedAtOnceByTheNextAttempt) {
  // Only a target with the fresh token is accepted, so the connected event proves that the new
  // address was used.
  server.set_upgrade_gate(
      [](int, const HttpRequest& r) { return r.target.find("token=fresh") != std::string::npos ? 0 : 401; });
  sync::SessionTiming slow = fast_timing();
  slow.scale = 1.0; // real waits: only the refresh can make the second attempt come soon
  set_timing(slow);
  start(server.ws_url("stale"));
  ASSERT_TRUE(events->wait_for_count("sync://auth_expired", 1));
  manager->update_url("1", server.ws_url("fresh"));
  ASSERT_TRUE(events->wait_for_count("sync://connected", 1, milliseconds(5000)));
  auto upgrades = server.upgrade_requests();
  EXPECT_NE(upgrades.back().target.find("token=fresh"), std::string::npos);
  EXPECT_EQ(logs.matching("[sync] updated ws url (token refresh) for game=1").size(), 1u);
  // A live connection keeps its URL: a second refresh changes nothing until a reconnect.
  manager->update_url("1", server.ws_url("fresher"));
  EXPECT_EQ(server.upgrade_requests().size(), upgrades.size());
}

// Covers two silences in turn: a server that never answers the upgrade, and one that accepts it
// and then neither reads nor writes.
TEST_F(SessionReconnect, SilentServerTimesOutTheHandshakeAndAnIdleConnection) {
  auto t = fast_timing();
  t.ws.handshake_timeout = milliseconds(300);
  // This long limit keeps the idle time-out away from the first half, where only the handshake
  // limit should act.
  t.ws.idle_timeout = milliseconds(60000);
  set_timing(t);
  // The result -1 leaves the first upgrade unanswered, so that attempt must end by time-out; the
  // second one is accepted.
  server.set_upgrade_gate([](int attempt, const HttpRequest&) { return attempt == 1 ? -1 : 0; });
  server.set_script([](FakeConnection& c) -> asio::awaitable<void> {
    co_await c.sleep(milliseconds(5000)); // reads nothing: pings go unanswered
  });
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://connected", 1));
  // The timed-out handshake is reported as an error, ahead of the connection that succeeds.
  EXPECT_EQ(event_names().at(0), "error");
  manager->stop("1");
  ASSERT_TRUE(events->wait_for_count("sync://disconnected", 1));

  // The second half shortens the idle limit instead and removes the gate, so the connection opens
  // at once and its unanswered pings must end it.
  t.ws.idle_timeout = milliseconds(300);
  set_timing(t);
  events->clear();
  logs.clear();
  server.set_upgrade_gate(nullptr);
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://disconnected", 1));
  manager->stop("1");
  EXPECT_EQ(logs.matching("[sync] inbound stream error").size(), 1u);
}

using SessionInbound = SyncFixture;

struct InboundCase {
  const char* name;
  // Kept as a function because the awaitable it returns can run only once, while a reconnecting
  // session may run the script again.
  std::function<asio::awaitable<void>(FakeConnection&)> send;
  bool ends_connection;
  const char* log_needle; // a log line that must appear ("" for none)
};

// Sends one odd input per case, followed by a valid agent_state message. If that message arrives,
// the input was skipped; if the connection ends first, the input was fatal.
TEST_F(SessionInbound, MalformedInputIsSkippedOrEndsTheConnection) {
  auto t = fast_timing();
  // The oversize case sends one byte more than this limit.
  t.ws.max_message_bytes = 64 * 1024;
  set_timing(t);
  // The text has 301 characters, more than the 200 the log may quote.
  const std::string long_garbage = "{" + std::string(300, 'x');
  // Bad JSON and binary frames are skipped, while breaches of the WebSocket protocol end the
  // connection. In the UTF-8 case, C3 opens a two-byte character that 28 cannot complete.
  const InboundCase cases[] = {
      {"not json", [long_garbage](FakeConnection& c) { return c.send_text(long_garbage); }, false,
       "[sync] inbound parse failed: "},
      {"missing field", [](FakeConnection& c) { return c.send_text(R"({"type":"ack","path":"p"})"); }, false,
       "missing field `request_id`"},
      {"array", [](FakeConnection& c) { return c.send_text("[]"); }, false, "[sync] inbound parse failed"},
      {"binary frame", [](FakeConnection& c) { return c.send_binary("\x01\x02"); }, false, ""},
      {"invalid utf-8", [](FakeConnection& c) { return c.send_raw(FakeSyncServer::raw_frame(1, "\xC3\x28", false)); },
       true, "[sync] inbound stream error"},
      {"masked frame",
       [](FakeConnection& c) {
         // The last argument masks the frame. The protocol forbids a server to mask, so even this
         // otherwise valid message must end the connection.
         return c.send_raw(FakeSyncServer::raw_frame(1, R"({"type":"snapshot_complete"})", true));
       },
       true, "[sync] inbound stream error"},
      {"oversize", [](FakeConnection& c) { return c.send_text(std::string(64 * 1024 + 1, ' ')); }, true,
       "[sync] inbound stream error"},
      {"close frame", [](FakeConnection& c) { return c.close(); }, true, ""},
      {"dropped tcp",
       [](FakeConnection& c) -> asio::awaitable<void> {
         c.drop();
         co_return;
       },
       true, ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    events->clear();
    logs.clear();
    // A reconnection can still run this script while the test tears down, after the
    // case table is gone: the script owns a copy of what it sends.
    server.set_script([send = tc.send](FakeConnection& c) -> asio::awaitable<void> {
      // Reading the client's first message before sending makes sure the session is up and running
      // when the odd input arrives.
      co_await c.read_text();
      co_await send(c);
      co_await c.send_text(R"({"type":"agent_state","state":"idle"})");
      // Holding the connection open keeps the end of the script from causing a disconnect that
      // would be blamed on the input.
      co_await c.ignore_for(milliseconds(3000));
    });
    start(server.ws_url());
    if (tc.ends_connection) {
      ASSERT_TRUE(events->wait_for_count("sync://disconnected", 1));
      // The marker message was sent after the fatal input, so it must never have been delivered.
      EXPECT_EQ(events->count("sync://agent_state"), 0u);
    } else {
      ASSERT_TRUE(events->wait_for_count("sync://agent_state", 1));
      EXPECT_EQ(events->count("sync://disconnected"), 0u);
    }
    manager->stop("1");
    if (*tc.log_needle) {
      auto lines = logs.matching(tc.log_needle);
      ASSERT_FALSE(lines.empty());
      if (std::string(tc.name) == "not json") {
        // The frame is quoted by its first 200 characters only.
        EXPECT_NE(lines[0].find("(frame: {" + std::string(199, 'x') + ")"), std::string::npos) << lines[0];
      }
    } else {
      // Cases without an expected line must log nothing about inbound data: a binary frame is
      // ignored silently, and a close or a drop is no stream error.
      EXPECT_TRUE(logs.matching("[sync] inbound").empty());
    }
    // After the stop a disconnected event is due in both kinds of case, for skipped input as a
    // result of the stop itself.
    ASSERT_TRUE(events->wait_for_count("sync://disconnected", 1));
  }
}

// Checks both directions of the keepalive: a ping from the server is echoed with its payload, and
// the session sends pings of its own.
TEST_F(SessionInbound, PingsAreAnsweredAndKeepalivePingsGoOut) {
  server.set_script([](FakeConnection& c) -> asio::awaitable<void> {
    co_await c.read_text();
    co_await c.send_ping("hello");
    co_await c.ignore_for(milliseconds(1000)); // 50 s at the test's clock: two keepalive pings
  });
  start(server.ws_url());
  ASSERT_TRUE(FakeSyncServer::wait_until([&] {
    int pings = 0;
    bool pong = false;
    for (const auto& f : server.frames()) {
      // The comparison adds 1 for a ping and 0 for another frame. The frames are counted afresh on
      // each poll, so earlier rounds are not counted twice.
      pings += f.kind == RecordedFrame::Ping;
      pong = pong || (f.kind == RecordedFrame::Pong && f.payload == "hello");
    }
    return pings >= 2 && pong;
  }));
  manager->stop("1");
}

} // namespace
} // namespace korvel::testing
