// The known-hash table, keyed by game and path, with the every-game form.
#include "watcher/known_hashes.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace korvel::watcher {
namespace {

// Checks KnownHashes as a table from game and path to a content hash, with a second form that
// covers one path in every game. The hashes are three distinct 64-character strings, so a result
// shows which call wrote it. The table test runs a sequence of calls on one path and then reads it
// back for two games, and the last test lets several threads write at once before it checks a
// final entry.
const std::string H1(64, 'a'), H2(64, 'b'), H3(64, 'c');

TEST(KnownHashes, EntriesAreKeyedByGameAndPath) {
  KnownHashes k;
  k.set("g1", "scenes/main.tscn", H1);
  EXPECT_TRUE(k.matches("g1", "scenes/main.tscn", H1));
  EXPECT_FALSE(k.matches("g2", "scenes/main.tscn", H1)) << "the same path in another game is another file";
  EXPECT_FALSE(k.matches("g1", "scenes/other.tscn", H1));
  EXPECT_FALSE(k.matches("g1", "scenes/main.tscn", H2));
  k.set("g1", "scenes/main.tscn", H2);
  EXPECT_EQ(k.get("g1", "scenes/main.tscn"), H2) << "set replaces";
  k.forget("g1", "scenes/main.tscn");
  EXPECT_EQ(k.get("g1", "scenes/main.tscn"), std::nullopt);
  k.forget("g1", "never/set.gd"); // an absent entry is no failure
}

TEST(KnownHashes, EveryGameFormAndItsOverrides) {
  struct Step {
    enum Op { Set, Forget, SetAll, ForgetAll } op;
    const char* game;
    // Null for the two forget operations; the switch dereferences it only for Set and SetAll. In
    // the same way, game is read only for Set and Forget.
    const std::string* hash;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // What get must return for each game after the last step; nullopt means no hash is known
    // there.
    std::optional<std::string> g1, g2;
  };
  // Order decides the result. A per-game forget after SetAll must leave g2 without a hash while g1
  // still reads H1, so erasing a per-game entry is not enough: the table has to remember the
  // exception. A later SetAll overrides the per-game entries again.
  const Case cases[] = {
      {"every game, including ones never named", {{Step::SetAll, "", &H1}}, H1, H1},
      {"a later per-game set overrides that game only", {{Step::SetAll, "", &H1}, {Step::Set, "g1", &H2}}, H2, H1},
      {"a per-game forget hides the every-game hash in that game",
       {{Step::SetAll, "", &H1}, {Step::Forget, "g2", nullptr}},
       H1,
       std::nullopt},
      {"every-game set replaces earlier per-game entries",
       {{Step::Set, "g1", &H2}, {Step::Set, "g2", &H3}, {Step::SetAll, "", &H1}},
       H1,
       H1},
      {"every-game forget clears all",
       {{Step::Set, "g1", &H2}, {Step::SetAll, "", &H1}, {Step::ForgetAll, "", nullptr}},
       std::nullopt,
       std::nullopt},
      {"forget then set again",
       {{Step::SetAll, "", &H1}, {Step::Forget, "g1", nullptr}, {Step::Set, "g1", &H3}},
       H3,
       H1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KnownHashes k;
    for (const auto& s : c.steps) {
      switch (s.op) {
        case Step::Set: k.set(s.game, "a.gd", *s.hash); break;
        case Step::Forget: k.forget(s.game, "a.gd"); break;
        case Step::SetAll: k.set_in_every_game("a.gd", *s.hash); break;
        case Step::ForgetAll: k.forget_in_every_game("a.gd"); break;
      }
    }
    EXPECT_EQ(k.get("g1", "a.gd"), c.g1);
    EXPECT_EQ(k.get("g2", "a.gd"), c.g2);
    EXPECT_EQ(k.get("g1", "b.gd"), std::nullopt) << "other paths untouched";
  }
}

TEST(KnownHashes, SafeUnderConcurrentWriters) {
  KnownHashes k;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&k, t] {
      const std::string game = "g" + std::to_string(t);
      for (int i = 0; i < 2000; ++i) {
        // Each thread has its own game but all share these 50 paths, so the every-game calls below
        // reach entries that other threads are writing.
        auto path = "f" + std::to_string(i % 50) + ".gd";
        k.set(game, path, H1);
        if (i % 3 == 0) k.forget(game, path);
        if (i % 7 == 0) k.set_in_every_game(path, H2);
        (void)k.matches(game, path, H1);
      }
    });
  for (auto& t : threads) t.join();
  // What the threads leave behind depends on their timing, so only a set made after the joins has
  // a known result. It must win over an every-game H2 that may still cover this path.
  k.set("g0", "f0.gd", H3);
  EXPECT_TRUE(k.matches("g0", "f0.gd", H3));
}

} // namespace
} // namespace korvel::watcher
