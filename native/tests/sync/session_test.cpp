// The session against a cloud that behaves: the snapshot and live changes become events
// in order, the outbox replays and keeps what is unanswered, and a stop in any phase
// ends the task.
#include "sync_fixture.hpp"

#include "core/base64.hpp"
#include "core/error.hpp"

#include <boost/json.hpp>

namespace korvel::testing {
namespace {
namespace bj = boost::json;
namespace asio = boost::asio;
using protocol::DeleteFile;
using protocol::Encoding;
using protocol::PutFile;
using std::chrono::milliseconds;

// Sixty-four characters that are not the hash of the file under test: it serves as a stale
// expected hash and as a value that must come back from the outbox unchanged.
const std::string kHashA(64, 'a');

bj::object payload_of(const RecordedEvent& e) { return bj::parse(e.payload).as_object(); }
// A text field of an event's payload.
std::string field(const RecordedEvent& e, const char* key) {
  // `v` points into the parsed object, so the object needs a name that outlives the lookup; a
  // temporary would be gone before the text is copied. A missing or non-string field gives
  // "<absent>", while an event with no "payload" at all, such as `connected`, makes at() throw.
  const bj::object whole = payload_of(e);
  const bj::value* v = whole.at("payload").as_object().if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : "<absent>";
}

// Waits until the server has seen `n` text frames and answers them.
std::vector<std::string> wait_frames(FakeSyncServer& server, std::size_t n) {
  // The list is read again after the wait and can already hold more than `n` frames, so a caller
  // compares only the prefix it asked for.
  FakeSyncServer::wait_until([&] { return server.text_frames().size() >= n; });
  return server.text_frames();
}

// The ack of a delete_file frame ("" for any other frame).
std::string ack_for_delete(const std::string& frame) {
  // The request id and path are copied back from the frame, since the request id is what ties an
  // ack to its outbox row. The subscribe frame gives "" and so gets no answer.
  auto m = bj::parse(frame).as_object();
  if (m.at("type") != "delete_file") return "";
  bj::object ack{{"type", "ack"}, {"request_id", m.at("request_id")}, {"path", m.at("path")}};
  return json::to_text(ack);
}

using SessionHappyPath = SyncFixture;

TEST_F(SessionHappyPath, SnapshotLiveChangesAndAnswersBecomeEventsInOrder) {
  link();
  server.put_cloud_file("scripts/player.gd", "extends Node\n");
  // The explicit length 5 keeps the trailing NUL byte, which the constructor from a plain literal
  // would cut off.
  server.put_cloud_file("icon.png", std::string("\x89PNG\0", 5), true, 12.0);
  // The snapshot and live changes are written by hand, so their exact fields are known to the
  // test. After them serve_cloud takes over the same connection and answers the put, get and
  // delete requests made further down.
  server.set_script([](FakeConnection& c) -> asio::awaitable<void> {
    auto first = co_await c.read_text(); // subscribe
    if (!first) co_return;
    co_await c.send_text(R"({"type":"snapshot_start","game_name":"Test Game","total_entries":1})");
    co_await c.send_text(R"({"type":"snapshot_entry","path":"a.gd","size":3,"mtime":12,"content_hash":"h"})");
    co_await c.send_text(R"({"type":"snapshot_complete"})");
    co_await c.send_text(R"({"type":"patch","path":"a.gd","source":"agent","content_hash":"h2","size":4,"mtime":13})");
    co_await c.send_text(R"({"type":"delete","path":"b.gd","source":"user"})");
    co_await c.send_text(R"({"type":"agent_state","state":"generating","session_id":"s1"})");
    // A type the session does not know. It must neither raise an event nor end the session: the
    // requests below still get their answers over this connection, and the last line of the test
    // counts no event for it.
    co_await c.send_text(R"({"type":"mystery","x":1})");
    co_await c.serve_cloud();
  });
  start(server.ws_url());
  // This is the last frame that becomes an event, and events keep the order of the frames, so once
  // it has arrived the earlier ones can be compared without further waiting.
  ASSERT_TRUE(events->wait_for_count("sync://agent_state", 1));
  EXPECT_EQ(server.text_frames().at(0), R"({"type":"subscribe","protocol_version":1})");

  std::vector<std::string> expected = {"connected", "snapshot_start", "snapshot_entry", "snapshot_complete",
                                       "patch",     "delete",         "agent_state"};
  EXPECT_EQ(event_names(), expected);
  auto all = events->all();
  // `connected` comes from the session itself and not from a server frame, so it carries the game
  // id alone.
  EXPECT_EQ(all[0].payload, R"({"game_id":"1"})");
  // The payload is rebuilt and not passed through: the server's frame had no protocol_version, yet
  // the event reports 1.
  EXPECT_EQ(all[1].payload,
            R"({"game_id":"1","payload":{"game_name":"Test Game","protocol_version":1,"total_entries":1}})");
  // Defaults and types are filled in here too: the integer mtime 12 comes out as 12.0, and
  // is_binary, absent from the frame, becomes false.
  EXPECT_EQ(all[2].payload,
            R"({"game_id":"1","payload":{"path":"a.gd","size":3,"mtime":12.0,"content_hash":"h","is_binary":false}})");
  EXPECT_EQ(all[3].payload, R"({"game_id":"1","payload":{}})");
  EXPECT_EQ(all[6].payload, R"({"game_id":"1","payload":{"state":"generating","session_id":"s1"}})");
  EXPECT_TRUE(store->get_link("1")->last_synced_at.has_value());

  // A put is acknowledged and its hash recorded before the event.
  manager->send_or_queue("1", PutFile{"req-1-5", "a.gd", "new text", Encoding::Utf8, std::nullopt});
  ASSERT_TRUE(events->wait_for_count("sync://ack", 1));
  // The server's own hash function gives the expected value, so the ack event, the store and the
  // cloud are all held to the same hash.
  const std::string hash = FakeSyncServer::hash_of("new text");
  EXPECT_EQ(events->named("sync://ack")[0].payload,
            R"({"game_id":"1","payload":{"request_id":"req-1-5","path":"a.gd","new_hash":")" + hash + "\"}}");
  EXPECT_EQ(store->synced_hash("1", "a.gd"), hash);
  EXPECT_EQ(server.cloud_file("a.gd")->content, "new text");
  EXPECT_TRUE(store->drain_outbox("1", 10).empty()) << "a running session takes the message in memory";

