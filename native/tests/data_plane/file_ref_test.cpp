// Downloads by reference and raw uploads through a running session against the fake
// sync server, whose data plane shares its port with the WebSocket.
#include "core/error.hpp"
#include "main/command_table.hpp"
#include "support/fake_data_plane.hpp"
#include "sync/sync_fixture.hpp"
#include "watcher/known_hashes.hpp"

#include <boost/json.hpp>

#include <future>
#include <set>

namespace korvel::testing {
namespace {
namespace bj = boost::json;
namespace asio = boost::asio;
namespace fs = std::filesystem;
using korvel::test::Fault;

// A recorded payload is an envelope whose own "payload" key holds the fields the tests compare;
// at() throws when that key is missing.
bj::object inner(const RecordedEvent& e) { return bj::parse(e.payload).as_object().at("payload").as_object(); }

// Joins the fake data plane to the sync server of the base fixture. The one cloud file is 5003
// bytes against an inline limit of 1000, which is what makes the server answer a request for it
// with a reference instead of the content.
class DataPlaneSession : public SyncFixture {
protected:
  DataPlaneSession() {
    server.set_data_plane(&plane);
    server.set_inline_limit(1000);
    big = std::string(5000, 'b') + "end";
    server.put_cloud_file("art/big.bin", big, true);
    plane.serve_bytes("/files/art/big.bin", big);
  }
  // The server was given the address of plane, and plane is destroyed before the base fixture's
  // members are. Clearing the pointer here keeps the server from using a data plane that is gone.
  ~DataPlaneSession() override { server.set_data_plane(nullptr); }

  void start_session(std::string token = "secret-tok") {
    link();
    manager->start(*app, "1", "Test Game", tmp.path(), server.ws_url(token), mirror::EngineKind::Godot, known);
    // Waiting for the connected event keeps a test from sending requests before the session is up.
    ASSERT_TRUE(events->wait_for_count("sync://connected", 1));
  }
  // Asks for a file; the server announces it by reference. Answers the event payload.
  bj::object request(const std::string& path, size_t nth = 1) {
    // nth starts at 1 and counts the file_mirrored events of the whole test, failed downloads
    // included. A second request must pass 2, or it would be answered with the payload of the
    // first.
    manager->send("1", protocol::GetFile{"req-" + std::to_string(nth), path});
    EXPECT_TRUE(events->wait_for_count("sync://file_mirrored", nth));
    return inner(events->named("sync://file_mirrored").at(nth - 1));
  }
  fs::path local(const std::string& rel) const { return tmp.path() / rel; }

  test::FakeDataPlane plane;
  // Shared with the manager in start_session, so a test can look up here what the session
  // recorded.
  std::shared_ptr<watcher::KnownHashes> known = std::make_shared<watcher::KnownHashes>();
  std::string big;
};

TEST_F(DataPlaneSession, AnnouncedFileIsStreamedVerifiedAndRecorded) {
  start_session();
  auto ev = request("art/big.bin");
  const std::string hash = FakeSyncServer::hash_of(big);
  // Comparing the serialized text fixes the order of the fields as well as their values; 5003 is
  // 5000 filler bytes plus "end".
  EXPECT_EQ(json::to_text(ev), R"({"request_id":"req-1","path":"art/big.bin","content_hash":")" + hash +
                                   R"(","size":5003,"ok":true,"error":null})");
  EXPECT_EQ(tmp.read("art/big.bin"), big);
  // A finished download is recorded twice, in the store and in the known hashes, and both must
  // hold the hash of the new content.
  EXPECT_EQ(store->synced_hash("1", "art/big.bin"), hash);
  EXPECT_TRUE(known->matches("1", "art/big.bin", hash));
  auto reqs = plane.requests();
  ASSERT_EQ(reqs.size(), 1u);
  // rfind with position 0 can match at the very start alone, so this is a prefix test; the version
  // value after "v=" is left open.
  EXPECT_EQ(reqs[0].target.rfind("/files/art/big.bin?v=", 0), 0u);
  EXPECT_NE(reqs[0].target.find("&token=secret-tok"), std::string::npos);

  // The same announcement again: the file already holds it, nothing is fetched.
  auto again = request("art/big.bin", 2);
  EXPECT_TRUE(again.at("ok").as_bool());
  EXPECT_EQ(plane.request_count(), 1u);
}

