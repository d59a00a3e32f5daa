// The test cloud's own changes and late answers, as a running session sees them: they
// share one socket with the ordinary answers and arrive whole and in order.
#include "sync_fixture.hpp"

#include <boost/json.hpp>

namespace korvel::testing {
namespace {
namespace bj = boost::json;

// Events wrap their data as {"game_id":…,"payload":{…}}, so the key is looked up one level down. A
// missing key, a null and a non-string value all give "<absent>", which makes a failed comparison
// readable.
std::string inner(const RecordedEvent& e, const char* key) {
  const bj::value whole = bj::parse(e.payload);
  const bj::value* v = whole.as_object().at("payload").as_object().if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : "<absent>";
}

// Polls the text frames the server has recorded until one contains the text, so a test can be sure
// a request has arrived before it changes the server's state.
bool server_saw(FakeSyncServer& server, const std::string& text) {
  return FakeSyncServer::wait_until([&] {
    for (const auto& f : server.text_frames())
      if (f.find(text) != std::string::npos) return true;
    return false;
  });
}

using FakeCloudPush = SyncFixture;

// Delays one answer by 300 ms, then pushes a patch and asks for a second file meanwhile, to check
// both the order of arrival and which content the delayed answer carries.
TEST_F(FakeCloudPush, PatchesAndLateAnswersInterleaveWithPromptOnes) {
  link();
  server.put_cloud_file("a.gd", "one");
  server.put_cloud_file("b.gd", "two");
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://snapshot_complete", 1));

  server.set_answer_delay("a.gd", std::chrono::milliseconds(300));
  sync::send_get_file(*manager, "1", "req-a", "a.gd");
  // Without this wait the patch could reach the server before the request, and the late answer
  // would rightly hold "three" instead of "one".
  ASSERT_TRUE(server_saw(server, "req-a"));
  server.push_patch("a.gd", "three");
  sync::send_get_file(*manager, "1", "req-b", "b.gd");
  ASSERT_TRUE(events->wait_for_count("sync://file_content", 2));

  const auto contents = events->named("sync://file_content");
  EXPECT_EQ(inner(contents[0], "request_id"), "req-b"); // the prompt answer overtakes the late one
  EXPECT_EQ(inner(contents[1], "request_id"), "req-a");
  EXPECT_EQ(inner(contents[1], "content"), "one"); // as it was when asked
  ASSERT_EQ(events->count("sync://patch"), 1u);
  const auto patch = events->named("sync://patch")[0];
  EXPECT_EQ(inner(patch, "source"), "agent");
  EXPECT_EQ(inner(patch, "content_hash"), FakeSyncServer::hash_of("three"));
  EXPECT_EQ(server.cloud_file("a.gd")->content, "three");

  // A pushed deletion must reach the session as an event and also remove the file from the
  // server's own copy.
  server.push_delete("b.gd", "user");
  ASSERT_TRUE(events->wait_for_count("sync://delete", 1));
  EXPECT_EQ(inner(events->named("sync://delete")[0], "path"), "b.gd");
  EXPECT_FALSE(server.cloud_file("b.gd"));
}

TEST_F(FakeCloudPush, AStalledDownloadEndsInAFailureOnceReleasedAndThenSucceeds) {
  link();
  const std::string big(4096, 'x');
  server.put_cloud_file("big.bin", big, true);
  // The file's 4096 bytes are far above this limit, so its content goes through a separate
  // download, which is what the stall acts on.
  server.set_inline_limit(100);
  server.stall_downloads("big.bin");
  start(server.ws_url());
  ASSERT_TRUE(events->wait_for_count("sync://snapshot_complete", 1));
  sync::send_get_file(*manager, "1", "req-1", "big.bin");
  ASSERT_TRUE(server_saw(server, "req-1"));
  // The download must be held by the stall before it is released: released earlier, the
  // whole body would be served.
  ASSERT_TRUE(FakeSyncServer::wait_until([&] { return server.stalled_download_count() == 1; }));
  // The absence of an event cannot be waited for, so the test gives a wrong early result 200 ms to
  // show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(events->count("sync://file_mirrored"), 0u);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "big.bin"));

  server.release_stalled_downloads();
  // The cut-off download must be reported with ok false and leave no partial file under its final
  // name.
  ASSERT_TRUE(events->wait_for_count("sync://file_mirrored", 1));
  EXPECT_NE(events->named("sync://file_mirrored")[0].payload.find("\"ok\":false"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "big.bin"));

  // The same path is asked for again under a new request id, showing that the failed transfer does
  // not block a later one.
  sync::send_get_file(*manager, "1", "req-2", "big.bin");
  ASSERT_TRUE(events->wait_for_count("sync://file_mirrored", 2));
  EXPECT_NE(events->named("sync://file_mirrored")[1].payload.find("\"ok\":true"), std::string::npos);
}

} // namespace
} // namespace korvel::testing
