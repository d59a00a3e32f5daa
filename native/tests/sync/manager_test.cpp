/*
 * Exercises the sync manager with and without a running session, then the same operations through
 * the command dispatcher. The early tests call the manager, the session channel and the message
 * dispatch directly and check the store, the emitted events and the shared session data. The later
 * ones send named commands with JSON arguments and check the answer text, the log, the watcher and
 * the session together. The server, store, manager, events and logs come from the fixture, and
 * most tests stop a session they started.
 */
#include "sync_fixture.hpp"

#include "core/error.hpp"
#include "main/command_table.hpp"
#include "sync/dispatch.hpp"
#include "watcher/watcher_manager.hpp"

#include <boost/json.hpp>

#include <future>

namespace korvel::testing {
namespace {
namespace bj = boost::json;
using protocol::DeleteFile;
using protocol::Encoding;
using protocol::GetFile;
using protocol::PutFile;

// Returns the message of a thrown Error so that a refusal can be compared as text. Other exception
// types pass through and fail the test.
std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Error& e) { return e.what(); }
  return "<no error>";
}

using SyncManagerTest = SyncFixture;

// Without a session, direct sends are refused by name, while send_or_queue keeps file changes in
// the outbox for later. Reads and subscriptions are dropped there, as the row count further down
// shows.
TEST_F(SyncManagerTest, WithoutASessionMessagesGoToTheOutboxOrAreRefused) {
  EXPECT_EQ(error_of([&] { manager->send("7", GetFile{"r", "p"}); }), "No active sync session for 7");
  EXPECT_EQ(error_of([&] { manager->update_url("7", "ws://x"); }), "No active sync session for 7");
  EXPECT_EQ(error_of([&] {
              manager->send("7", GetFile{"r", "p"});
            }),
            "No active sync session for 7")
      << "a refusal leaves the map usable";
  // With no session to tell the engine, the rule set falls back to Union, and the shared data is
  // null instead of an error.
  EXPECT_EQ(manager->rule_set("7"), mirror::RuleSet::Union);
  EXPECT_EQ(manager->session_shared("7"), nullptr);
  // Stopping a game that has no session must do nothing, and repeating it must not throw.
  manager->stop("7");
  manager->stop("7");

  // "AAE=" decodes to the two bytes 00 01. The outbox row must hold these decoded bytes, not the
  // base64 text.
  manager->send_or_queue("7", PutFile{"r1", "i.png", "AAE=", Encoding::Base64, std::nullopt});
  manager->send_or_queue("7", PutFile{"r2", "a.gd", "text \xC3\xA9", Encoding::Utf8, std::string(64, 'b')});
  manager->send_or_queue("7", DeleteFile{"r3", "old.gd", std::string(64, 'c')});
  manager->send_or_queue("7", GetFile{"r4", "x"});
  manager->send_or_queue("7", protocol::Subscribe{});
  // "AA=" has three characters where base64 needs groups of four. rfind with position 0 is a
  // prefix test: it gives 0 only if the message starts with this text.
  EXPECT_EQ(error_of([&] {
              manager->send_or_queue("7", PutFile{"r5", "b", "AA=", Encoding::Base64, std::nullopt});
            }).rfind("bad base64 in outbox: ", 0),
            0u);

  auto rows = store->drain_outbox("7", 10);
  // Six messages were offered, but the put with bad base64, the get and the subscribe leave no
  // row, so three remain in the order they were queued.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].op, "put");
  EXPECT_EQ(rows[0].encoding, "base64");
  // The length is given explicitly because the text starts with a NUL; built from the pointer
  // alone it would be empty.
  EXPECT_EQ(rows[0].content_blob, std::string("\x00\x01", 2));
  EXPECT_EQ(rows[0].expected_hash, std::nullopt);
  EXPECT_EQ(rows[1].encoding, "utf-8");
  EXPECT_EQ(rows[1].content_blob, "text \xC3\xA9");
  EXPECT_EQ(rows[1].expected_hash, std::string(64, 'b'));
  // A deletion has neither encoding nor content, but keeps its expected hash.
  EXPECT_EQ(rows[2].op, "delete");
  EXPECT_EQ(rows[2].encoding, std::nullopt);
  EXPECT_EQ(rows[2].content_blob, std::nullopt);
  EXPECT_EQ(rows[2].expected_hash, std::string(64, 'c'));
}

