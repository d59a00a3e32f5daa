/*
 * Covers a notification from the decision to show it, through its id and stored route, to the tap
 * that opens the route. The shared state holds the next id and a map from id to path; showing
 * writes to both, and a tap takes the path out again. Each case that counts ids or routes starts
 * from a fresh fixture, because ids begin at 1 and would otherwise run on.
 */
#include "desktop/notifications.hpp"
#include "recording_ports.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace korvel;
using namespace korvel::desktop;

TEST(Notifications, SkippedWhileTheUserLooksAtTheMainWindow) {
  struct Case {
    bool focused, minimized, fail_queries, present;
    bool shown;
  };
  const Case cases[] = {
      {true, false, false, true, false}, // looking at it
      {true, true, false, true, true},   // focused but minimised
      {false, false, false, true, true}, // in the background
      {true, false, true, true, true},   // a failed query counts as not focused
      {true, false, false, false, true}, // no main window
  };
  for (const auto& c : cases) {
    test::ShellFixture f;
    f.main().focused = c.focused;
    f.main().minimized = c.minimized;
    f.main().fail_queries = c.fail_queries;
    f.windows->present = c.present;
    // The return value, the notifier, the id counter and the route map must all agree on whether
    // it was shown.
    EXPECT_EQ(desktop_notify(f.app, "t", "b", "/studio/1"), c.shown);
    EXPECT_EQ(f.notifier->shown.size(), c.shown ? 1u : 0u);
    // A skipped notification uses no id.
    EXPECT_EQ(*f.state->next_notification_id.lock(), c.shown ? 2 : 1);
    EXPECT_EQ(f.state->notification_routes.lock()->size(), c.shown ? 1u : 0u);
  }
}

TEST(Notifications, OnlyValidRoutesAreKept) {
  struct Case {
    std::string path;
    bool kept;
  };
  // The length limit lies between the two long paths: 2047 characters are kept, while a slash plus
  // 2047 letters makes 2048 and is refused. The replace() call turns the second slash into a
  // letter, since a path starting with two slashes is refused as well.
  const Case cases[] = {
      {"/studio/42", true},
      {"/", true},
      {"/a?b=c#d", true},
      {std::string(2047, '/').replace(1, 1, "a"), true},
      {"", false},
      {"studio/42", false},
      {"//evil.example", false},
      {"/a\\b", false},
      {"/" + std::string(2047, 'a'), false},
  };
  for (const auto& c : cases) {
    test::ShellFixture f;
    EXPECT_TRUE(desktop_notify(f.app, "t", "b", c.path));
    EXPECT_EQ(f.notifier->shown.size(), 1u) << "shown even with a bad path";
    auto routes = f.state->notification_routes.lock();
    EXPECT_EQ(routes->count(1), c.kept ? 1u : 0u) << c.path.substr(0, 40);
  }
}

TEST(Notifications, TheFiftyFirstRouteEvictsTheOldest) {
  test::ShellFixture f;
  // Ids 1 to 51 are handed out, so the map keeps 2 to 51.
  for (int i = 1; i <= 51; ++i) desktop_notify(f.app, "t", "b", "/studio/" + std::to_string(i));
  auto routes = f.state->notification_routes.lock();
  EXPECT_EQ(routes->size(), 50u);
  EXPECT_EQ(routes->count(1), 0u);
  EXPECT_EQ(routes->begin()->first, 2);
  EXPECT_EQ(routes->rbegin()->second, "/studio/51");
}

TEST(Notifications, IdsWrapToOneAndReplaceAnOldRoute) {
  test::ShellFixture f;
  *f.state->next_notification_id.lock() = std::numeric_limits<int32_t>::max();
  (*f.state->notification_routes.lock())[1] = "/old";
  // Uses up the largest id, so the next one has to wrap to 1 instead of overflowing; the stale
  // route under 1 must then give way to the new one.
  desktop_notify(f.app, "t", "b", std::nullopt);
  EXPECT_EQ(f.notifier->shown.back().id, std::numeric_limits<int32_t>::max());
  desktop_notify(f.app, "t", "b", "/new");
  EXPECT_EQ(f.notifier->shown.back().id, 1);
  EXPECT_EQ(f.state->notification_routes.lock()->at(1), "/new");
}

TEST(Notifications, AFailedShowRejectsAndKeepsTheRoute) {
  test::ShellFixture f;
  f.notifier->fail_with = "no notification server";
  try {
    desktop_notify(f.app, "t", "b", "/studio/3");
    FAIL() << "expected an error";
  } catch (const Error& e) { EXPECT_STREQ(e.what(), "no notification server"); }
  // The route is stored before the notifier is called, so a failed show leaves it behind.
  EXPECT_EQ(f.state->notification_routes.lock()->count(1), 1u);
}

TEST(NotificationTaps, OpenTheRouteOnceAndFocusEveryTime) {
  test::ShellFixture f;
  register_notification_clicks(f.app);
  ASSERT_TRUE(f.notifier->tap);
  f.main().minimized = true;
  desktop_notify(f.app, "t", "b", "/ru/studio/42?tab=files");
  // Gets id 2 but stores no route.
  desktop_notify(f.app, "t", "b", std::nullopt);

  f.notifier->tap(1);
  ASSERT_EQ(f.events->all().size(), 1u);
  EXPECT_EQ(f.events->all()[0].name, "desktop://open-path");
  EXPECT_EQ(f.events->all()[0].payload, R"({"path":"/ru/studio/42?tab=files"})");
  EXPECT_FALSE(f.main().minimized);
  EXPECT_EQ(f.main().calls, (std::vector<std::string>{"unminimize", "show", "focus"}));

  f.notifier->tap(1); // second tap: window only
  f.notifier->tap(2); // shown without a path
  EXPECT_EQ(f.events->all().size(), 1u);
  // Three taps with three window calls each, whether or not a route was left to open.
  EXPECT_EQ(f.main().calls.size(), 9u);

  // Only the tap action counts; another action name must not touch the window.
  handle_notification_action(f.app, "reply-button", 1);
  EXPECT_EQ(f.main().calls.size(), 9u);
}