  // A stale expected hash is a conflict; a missing file is a server error.
  manager->send_or_queue("1", PutFile{"req-2", "a.gd", "x", Encoding::Utf8, kHashA});
  // The cloud now holds the hash of "new text", not kHashA, so the put is refused and the event
  // returns the hash the cloud really has.
  ASSERT_TRUE(events->wait_for_count("sync://conflict", 1));
  EXPECT_EQ(field(events->named("sync://conflict")[0], "server_hash"), hash);
  manager->send("1", protocol::GetFile{"req-3", "nope.gd"});
  ASSERT_TRUE(events->wait_for_count("sync://error", 1));
  // The error names the request that caused it, which lets a caller match a failure to its own
  // call.
  EXPECT_EQ(field(events->named("sync://error")[0], "request_id"), "req-3");
  manager->send("1", protocol::GetFile{"req-4", "a.gd"});
  ASSERT_TRUE(events->wait_for_count("sync://file_content", 1));

  // A delete is acknowledged without a hash: the manifest row goes.
  manager->send_or_queue("1", DeleteFile{"req-5", "a.gd", std::nullopt});
  // The count includes the ack of the earlier put, so the delete's ack is the second one, at index
  // 1.
  ASSERT_TRUE(events->wait_for_count("sync://ack", 2));
  EXPECT_EQ(events->named("sync://ack")[1].payload,
            R"({"game_id":"1","payload":{"request_id":"req-5","path":"a.gd","new_hash":null}})");
  EXPECT_EQ(store->synced_hash("1", "a.gd"), std::nullopt);
  EXPECT_FALSE(server.cloud_file("a.gd"));
  EXPECT_EQ(events->count("sync://mystery"), 0u);
}

TEST_F(SessionHappyPath, DefaultCloudSendsItsSnapshotAndFileRefEndsWithFileMirrored) {
  link();
  server.put_cloud_file("a.gd", "one");
  // One file on each side of the inline limit of 50 set below: "one" has 3 bytes, this one has 100
  // and so is answered with a reference instead of its content.
  server.put_cloud_file("big.bin", std::string(100, 'x'), true);
  server.set_inline_limit(50);
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://snapshot_complete", 1));
  // Entries come before snapshot_complete, so both cloud files have been counted by the time the
  // wait above returns.
  EXPECT_EQ(events->count("sync://snapshot_entry"), 2u);
  manager->send("1", protocol::GetFile{"req-9", "big.bin"});
  ASSERT_TRUE(events->wait_for_count("sync://file_mirrored", 1));
  auto mirrored = events->named("sync://file_mirrored")[0];
  EXPECT_EQ(field(mirrored, "request_id"), "req-9");
  EXPECT_EQ(field(mirrored, "path"), "big.bin");
  // The reference is an inner step between session and server; listeners see only the finished
  // file_mirrored event, under the original request id.
  EXPECT_EQ(events->count("sync://file_ref"), 0u);
}

using SessionOutbox = SyncFixture;

TEST_F(SessionOutbox, StoredChangesReplayAfterSubscribeAndGoWhenAnswered) {
  link();
  server.put_cloud_file("gone.gd", "bye");
  // The two bytes C3 A9 are valid UTF-8 and must survive. The lone FF is not, and is replayed as
  // the replacement character EF BF BD, because a JSON text frame has to be valid UTF-8.
  auto put_text =
      store->enqueue_outbox("1", "put", "a.gd", std::string("utf-8"), std::string("caf\xC3\xA9 \xFF"), std::nullopt);
  auto put_bin =
      store->enqueue_outbox("1", "put", "i.png", std::string("base64"), std::string("\x00\x01", 2), std::nullopt);
  // A row with no content at all is still sent, as a put with empty content.
  auto put_null = store->enqueue_outbox("1", "put", "e.bin", std::string("base64"), std::nullopt, std::nullopt);
  // An operation the replay does not know is logged and removed without being sent, so it cannot
  // block the rows behind it or come back on the next connection.
  auto bad_op = store->enqueue_outbox("1", "rename", "x", std::nullopt, std::nullopt, std::nullopt);
  // The expected hash matches the cloud's "bye", so this delete is acknowledged and not reported
  // as a conflict.
  auto del =
      store->enqueue_outbox("1", "delete", "gone.gd", std::nullopt, std::nullopt, FakeSyncServer::hash_of("bye"));
  store->enqueue_outbox("2", "delete", "other-game.gd", std::nullopt, std::nullopt, std::nullopt);
  // Queued while no connection is up: sent after the replay.
  start("ws://127.0.0.1:1/unused");
  manager->send("1", PutFile{"req-live", "live.gd", "live", Encoding::Utf8, std::nullopt});
  // Moves the running session from the dead address to the real server; the message queued in
  // memory must survive that change.
  manager->update_url("1", server.ws_url());

  // Six frames are the subscribe, four replayed rows and the live put. The five acks awaited next
  // are the same frames without the subscribe.
  auto frames = wait_frames(server, 6);
  ASSERT_TRUE(events->wait_for_count("sync://ack", 5));
  // Rows go out in the order they were stored, each under the request id "outbox-<row id>", which
  // is how the later ack finds the row to delete. The unknown operation leaves no gap.
  const std::vector<std::string> expected = {
      R"({"type":"subscribe","protocol_version":1})",
      "{\"type\":\"put_file\",\"request_id\":\"outbox-" + std::to_string(put_text) +
          "\",\"path\":\"a.gd\",\"content\":\"caf\xC3\xA9 \xEF\xBF\xBD\",\"encoding\":\"utf-8\"}",
      R"({"type":"put_file","request_id":"outbox-)" + std::to_string(put_bin) +
          R"(","path":"i.png","content":"AAE=","encoding":"base64"})",
      R"({"type":"put_file","request_id":"outbox-)" + std::to_string(put_null) +
          R"(","path":"e.bin","content":"","encoding":"base64"})",
      R"({"type":"delete_file","request_id":"outbox-)" + std::to_string(del) +
          R"(","path":"gone.gd","expected_hash":")" + FakeSyncServer::hash_of("bye") + "\"}",
      R"({"type":"put_file","request_id":"req-live","path":"live.gd","content":"live","encoding":"utf-8"})",
  };
  EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 6), expected);
  // Polled instead of read once, so the test does not depend on whether the last row or the last
  // ack event is seen first.
  EXPECT_TRUE(FakeSyncServer::wait_until([&] { return store->drain_outbox("1", 10).empty(); }));
  EXPECT_EQ(store->drain_outbox("2", 10).size(), 1u) << "another game's rows stay";
  EXPECT_EQ(logs.matching("[sync] unknown outbox op rename").size(), 1u);
  // Four, not five: the unknown operation does not count as flushed.
  EXPECT_EQ(logs.matching("[sync] flushed 4 outbox entries for game=1").size(), 1u);
  (void)bad_op;
}

