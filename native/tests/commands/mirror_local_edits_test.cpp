// The page's saves and deletes through korvel-headless on real folders, a real state
// database and, for the road of a save, the fake sync server.
#include "core/base64.hpp"
#include "mirror_fixture.hpp"
#include "support/fake_sync_server.hpp"

#include <sys/stat.h>

namespace {
using namespace korvel::test;
using korvel::Sha256;
using korvel::store::Store;
using korvel::testing::FakeSyncServer;

// ---- push_local_edit / delete_local_file ----------------------------------------------

TEST_F(Mirror, PushRefusalsTable) {
  struct Case {
    std::string path, content, encoding, error;
  } cases[] = {
      {"a.gd", "x", "Base64", "encoding must be utf-8 or base64"},
      {"addons/x.gd", "x", "utf-8", "addons/x.gd is engine-owned (sync-readonly)"},
      {"a.gd", "eA", "base64", "invalid base64: Invalid input length."},
      {"../a.gd", "x", "utf-8", "traversal rejected"},
      {"deep/er/big.bin", korvel::base64::encode(std::string(8388609, 'z')), "base64", "file_too_large"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(err("push_local_edit", args({{"requestId", "r"},
                                           {"path", bj::value(c.path)},
                                           {"content", bj::value(c.content)},
                                           {"encoding", bj::value(c.encoding)}})),
              c.error)
        << c.path;
  EXPECT_TRUE(std::filesystem::is_directory(file("deep/er"))) << "folders come before the size check";
  EXPECT_EQ(err("push_local_edit",
                {{"gameId", "9"}, {"requestId", "r"}, {"path", "addons/x.gd"}, {"content", ""}, {"encoding", "utf-8"}}),
            "addons/x.gd is engine-owned (sync-readonly)");
}

// No session: the save is on disk at once and its put_file waits in the outbox, to be
// sent by the game's next session, whose server acknowledges it.
TEST_F(Mirror, SaveWithoutSessionIsReplayedByTheNextSession) {
  const std::string big = std::string(8388608, '\x01');
  ok("push_local_edit",
     args({{"requestId", "req-1-1"}, {"path", "scripts/main.gd"}, {"content", "print(1)\n"}, {"encoding", "utf-8"}}));
  ok("push_local_edit", args({{"requestId", "req-1-2"},
                              {"path", "big.bin"},
                              {"content", bj::value(korvel::base64::encode(big))},
                              {"encoding", "base64"}}));
  ok("delete_local_file",
     args({{"requestId", "req-1-3"}, {"path", "never_there.gd"}, {"expectedHash", bj::value(H("x"))}}));
  EXPECT_EQ(read("scripts/main.gd"), "print(1)\n");
  EXPECT_EQ(read("big.bin"), big);
  with_store([&](Store& s) {
    auto rows = s.drain_outbox("1", 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].op, "put");
    EXPECT_EQ(rows[0].content_blob, "print(1)\n");
    EXPECT_EQ(rows[1].encoding, "base64");
    EXPECT_EQ(rows[1].content_blob, big);
    EXPECT_EQ(rows[2].op, "delete");
    EXPECT_EQ(rows[2].expected_hash, H("x"));
  });

  korvel::testing::FakeSyncServer server;
  ok("start_sync", args({{"wsUrl", bj::value(server.ws_url())}, {"engineKind", "godot"}}));
  // Every row is answered: the saves with an ack, the delete with a conflict (the cloud
  // never had that file). A row is cleared before its answer becomes an event.
  for (int i = 0; i < 2; ++i) {
    Event ack = p().wait_event("sync://ack");
    EXPECT_EQ(std::string(ack.payload.at("payload").at("request_id").as_string()).rfind("outbox-", 0), 0u);
  }
  Event conflict = p().wait_event("sync://conflict");
  EXPECT_EQ(conflict.payload.at("payload").at("path"), bj::value("never_there.gd"));
  ASSERT_TRUE(server.cloud_file("scripts/main.gd").has_value());
  EXPECT_EQ(server.cloud_file("scripts/main.gd")->content, "print(1)\n");
  ASSERT_TRUE(server.cloud_file("big.bin").has_value());
  EXPECT_EQ(server.cloud_file("big.bin")->content, big);
  with_store([&](Store& s) {
    EXPECT_TRUE(s.drain_outbox("1", 10).empty());
    EXPECT_EQ(s.synced_hash("1", "scripts/main.gd"), H("print(1)\n"));
    EXPECT_EQ(s.synced_hash("1", "big.bin"), H(big));
  });

  // A later session sends nothing again: frames of one connection keep their order, so
  // whatever it replayed would come before this live save's put_file.
  ok("start_sync", args({{"wsUrl", bj::value(server.ws_url())}, {"engineKind", "godot"}}));
  p().wait_event("sync://snapshot_complete");
  ok("push_local_edit", args({{"requestId", "marker"}, {"path", "m.gd"}, {"content", "m"}, {"encoding", "utf-8"}}));
  EXPECT_EQ(p().wait_event("sync://ack").payload.at("payload").at("request_id"), bj::value("marker"));
  std::vector<std::string> changes;
  for (const auto& f : server.frames()) {
    if (f.connection != 2 || f.kind != korvel::testing::RecordedFrame::Text) continue;
    bj::value m = bj::parse(f.payload);
    if (m.at("type") == "put_file" || m.at("type") == "delete_file")
      changes.emplace_back(m.at("request_id").as_string());
  }
  EXPECT_EQ(changes, std::vector<std::string>{"marker"});
  restart(); // the run ends (and its connection closes) before the server goes
}

// The full road of a save with a running session: file written, put_file on the wire
// with the page's request id, ack back as an event, manifest updated.
TEST_F(Mirror, SaveRoadWithASession) {
  korvel::testing::FakeSyncServer server;
  ok("start_sync", args({{"wsUrl", bj::value(server.ws_url())}, {"engineKind", "godot"}}));
  p().wait_event("sync://snapshot_complete");
  ok("push_local_edit", args({{"requestId", "req-7-1"},
                              {"path", "scenes/main.tscn"},
                              {"content", "[gd_scene]\n"},
                              {"encoding", "utf-8"},
                              {"expectedHash", nullptr}}));
  EXPECT_EQ(read("scenes/main.tscn"), "[gd_scene]\n");
  Event ack = p().wait_event("sync://ack");
  EXPECT_EQ(ack.payload.at("payload").at("request_id"), bj::value("req-7-1"));
  bool on_wire = false;
  for (const auto& t : server.text_frames()) {
    bj::value f = bj::parse(t);
    if (f.at("type") == "put_file") {
      on_wire = true;
      EXPECT_EQ(f.at("request_id"), bj::value("req-7-1"));
      EXPECT_EQ(f.at("path"), bj::value("scenes/main.tscn"));
      EXPECT_EQ(f.at("content"), bj::value("[gd_scene]\n"));
      EXPECT_EQ(f.at("encoding"), bj::value("utf-8"));
    }
  }
  EXPECT_TRUE(on_wire);
  ASSERT_TRUE(server.cloud_file("scenes/main.tscn").has_value());
  EXPECT_EQ(server.cloud_file("scenes/main.tscn")->content, "[gd_scene]\n");

  // A binary save goes out as the Base64 text it came as, and lands whole.
  const std::string png("\x89PNG\r\n\x1a\n\0\xff", 10);
  const std::string png64 = korvel::base64::encode(png);
  ok("push_local_edit",
     args({{"requestId", "req-7-2"}, {"path", "icon.png"}, {"content", bj::value(png64)}, {"encoding", "base64"}}));
  EXPECT_EQ(read("icon.png"), png);
  EXPECT_EQ(p().wait_event("sync://ack").payload.at("payload").at("request_id"), bj::value("req-7-2"));
  bool binary_on_wire = false;
  for (const auto& t : server.text_frames()) {
    bj::value f = bj::parse(t);
    if (f.at("type") == "put_file" && f.at("request_id") == "req-7-2") {
      binary_on_wire = true;
      EXPECT_EQ(f.at("content"), bj::value(png64));
      EXPECT_EQ(f.at("encoding"), bj::value("base64"));
    }
  }
  EXPECT_TRUE(binary_on_wire);
  ASSERT_TRUE(server.cloud_file("icon.png").has_value());
  EXPECT_EQ(server.cloud_file("icon.png")->content, png);

  // Sent live, so nothing waits in the outbox; both saves are in the manifest.
  with_store([&](Store& s) {
    EXPECT_EQ(s.synced_hash("1", "scenes/main.tscn"), H("[gd_scene]\n"));
    EXPECT_EQ(s.synced_hash("1", "icon.png"), H(png));
    EXPECT_TRUE(s.drain_outbox("1", 10).empty());
  });
}

} // namespace