TEST_F(DataPlaneSession, UnsyncedLocalEditsAreKeptBeforeTheDownload) {
  tmp.write("art/big.bin", "my local edit");
  store->upsert_link("1", "Test Game", tmp.path());
  // The recorded hash does not belong to "my local edit", which marks the file as changed since
  // the last sync. It is stored before the session starts, so the first request already meets it.
  store->set_synced_hash("1", "art/big.bin", std::string(64, 'c'));
  start_session();
  auto ev = request("art/big.bin");
  EXPECT_TRUE(ev.at("ok").as_bool());
  ASSERT_EQ(events->count("sync://kept_local_copy"), 1u);
  auto kept = inner(events->named("sync://kept_local_copy")[0]);
  EXPECT_EQ(kept.at("path"), "art/big.bin");
  // The event names the copy by a path relative to the mirror folder, so it can be read back
  // through tmp.
  EXPECT_EQ(tmp.read(std::string(kept.at("copy_path").as_string())), "my local edit");
  EXPECT_EQ(tmp.read("art/big.bin"), big);
}

TEST_F(DataPlaneSession, FailedDownloadsReportAndLeaveTheMirrorAlone) {
  tmp.write("art/big.bin", "old");
  start_session();
  // Here the recorded hash does match the file on disk, so the download starts from a synced file
  // and what is tested is the failure itself.
  store->set_synced_hash("1", "art/big.bin", FakeSyncServer::hash_of("old"));
  plane.inject("/files/", {Fault::WrongBody});
  auto ev = request("art/big.bin");
  EXPECT_FALSE(ev.at("ok").as_bool());
  const std::string error(ev.at("error").as_string());
  EXPECT_EQ(error.rfind("hash mismatch: expected ", 0), 0u) << error;
  EXPECT_EQ(tmp.read("art/big.bin"), "old");
  // The recorded hash must stay with the old content: if it moved on without the file, the
  // untouched file would look like a local edit.
  EXPECT_EQ(store->synced_hash("1", "art/big.bin"), FakeSyncServer::hash_of("old"));

  plane.inject("/files/", {Fault::Status, 404, "missing", "text/plain"});
  auto ev2 = request("art/big.bin", 2);
  EXPECT_EQ(ev2.at("error"), "HTTP 404 Not Found");
  EXPECT_EQ(logs.matching("[sync] file_ref download FAILED path=art/big.bin game=1: HTTP 404 Not Found").size(), 1u);
  // The token travels in the query of the download address, so a log line that quoted the address
  // would show it.
  EXPECT_TRUE(logs.matching("secret-tok").empty());
}

// A reference the session must not follow: to a protected path, or to another host.
TEST_F(DataPlaneSession, RefusedReferencesFetchNothing) {
  struct Case {
    const char* path;
    const char* url;
    const char* error;
  };
  // Each row is wrong in one respect: the first and last have a usable url and a bad path, the
  // three between a plain path and a bad url. A null error means that the wording is not fixed,
  // though the refusal still is.
  const Case cases[] = {
      {".git/config", "/files/x?v=1", ".git/config is a protected path"},
      {"a.bin", "@evil.example/steal?v=1", "file reference url must be a path on the sync server"},
      {"a.bin", "//evil.example/steal?v=1", "file reference url must be a path on the sync server"},
      {"a.bin", "https://evil.example/steal", "file reference url must be a path on the sync server"},
      {"../a.bin", "/files/x?v=1", nullptr},
  };
  std::vector<std::string> frames;
  for (const auto& c : cases)
    frames.push_back(json::to_text(bj::object{{"type", "file_ref"},
                                              {"request_id", "r"},
                                              {"path", c.path},
                                              {"size", 3},
                                              {"content_hash", std::string(64, 'a')},
                                              {"url", c.url}}));
  server.set_script([frames](FakeConnection& conn) -> asio::awaitable<void> {
    // The frames go out after the client's first text frame has been read, not as soon as the
    // socket opens.
    co_await conn.read_text();
    for (const auto& f : frames) co_await conn.send_text(f);
    co_await conn.ignore_for(std::chrono::milliseconds(5000));
  });
  start_session();
  // A refused reference is still reported, so five frames must give five events.
  ASSERT_TRUE(events->wait_for_count("sync://file_mirrored", std::size(cases)));
  // Downloads run as tasks of their own, so their events come in any order.
  std::multiset<std::string> errors;
  for (const auto& e : events->named("sync://file_mirrored")) {
    auto ev = inner(e);
    EXPECT_FALSE(ev.at("ok").as_bool());
    errors.insert(std::string(ev.at("error").as_string()));
  }
  for (const auto& c : cases) {
    if (!c.error) continue;
    auto it = errors.find(c.error);
    ASSERT_NE(it, errors.end()) << c.url;
    // Three rows share one message, so each must use up an event of its own. Erasing by iterator
    // removes a single copy; erasing by value would remove all three at once and fail the next
    // row.
    errors.erase(it);
  }
  EXPECT_EQ(plane.request_count(), 0u);
}