TEST_F(SessionOutbox, UnansweredRowsAreSentAgainByTheNextConnection) {
  link();
  auto id = store->enqueue_outbox("1", "put", "a.gd", std::string("utf-8"), std::string("v1"), std::nullopt);
  std::atomic<int> connection{0};
  server.set_script([&](FakeConnection& c) -> asio::awaitable<void> {
    // The first connection takes the row and drops without an ack. Sending alone must not remove a
    // row, or the change would be lost here.
    if (++connection == 1) {
      co_await c.read_text(); // subscribe
      co_await c.read_text(); // the row, never answered
      c.drop();
      co_return;
    }
    co_await c.serve_cloud();
  });
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://ack", 1));
  auto frames = server.text_frames();
  std::string row = "outbox-" + std::to_string(id);
  // The row's id appears in exactly two frames, one for each connection; the ack on the second one
  // ends the repetition.
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [&](auto& f) { return f.find(row) != std::string::npos; }), 2);
  EXPECT_TRUE(FakeSyncServer::wait_until([&] { return store->drain_outbox("1", 10).empty(); }));
}

TEST_F(SessionOutbox, ReplayTakesAtMost256RowsPerConnection) {
  link();
  // 300 rows are more than one replay takes: 256 go out on the first connection and the remaining
  // 44 on the second.
  for (int i = 0; i < 300; ++i)
    store->enqueue_outbox("1", "delete", "f" + std::to_string(i), std::nullopt, std::nullopt, std::nullopt);
  std::atomic<int> connection{0};
  server.set_script([&](FakeConnection& c) -> asio::awaitable<void> {
    if (++connection == 1) {
      // Answer the first connection's rows, then end it.
      for (int i = 0; i <= 256; ++i) {
        // The loop runs 257 times, once for the subscribe frame and once for each of the 256 rows.
        auto t = co_await c.read_text();
        if (!t) co_return;
        std::string answer = ack_for_delete(*t);
        if (!answer.empty()) co_await c.send_text(answer);
      }
      // Gives the acks time to be handled before the close. A row whose ack went missing would be
      // sent again, and the second flush would then count more than 44.
      co_await c.sleep(milliseconds(50));
      co_await c.close();
      co_return;
    }
    co_await c.serve_cloud();
  });
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://ack", 300, milliseconds(20000)));
  EXPECT_EQ(logs.matching("[sync] flushed 256 outbox entries for game=1").size(), 1u);
  EXPECT_EQ(logs.matching("[sync] flushed 44 outbox entries for game=1").size(), 1u);
  EXPECT_TRUE(FakeSyncServer::wait_until([&] { return store->drain_outbox("1", 1000).empty(); }));
}

