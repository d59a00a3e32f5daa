/*
 * Runs view actions by name on a ShellFixture and compares the recorded window, the factor kept in
 * DesktopState and the error text. Zooming walks the steps 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
 * 1.25 and 1.5 and stays put at either end.
 */
#include "desktop/view_actions.hpp"
#include "desktop/zoom.hpp"
#include "recording_ports.hpp"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::desktop;

namespace {
// Turns the outcome into one string: the Error's text, or empty on success. An exception of
// another type passes through and fails the test.
std::string error_of(App& app, std::string_view action) {
  try {
    run_view_action(app, action);
  } catch (const Error& e) { return e.what(); }
  return "";
}
} // namespace

TEST(ZoomLadder, StepsAndClampsAtTheEnds) {
  struct Case {
    const char* actions;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"iiiii", {1.1, 1.25, 1.5, 1.5, 1.5}},
      {"oooooo", {0.9, 0.8, 0.75, 0.67, 0.5, 0.5}},
      {"iirI", {1.1, 1.25, 1.0, 1.1}},
      {"oooi", {0.9, 0.8, 0.75, 0.8}},
  };
  for (const auto& c : cases) {
    test::ShellFixture f;
    std::vector<double> seen;
    for (const char* a = c.actions; *a; ++a) {
      run_view_action(f.app, *a == 'o' ? "zoom_out" : *a == 'r' ? "zoom_reset" : "zoom_in");
      seen.push_back(f.main().zoom);
      EXPECT_EQ(*f.state->zoom.lock(), f.main().zoom);
    }
    // Doubles are compared exactly, so the steps must be these very values and not products of a
    // factor.
    EXPECT_EQ(seen, c.want) << c.actions;
  }
}

TEST(ZoomLadder, FactorsNearAStepMoveToTheNeighbour) {
  EXPECT_EQ(zoom_in_step(1.0005), 1.1);
  EXPECT_EQ(zoom_in_step(1.02), 1.1);
  // 0.6705 counts as standing on 0.67, so the step goes down to 0.5; 0.7 lies clearly between
  // steps and goes to 0.67.
  EXPECT_EQ(zoom_out_step(0.6705), 0.5);
  EXPECT_EQ(zoom_out_step(0.7), 0.67);
  // Factors outside the range come back to its nearest end.
  EXPECT_EQ(zoom_in_step(3.0), 1.5);
  EXPECT_EQ(zoom_out_step(0.1), 0.5);
}

TEST(ViewActions, ErrorsAndOtherActions) {
  test::ShellFixture f;
  EXPECT_EQ(error_of(f.app, "Reload"), "unknown view action 'Reload'");
  EXPECT_EQ(error_of(f.app, "reload"), "");
  EXPECT_EQ(f.main().calls.back(), "reload");
  EXPECT_EQ(error_of(f.app, "toggle_fullscreen"), "");
  EXPECT_TRUE(f.main().fullscreen);
  EXPECT_EQ(error_of(f.app, "toggle_fullscreen"), "");
  EXPECT_FALSE(f.main().fullscreen);

  f.main().fail_reload = true;
  EXPECT_EQ(error_of(f.app, "reload"), "reload refused");

  // A failed zoom answers the window's error and keeps the new factor.
  f.main().fail_zoom = true;
  EXPECT_EQ(error_of(f.app, "zoom_in"), "zoom refused");
  EXPECT_EQ(*f.state->zoom.lock(), 1.1);
  f.main().fail_zoom = false;
  EXPECT_EQ(error_of(f.app, "zoom_in"), "");
  // 1.25 shows that the step starts from the stored 1.1, although the window itself was still at
  // 1.0.
  EXPECT_EQ(f.main().zoom, 1.25);

  // Without a main window every action, known or not, answers the same.
  f.windows->present = false;
  EXPECT_EQ(error_of(f.app, "zoom_in"), "main window not found");
  EXPECT_EQ(error_of(f.app, "nonsense"), "main window not found");
}
