// The change counts that tell a mirror fetch its content was overtaken.
#include "sync/mirror_fetches.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvel::sync {
namespace {

using Watch = MirrorFetches::Watch;

TEST(MirrorFetchCounts, WhatOutranksAWatch) {
  struct Case {
    const char* name;
    std::function<void(MirrorFetches&)> after_watch;
    bool current;
  } cases[] = {
      {"nothing", [](MirrorFetches&) {}, true},
      {"a change of the file", [](MirrorFetches& t) { t.bump("1", "a.gd"); }, false},
      {"a change of another file", [](MirrorFetches& t) { t.bump("1", "b.gd"); }, true},
      {"the same path in another game", [](MirrorFetches& t) { t.bump("2", "a.gd"); }, true},
      {"a newer fetch", [](MirrorFetches& t) { Watch newer(t, "1", "a.gd"); }, false},
  };
  for (const auto& c : cases) {
    MirrorFetches table;
    Watch w(table, "1", "a.gd");
    c.after_watch(table);
    EXPECT_EQ(w.current(), c.current) << c.name;
  }
}

TEST(MirrorFetchCounts, EntriesLastOnlyAsLongAsTheirWatches) {
  MirrorFetches table;
  table.bump("1", "a.gd"); // nothing watches: nothing kept
  EXPECT_EQ(table.watched(), 0u);
  uint64_t first = 0;
  {
    Watch older(table, "1", "a.gd");
    first = older.number();
    {
      Watch newer(table, "1", "a.gd");
      EXPECT_EQ(table.watched(), 1u);
      EXPECT_TRUE(newer.current());
    }
    EXPECT_EQ(table.watched(), 1u) << "the older watch still holds the entry";
    EXPECT_FALSE(older.current()) << "the newer fetch's change outlives it";
  }
  EXPECT_EQ(table.watched(), 0u);
  // Made anew, the entry never hands out a number an earlier watch had.
  Watch again(table, "1", "a.gd");
  EXPECT_GT(again.number(), first + 1);
  EXPECT_TRUE(again.current());
}

} // namespace
} // namespace korvel::sync