TEST_F(SessionOutbox, MessagesStillQueuedWhenTheSessionStopsAreKept) {
  link();
  // Each upgrade is answered with status 500, so the session keeps retrying and the messages below
  // stay in its memory queue.
  server.set_upgrade_gate([](int, const HttpRequest&) { return 500; });
  start(server.ws_url());
  manager->send_or_queue("1", PutFile{"r1", "a.gd", "AAE=", Encoding::Base64, kHashA});
  manager->send_or_queue("1", DeleteFile{"r2", "b.gd", std::nullopt});
  // A read request changes nothing in the cloud, so it is not kept: two rows are expected after
  // the stop, not three.
  manager->send_or_queue("1", protocol::GetFile{"r3", "c.gd"});
  EXPECT_TRUE(store->drain_outbox("1", 10).empty());
  manager->stop("1");
  // The stop is handled by the session's own task, so the rows appear a little later. Reading them
  // does not remove them, which is why the next line can fetch the same two again.
  ASSERT_TRUE(FakeSyncServer::wait_until([&] { return store->drain_outbox("1", 10).size() == 2; }));
  auto rows = store->drain_outbox("1", 10);
  EXPECT_EQ(rows[0].op, "put");
  // The store holds raw bytes: "AAE=" is decoded to 00 01 on the way in, and the encoding column
  // keeps "base64" so that a replay can encode it again.
  EXPECT_EQ(rows[0].content_blob, std::string("\x00\x01", 2));
  EXPECT_EQ(rows[0].encoding, "base64");
  EXPECT_EQ(rows[0].expected_hash, kHashA);
  EXPECT_EQ(rows[1].op, "delete");
  // Afterwards the handle is gone: send_or_queue stores directly.
  manager->send_or_queue("1", DeleteFile{"r4", "d.gd", std::nullopt});
  // No wait is needed here: with no session left, the row is written within the call itself.
  EXPECT_EQ(store->drain_outbox("1", 10).size(), 3u);
}