TEST_F(SyncManagerTest, RunningSessionTellsItsEngineAndSharedData) {
  // Refusing the upgrade keeps the session from ever connecting, which shows that the rule set and
  // shared data exist from the start and do not depend on a connection.
  server.set_upgrade_gate([](int, const HttpRequest&) { return 500; });
  start(server.ws_url(), "1", mirror::EngineKind::Web);
  EXPECT_EQ(manager->rule_set("1"), mirror::RuleSet::Web);
  auto shared = manager->session_shared("1");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->game_id, "1");
  EXPECT_EQ(shared->engine_game_name, "Test Game");
  EXPECT_EQ(shared->local_root, tmp.path());
  // The shared pointer taken earlier must see the new address, so the update changes the existing
  // object instead of replacing it.
  manager->update_url("1", "ws://127.0.0.1:9/new");
  EXPECT_EQ(shared->url(), "ws://127.0.0.1:9/new");

  // A new start makes new shared data; the old one keeps what it had.
  start(server.ws_url("t2"), "1", mirror::EngineKind::Godot);
  EXPECT_EQ(manager->rule_set("1"), mirror::RuleSet::Godot);
  EXPECT_NE(manager->session_shared("1"), shared);
  EXPECT_EQ(shared->url(), "ws://127.0.0.1:9/new");
  manager->stop("1");
  EXPECT_EQ(manager->session_shared("1"), nullptr);
}

// Checks the channel alone, without a manager: queue order, the hand-back of unsent messages at
// close, and what the receiver learns when the senders go away.
TEST(SessionChannel, SendersAndTheReceiverSeeEachOthersEnd) {
  auto channel = std::make_shared<sync::SessionChannel>();
  int wakes = 0;
  channel->set_waker([&] { ++wakes; });
  {
    sync::QueueSender tx(channel);
    sync::StopSender stop(channel);
    EXPECT_TRUE(tx.send(GetFile{"r1", "p"}));
    EXPECT_FALSE(channel->stop_requested());
    EXPECT_FALSE(channel->queue_closed());
    // One message was sent, so the first pop yields it and the second finds the queue empty.
    ASSERT_TRUE(channel->try_pop());
    EXPECT_FALSE(channel->try_pop());
    // The receiver ends: what is still queued is handed back, later sends fail.
    EXPECT_TRUE(tx.send(DeleteFile{"r2", "q", std::nullopt}));
    // Closing returns the one message still queued, so that it need not be lost, and from then on
    // send answers false.
    auto rest = channel->close_receiver();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_FALSE(tx.send(GetFile{"r3", "p"}));
  } // both senders dropped: an unsent stop counts as a stop, the queue closes
  EXPECT_TRUE(channel->stop_requested());
  EXPECT_TRUE(channel->queue_closed());
  // A lower bound is used because the exact number of wake-ups is not part of the contract.
  EXPECT_GE(wakes, 2);
}

