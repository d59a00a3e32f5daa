// The per-path debounce over an explicit clock: which events are handled, when the
// trailing re-check of a window is due and with which kind.
#include "watcher/debouncer.hpp"

#include <gtest/gtest.h>

namespace korvel::watcher {
namespace {
using namespace std::chrono_literals;

// Feeds a Debouncer hand-made time points, so the tests name exact milliseconds and never sleep.
// Events go in through on_event, whose result says whether the event is accepted and, when set, at
// what time the trailing re-check of that path is due. The table test replays short event
// sequences, while the next two call window_end themselves to see which kind it hands back and how
// it moves the following window. The last test pins the pauses and the debounce length in
// WatcherTiming.
SteadyTime at(int ms) { return SteadyTime{} + std::chrono::milliseconds(ms); }

struct Step {
  int ms;
  const char* path;
  RawKind kind;
  bool accepted;
  int window_end_ms; // -1: no trailing re-check scheduled by this event
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(Debouncer, AcceptsOnePerWindowAndSchedulesOneTrailingCheck) {
  const Case cases[] = {
      {"first event of a path is handled", {{0, "/r/a.gd", RawKind::Modify, true, -1}}},
      {"second save within 200 ms is dropped and leaves a re-check at the window's end",
       {{0, "/r/a.gd", RawKind::Modify, true, -1}, {120, "/r/a.gd", RawKind::Modify, false, 200}}},
      {"only the first drop of a window schedules the re-check",
       {{0, "/r/a.gd", RawKind::Modify, true, -1},
        {50, "/r/a.gd", RawKind::Modify, false, 200},
        {150, "/r/a.gd", RawKind::Modify, false, -1},
        {199, "/r/a.gd", RawKind::Create, false, -1}}},
      {"exactly 200 ms later is a new window",
       {{0, "/r/a.gd", RawKind::Modify, true, -1}, {200, "/r/a.gd", RawKind::Modify, true, -1}}},
      {"a drop does not move the stamp",
       {{0, "/r/a.gd", RawKind::Modify, true, -1},
        {150, "/r/a.gd", RawKind::Modify, false, 200},
        {210, "/r/a.gd", RawKind::Modify, true, -1}}},
      {"paths are debounced separately",
       {{0, "/r/a.gd", RawKind::Modify, true, -1},
        {10, "/r/b.gd", RawKind::Modify, true, -1},
        {20, "/r/a.gd", RawKind::Modify, false, 200}}},
      {"kinds share the window: a removal then a creation",
       {{0, "/r/a.gd", RawKind::Remove, true, -1}, {5, "/r/a.gd", RawKind::Create, false, 200}}},
      {"an access event takes a stamp too",
       {{0, "/r/a.gd", RawKind::Access, true, -1}, {100, "/r/a.gd", RawKind::Modify, false, 200}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own instance: the cases reuse /r/a.gd and start again at 0 ms, so a
    // stamp left by an earlier case would change the answer to the first event.
    Debouncer d(200ms);
    for (const auto& s : c.steps) {
      auto r = d.on_event(s.path, s.kind, at(s.ms));
      EXPECT_EQ(r.accepted, s.accepted) << "at " << s.ms << " ms";
      if (s.window_end_ms < 0) EXPECT_FALSE(r.window_end) << "at " << s.ms << " ms";
      else EXPECT_EQ(r.window_end, at(s.window_end_ms)) << "at " << s.ms << " ms";
    }
  }
}

TEST(Debouncer, WindowEndHandsBackTheLastDroppedKindOnce) {
  Debouncer d(200ms);
  // Only the Remove at 0 is accepted. The Create at 10 and the Modify at 20 both fall into its
  // window, and the later kind replaces the earlier one.
  d.on_event("/r/a.gd", RawKind::Remove, at(0));
  d.on_event("/r/a.gd", RawKind::Create, at(10));
  d.on_event("/r/a.gd", RawKind::Modify, at(20));
  EXPECT_EQ(d.window_end("/r/a.gd", at(200)), RawKind::Modify);
  EXPECT_EQ(d.window_end("/r/a.gd", at(201)), std::nullopt) << "one re-check per window";
  // The re-check counts as accepted at the window's end: the next window starts there.
  auto r = d.on_event("/r/a.gd", RawKind::Modify, at(300));
  // The stamp moved from 0 to 200, so 300 is 100 ms into the new window and its end is 200 + 200 =
  // 400. With the old stamp this event would have been accepted.
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.window_end, at(400));
  EXPECT_TRUE(d.on_event("/r/a.gd", RawKind::Modify, at(400)).accepted);
}

TEST(Debouncer, WindowEndWithoutDropsDoesNothing) {
  Debouncer d(200ms);
  EXPECT_EQ(d.window_end("/r/never-seen.gd", at(0)), std::nullopt);
  d.on_event("/r/a.gd", RawKind::Modify, at(0));
  EXPECT_EQ(d.window_end("/r/a.gd", at(200)), std::nullopt);
  // If the empty window end had stamped 200, this event would be 0 ms into a window and dropped.
  // It is accepted because the stamp is still 0, a full window earlier.
  EXPECT_TRUE(d.on_event("/r/a.gd", RawKind::Modify, at(200)).accepted) << "stamp unchanged by an empty window end";
}

TEST(WatcherTiming, PausesByKind) {
  WatcherTiming t;
  EXPECT_EQ(t.pause_for(RawKind::Remove), 75ms);
  for (auto k : {RawKind::Create, RawKind::Modify, RawKind::Other}) EXPECT_EQ(t.pause_for(k), 50ms);
  EXPECT_EQ(t.debounce, 200ms);
}

} // namespace
} // namespace korvel::watcher