using SessionStop = SyncFixture;

TEST_F(SessionStop, StopInEachPhaseEndsTheTaskWithItsOwnTrace) {
  // While serving: disconnected, no log line.
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://snapshot_complete", 1));
  manager->stop("1");
  ASSERT_TRUE(events->wait_for_count("sync://disconnected", 1));
  // The event alone is not enough; the server must also see its side of the connection go away.
  ASSERT_TRUE(FakeSyncServer::wait_until([&] { return server.live_connections() == 0; }));
  EXPECT_TRUE(logs.matching("cancel").empty());

  // While waiting: "cancel during backoff", nothing else.
  events->clear();
  auto t = fast_timing();
  // Full-length waits make sure the stop falls inside the pause between attempts. At the fast
  // scale a pause of 500 ms shrinks to 10 ms and could be over before stop is called.
  t.scale = 1.0;
  set_timing(t);
  server.set_upgrade_gate([](int, const HttpRequest&) { return 500; });
  start(server.ws_url());
  // The error event shows that the first attempt has failed, so the session is on its way into the
  // pause.
  ASSERT_TRUE(events->wait_for_count("sync://error", 1));
  manager->stop("1");
  ASSERT_TRUE(
      FakeSyncServer::wait_until([&] { return !logs.matching("[sync] cancel during backoff for game=1").empty(); }));
  EXPECT_EQ(event_names(), std::vector<std::string>{"error"});

  // While connecting to a server that never answers: the attempt is cut short.
  events->clear();
  server.set_upgrade_gate([](int, const HttpRequest&) { return -1; });
  start(server.ws_url());
  // Requests are counted over the whole test: one for each of the first two phases, so the third
  // shows that this session is now waiting for its answer.
  ASSERT_TRUE(FakeSyncServer::wait_until([&] { return server.upgrade_requests().size() >= 3; }));
  manager->stop("1");
  ASSERT_TRUE(
      FakeSyncServer::wait_until([&] { return !logs.matching("[sync] session cancelled for game=1").empty(); }));
  EXPECT_TRUE(events->all().empty());
}

TEST_F(SessionStop, StartStopStormsLeaveExactlyOneLiveConnection) {
  for (int i = 0; i < 100; ++i) {
    start(server.ws_url());
    // Stops after i = 0, 3, ... 99, which is 34 of the 100 rounds. In the others the next start
    // has to displace a session that is still running, at whatever point it has reached.
    if (i % 3 == 0) manager->stop("1");
  }
  start(server.ws_url());
  ASSERT_TRUE(FakeSyncServer::wait_until([&] { return server.live_connections() == 1; }));
  // Stays at one: every displaced session has ended.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(server.live_connections(), 1);
  // The request below must be answered without a new connection, which shows that the surviving
  // connection is the one the manager sends through and not a leftover of a displaced session.
  int before = server.connections_accepted();
  manager->send("1", protocol::GetFile{"req-after-storm", "x"});
  ASSERT_TRUE(events->wait_for_count("sync://error", 1));
  EXPECT_EQ(field(events->named("sync://error").back(), "request_id"), "req-after-storm");
  EXPECT_EQ(server.connections_accepted(), before);
  manager->stop("1");
  ASSERT_TRUE(FakeSyncServer::wait_until([&] { return server.live_connections() == 0; }));
}

} // namespace
} // namespace korvel::testing
