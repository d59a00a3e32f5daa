// kill -9 of korvel-headless right after offline saves were answered: every answered
// save is in the outbox exactly once when the program starts again (the store's log is
// checkpointed in the background, so the last rows may live only in the log), and the
// next session sends each of them once.
#include "command_fixture.hpp"
#include "store/store.hpp"
#include "support/fake_sync_server.hpp"

#include <signal.h>

#include <map>

namespace {
using namespace korvel::test;
using korvel::store::Store;

struct OutboxAfterKill : CommandFixture {};

TEST_F(OutboxAfterKill, AnsweredSavesSurviveAndAreReplayedOnce) {
  link("1", "Game");
  // Large rows go well past the log size at which SQLite would checkpoint by itself.
  std::map<std::string, std::string> saves;
  for (int i = 0; i < 5; ++i)
    saves["f" + std::to_string(i) + ".txt"] =
        i % 2 ? std::string(8388608 - i, static_cast<char>('a' + i)) : "small " + std::to_string(i);
  int n = 0;
  for (const auto& [path, content] : saves)
    ok("push_local_edit", {{"gameId", "1"},
                           {"requestId", "save-" + std::to_string(n++)},
                           {"path", path},
                           {"content", content},
                           {"encoding", "utf-8"}});
  ::kill(p().pid(), SIGKILL);
  p().wait_exit();
  proc.reset();

  {
    auto store = Store::open(data_dir());
    auto rows = store->drain_outbox("1", 100);
    ASSERT_EQ(rows.size(), saves.size());
    for (const auto& row : rows) {
      ASSERT_TRUE(saves.count(row.path)) << row.path;
      EXPECT_EQ(row.content_blob, saves[row.path]) << row.path;
    }
  }

  korvel::testing::FakeSyncServer server;
  ok("start_sync", {{"gameId", "1"}, {"wsUrl", bj::value(server.ws_url())}, {"engineKind", "godot"}});
  for (size_t i = 0; i < saves.size(); ++i) p().wait_event("sync://ack");
  for (const auto& [path, content] : saves) {
    auto cloud = server.cloud_file(path);
    ASSERT_TRUE(cloud.has_value()) << path;
    EXPECT_EQ(cloud->content, content) << path;
  }
  restart(); // the run ends (and its connection closes) before the server goes
  std::map<std::string, int> sent;
  for (const auto& f : server.text_frames()) {
    bj::value m = bj::parse(f);
    if (m.at("type") == "put_file") sent[std::string(m.at("path").as_string())]++;
  }
  for (const auto& [path, content] : saves) EXPECT_EQ(sent[path], 1) << path;
  EXPECT_TRUE(Store::open(data_dir())->drain_outbox("1", 100).empty());
}

} // namespace
