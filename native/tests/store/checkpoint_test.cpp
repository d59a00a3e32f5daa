// The state store's background checkpoints of its log.
#include "store/store.hpp"

#include "support/temp_tree.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace korvel::store {
namespace {

using namespace std::chrono;

// Commits leave the log's checkpoint to a background thread: a burst of large outbox
// rows reaches the database file itself soon after the writes pause. A store in
// memory has no log and no such thread.
TEST(StoreCheckpoints, LargeRowsReachTheDatabaseFileInTheBackground) {
  test::TempTree t;
  const auto data = t.path("data").string();
  const auto db = Store::database_path(data);
  auto s = Store::open(data);
  const std::string blob(8 << 20, 'b');
  for (int i = 0; i < 3; ++i) s->enqueue_outbox("1", "put", "big.bin", "utf-8", blob, std::nullopt);
  auto waited = [](const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(milliseconds(10));
    return done();
  };
  EXPECT_TRUE(waited([&] { return s->checkpoints_run_for_testing() > 0 && fs::file_size(db) >= 3 * blob.size(); }))
      << "database file " << fs::file_size(db) << " bytes after " << s->checkpoints_run_for_testing() << " checkpoints";
  s->delete_outbox(1);
  EXPECT_EQ(s->drain_outbox("1", 10).size(), 2u);
  EXPECT_EQ(Store::open_in_memory()->checkpoints_run_for_testing(), 0);
}

// A commit that leaves a large row in the log is checkpointed at once, even while small
// writes go on without the pause that small commits wait for.
TEST(StoreCheckpoints, ALargeRowIsCheckpointedWithoutWaitingForAPause) {
  test::TempTree t;
  auto s = Store::open(t.path("data").string());
  const std::string blob(8 << 20, 'b');
  constexpr int kRows = 3;
  for (int i = 0; i < kRows; ++i) {
    const int before = s->checkpoints_run_for_testing();
    s->enqueue_outbox("1", "put", "big.bin", "utf-8", blob, std::nullopt);
    int small = 0;
    for (; small < 500 && s->checkpoints_run_for_testing() == before; ++small) {
      s->set_setting("tick", std::to_string(small));
      std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_GT(s->checkpoints_run_for_testing(), before)
        << "row " << i << ": no checkpoint after " << small << " small writes";
  }
  const auto rows = s->drain_outbox("1", 10);
  ASSERT_EQ(rows.size(), std::size_t(kRows));
  EXPECT_EQ(rows.back().content_blob, blob);
}

// After a round that copied the whole log with nothing written meanwhile, the next write
// starts the log over: a second large row a little larger than the first is new work
// and is checkpointed at once too, not counted against the first round's pages.
TEST(StoreCheckpoints, ALargeRowAfterAQuietRoundIsCheckpointedAtOnceToo) {
  test::TempTree t;
  auto s = Store::open(t.path("data").string());
  const std::string blob(8 << 20, 'c');
  s->enqueue_outbox("1", "put", "first.bin", "utf-8", blob, std::nullopt);
  for (int i = 0; i < 1000 && s->checkpoints_run_for_testing() == 0; ++i) std::this_thread::sleep_for(milliseconds(10));
  ASSERT_GT(s->checkpoints_run_for_testing(), 0);
  std::this_thread::sleep_for(milliseconds(200)); // the round ends with no write meanwhile
  const int before = s->checkpoints_run_for_testing();
  s->enqueue_outbox("1", "put", "second.bin", "utf-8", blob + std::string(1 << 20, 'd'), std::nullopt);
  int small = 0;
  for (; small < 500 && s->checkpoints_run_for_testing() == before; ++small) {
    s->set_setting("tick", std::to_string(small));
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_GT(s->checkpoints_run_for_testing(), before) << "no checkpoint after " << small << " small writes";
  EXPECT_EQ(s->drain_outbox("1", 10).size(), 2u);
}

} // namespace
} // namespace korvel::store