// Feeds server messages straight into the dispatch function, with no connection, and checks first
// the store and then the exact events in order.
TEST_F(SyncManagerTest, DispatchUpdatesTheStoreBeforeEmittingAndIgnoresItsFailures) {
  link();
  auto shared =
      std::make_shared<sync::SessionShared>("1", "Test Game", tmp.path(), nullptr, "ws://x", mirror::EngineKind::Godot);
  // A hash is stored beforehand so that the acknowledgement without a new hash has something to
  // clear.
  store->set_synced_hash("1", "a.gd", std::string(64, 'a'));
  sync::dispatch_server_message(*app, shared, protocol::Ack{"r", "a.gd", std::nullopt}, store);
  EXPECT_EQ(store->synced_hash("1", "a.gd"), std::nullopt);
  sync::dispatch_server_message(*app, shared, protocol::Ack{"r", "b.gd", std::string(64, 'b')}, store);
  EXPECT_EQ(store->synced_hash("1", "b.gd"), std::string(64, 'b'));
  sync::dispatch_server_message(*app, shared, protocol::SnapshotComplete{}, store);
  EXPECT_TRUE(store->get_link("1")->last_synced_at);

  // A game without a link: nothing to update, the event still goes out.
  auto other =
      std::make_shared<sync::SessionShared>("9", "G", tmp.path(), nullptr, "ws://x", mirror::EngineKind::Godot);
  sync::dispatch_server_message(*app, other, protocol::SnapshotComplete{}, store);
  sync::dispatch_server_message(*app, other, protocol::Unknown{}, store);
  sync::dispatch_server_message(*app, other, protocol::ErrorMessage{std::nullopt, "c", "m"}, store);

  auto all = events->all();
  // Six messages were dispatched, but the unknown one emits nothing. That leaves two
  // acknowledgements, two completed snapshots and the error.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].name, "sync://ack");
  // An absent new_hash is written as null, whereas the error's absent request id is left out of
  // its payload altogether.
  EXPECT_EQ(all[0].payload, R"({"game_id":"1","payload":{"request_id":"r","path":"a.gd","new_hash":null}})");
  EXPECT_EQ(all[3].payload, R"({"game_id":"9","payload":{}})");
  EXPECT_EQ(all[4].name, "sync://error");
  EXPECT_EQ(all[4].payload, R"({"game_id":"9","payload":{"code":"c","message":"m"}})");
}

// ---- the four commands, through the dispatcher -------------------------------------

class SessionCommands : public SyncFixture {
protected:
  // The commands find the store, manager and watchers through the application state, so these are
  // the same objects the tests inspect.
  SessionCommands() {
    app->state().manage(store);
    app->state().manage(manager);
    app->state().manage(watchers);
    main::register_all_commands(dispatcher);
  }