// push_local_file_raw through the dispatcher, as the page calls it.
class RawUploadCommand : public DataPlaneSession {
protected:
  // The store and manager are put into the app's state, where the registered commands can reach
  // them, before a test dispatches a call.
  RawUploadCommand() {
    app->state().manage(store);
    app->state().manage(manager);
    main::register_all_commands(dispatcher);
  }
  // Blocks until the command has answered and folds the outcome into one string, "ok " or "error "
  // and the text. The callback refers to the local promise, which stays alive because the function
  // does not return before the answer is in.
  std::string call(bj::object args) {
    std::promise<main::CommandAnswer> answer;
    main::CommandCall c{"push_local_file_raw", bj::value(std::move(args)),
                        [&](main::CommandAnswer a) { answer.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatcher.dispatch(*app, std::move(c)));
    auto a = answer.get_future().get();
    return (a.ok ? "ok " : "error ") + a.text;
  }
  main::Dispatcher dispatcher;
};

TEST_F(RawUploadCommand, UploadsRecordsAndAnswersTheNewHash) {
  const std::string content(20000, 'r');
  tmp.write("assets/huge.bin", content);
  start_session();
  const std::string hash = FakeSyncServer::hash_of(content);
  // The answer is JSON text, hence the quotes around the hash. A null expectedHash is accepted and
  // adds no expected_hash to the address checked below.
  EXPECT_EQ(call({{"gameId", "1"}, {"path", "assets/huge.bin"}, {"expectedHash", nullptr}}), "ok \"" + hash + "\"");
  EXPECT_EQ(plane.uploaded("assets/huge.bin"), content);
  EXPECT_EQ(store->synced_hash("1", "assets/huge.bin"), hash);
  EXPECT_TRUE(known->matches("1", "assets/huge.bin", hash));
  const auto target = plane.requests().back().target;
  // The address carries the name the game was linked under, percent-encoded, and not the id "1"
  // that the page passes.
  EXPECT_EQ(target, "/sync/Test%20Game/raw?path=assets%2Fhuge.bin&token=secret-tok");
  EXPECT_EQ(logs.matching("[sync] raw upload ok path=assets/huge.bin hash=" + hash.substr(0, 12) + " game=1").size(),
            1u);
}

TEST_F(RawUploadCommand, RefusalsComeInTheirOrder) {
  tmp.write("assets/huge.bin", "x");
  // Rule refusals come before the session lookup.
  EXPECT_EQ(call({{"gameId", "1"}, {"path", "addons/plugin.gd"}}),
            "error write_blocked: addons/plugin.gd is engine-owned (sync-readonly)");
  EXPECT_EQ(call({{"gameId", "1"}, {"path", "export_presets.cfg"}}),
            "error write_blocked: export_presets.cfg is a protected path");
  // The path is allowed and the file exists, so the missing session is the one reason left to
  // refuse.
  EXPECT_EQ(call({{"gameId", "1"}, {"path", "assets/huge.bin"}}), "error No active sync session for 1");
  start_session();
  // "assets" is there, but as the folder made for huge.bin; a folder is refused like a missing
  // file.
  EXPECT_EQ(call({{"gameId", "1"}, {"path", "assets"}}), "error assets does not exist locally");
  plane.inject("/sync/", {Fault::Status, 409, "stale", "text/plain"});
  EXPECT_EQ(call({{"gameId", "1"}, {"path", "assets/huge.bin"}, {"expectedHash", std::string(64, 'e')}}),
            "error conflict: HTTP 409 Conflict: stale");
  EXPECT_NE(plane.requests().back().target.find("&expected_hash=" + std::string(64, 'e')), std::string::npos);
  // A conflict must leave nothing recorded, or the local file would pass for synced although the
  // server turned it down.
  EXPECT_EQ(store->synced_hash("1", "assets/huge.bin"), std::nullopt);
}

} // namespace
} // namespace korvel::testing
