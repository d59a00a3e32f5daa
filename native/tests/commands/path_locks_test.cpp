// The per-file lock table shared by every writer of mirror files.
#include "mirror/path_locks.hpp"
#include "core/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {
using korvel::mirror::PathLocks;
namespace asio = boost::asio;

// Many tasks of one file and of another, on several threads, each holding the lock
// across a suspension point: never two holders of one file at once, and every task
// gets its turn.
TEST(PathLocks, OneHolderPerFileAcrossTasksAndThreads) {
  PathLocks locks;
  korvel::Runtime rt(4);
  struct Counter {
    std::atomic<int> inside{0}, max_inside{0}, done{0};
  };
  Counter a, b;
  std::atomic<int> finished{0};
  std::promise<void> all_done;
  const int per_file = 200;
  auto task = [&](std::string key, Counter& c) -> asio::awaitable<void> {
    auto guard = co_await locks.lock(key);
    int now = ++c.inside;
    int prev = c.max_inside.load();
    while (now > prev && !c.max_inside.compare_exchange_weak(prev, now)) {}
    // Give other tasks of the same file every chance to slip in.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    --c.inside;
    guard.release();
    ++c.done;
    if (++finished == 2 * per_file) all_done.set_value();
  };
  for (int i = 0; i < per_file; ++i) {
    rt.spawn(task("/m/a.txt", a), "a");
    rt.spawn(task("/m/b.txt", b), "b");
  }
  ASSERT_EQ(all_done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(a.max_inside.load(), 1);
  EXPECT_EQ(b.max_inside.load(), 1);
  EXPECT_EQ(locks.held_count(), 0u);
}

// Two different files never wait for each other.
TEST(PathLocks, DifferentFilesDoNotBlock) {
  PathLocks locks;
  auto g1 = locks.lock_blocking("/m/x");
  auto g2 = locks.lock_blocking("/m/y");
  EXPECT_EQ(locks.held_count(), 2u);
  g1.release();
  g2.release();
  EXPECT_EQ(locks.held_count(), 0u);
}

// A blocking waiter (a plain thread) and a task share one queue: the thread only
// proceeds once the task's guard is gone, and moved guards release exactly once.
TEST(PathLocks, BlockingWaiterGetsTheLockWhenReleased) {
  PathLocks locks;
  auto first = locks.lock_blocking("/m/f");
  PathLocks::Guard moved = std::move(first);
  EXPECT_FALSE(first.holds());
  std::atomic<bool> got{false};
  std::thread t([&] {
    auto g = locks.lock_blocking("/m/f");
    got = true;
  });
  // The waiter cannot have the lock while `moved` holds it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(got.load());
  moved.release();
  t.join();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(locks.held_count(), 0u);
}

} // namespace