  // Dispatches a command and blocks until its answer arrives. The callback refers to the local
  // promise, so this function must not return before the answer is set; a command that never
  // answers would hang the test.
  main::CommandAnswer call(const std::string& name, bj::object args) {
    std::promise<main::CommandAnswer> answer;
    auto fut = answer.get_future();
    main::CommandCall c{name, bj::value(std::move(args)),
                        [&](main::CommandAnswer a) { answer.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatcher.dispatch(*app, std::move(c)));
    return fut.get();
  }

  std::shared_ptr<watcher::WatcherManager> watchers = std::make_shared<watcher::WatcherManager>();
  main::Dispatcher dispatcher;
};

// Follows one game through a refused start, a working start, a second refusal and two stops,
// checking that the session and the watcher agree.
TEST_F(SessionCommands, StartSyncNeedsALinkAndStartsSessionAndWatcher) {
  auto a = call("start_sync", {{"gameId", "1"}, {"wsUrl", server.ws_url()}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "Game 1 is not linked to a local folder");
  EXPECT_EQ(logs.matching("warning [start_sync] Game 1 is not linked to a local folder").size(), 1u);
  EXPECT_EQ(manager->session_shared("1"), nullptr);

  link();
  // The engine word is given in capitals to show that its case does not matter.
  a = call("start_sync", {{"gameId", "1"}, {"wsUrl", server.ws_url()}, {"engineKind", "WEB"}});
  EXPECT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, "null");
  EXPECT_EQ(manager->rule_set("1"), mirror::RuleSet::Web);
  EXPECT_TRUE(watchers->is_watching("1"));
  // Session and watcher must share one table of known hashes, so the comparison is of the pointers
  // and not of their contents.
  EXPECT_EQ(manager->session_shared("1")->known, watchers->known_hashes());
  ASSERT_TRUE(events->wait_for_count("sync://snapshot_complete", 1));
  EXPECT_EQ(logs.matching("info [start_sync] game=1 engine=Web").size(), 1u);
  EXPECT_EQ(logs.matching("[start_sync] starting sync session for game=1 engine_name=Test Game local_path=" + tmp.str())
                .size(),
            1u);

  // Unlinked now: a failed start keeps the running session.
  store->delete_link("1");
  // The link is looked up before the old session is touched; otherwise a refused restart would
  // leave the game without any session.
  a = call("start_sync", {{"gameId", "1"}, {"wsUrl", server.ws_url()}});
  EXPECT_FALSE(a.ok);
  EXPECT_NE(manager->session_shared("1"), nullptr);

  // Stopping twice gives the same "null" answer, so a caller need not know whether a session is
  // running.
  EXPECT_EQ(call("stop_sync", {{"gameId", "1"}}).text, "null");
  EXPECT_EQ(call("stop_sync", {{"gameId", "1"}}).text, "null");
  EXPECT_FALSE(watchers->is_watching("1"));
  EXPECT_EQ(manager->session_shared("1"), nullptr);
}

TEST_F(SessionCommands, EngineKindWords) {
  link();
  struct Case {
    bj::value kind;
    mirror::RuleSet expected;
  };
  // Only "web", in either case, selects the Web rules. A longer word such as "webgl", an empty
  // string and null fall back to Godot without an error.
  const Case cases[] = {{"web", mirror::RuleSet::Web},     {"Web", mirror::RuleSet::Web},
                        {"godot", mirror::RuleSet::Godot}, {"webgl", mirror::RuleSet::Godot},
                        {"", mirror::RuleSet::Godot},      {nullptr, mirror::RuleSet::Godot}};
  server.set_upgrade_gate([](int, const HttpRequest&) { return 500; });
  for (const auto& c : cases) {
    SCOPED_TRACE(bj::serialize(c.kind));
    auto a = call("start_sync", {{"gameId", "1"}, {"wsUrl", server.ws_url()}, {"engineKind", c.kind}});
    EXPECT_TRUE(a.ok) << a.text;
    EXPECT_EQ(manager->rule_set("1"), c.expected);
  }
  call("stop_sync", {{"gameId", "1"}});
}

// The link points to a folder that does not exist. The command reports the failure, yet the
// session stays and connects, so a caller cannot take a failed answer to mean that nothing was
// started.
TEST_F(SessionCommands, MissingFolderAnswersTheWatcherErrorButTheSessionRuns) {
  store->upsert_link("1", "Test Game", tmp.path() / "missing");
  auto a = call("start_sync", {{"gameId", "1"}, {"wsUrl", server.ws_url()}});
  EXPECT_FALSE(a.ok);
  EXPECT_FALSE(a.text.empty());
  EXPECT_NE(manager->session_shared("1"), nullptr);
  EXPECT_TRUE(events->wait_for_count("sync://connected", 1));
  call("stop_sync", {{"gameId", "1"}});
}

TEST_F(SessionCommands, UpdateUrlAndRequestFile) {
  auto a = call("update_sync_url", {{"gameId", "1"}, {"wsUrl", "ws://x"}});
  EXPECT_EQ(a.text, "No active sync session for 1");
  a = call("request_file", {{"gameId", "1"}, {"requestId", "req-1"}, {"path", "a.gd"}});
  EXPECT_EQ(a.text, "No active sync session for 1");
  // Unlike a file change, a request without a session is refused outright and must not be queued
  // for later.
  EXPECT_TRUE(store->drain_outbox("1", 10).empty());

  link();
  server.put_cloud_file("a.gd", "hello");
  ASSERT_TRUE(call("start_sync", {{"gameId", "1"}, {"wsUrl", server.ws_url()}}).ok);
  a = call("update_sync_url", {{"gameId", "1"}, {"wsUrl", server.ws_url("next")}});
  EXPECT_TRUE(a.ok);
  a = call("request_file", {{"gameId", "1"}, {"requestId", "req-2"}, {"path", "a.gd"}});
  EXPECT_TRUE(a.ok);
  // Only the second request reached a session, so the content that arrives must carry "req-2".
  ASSERT_TRUE(events->wait_for_count("sync://file_content", 1));
  EXPECT_NE(events->named("sync://file_content")[0].payload.find(R"("request_id":"req-2")"), std::string::npos);
  call("stop_sync", {{"gameId", "1"}});
}

} // namespace
} // namespace korvel::testing
