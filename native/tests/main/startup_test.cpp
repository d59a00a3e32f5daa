// Start-up: the state registered before the application exists, the context
// thread's stack and the fatal exits (run in a child program).
#include "main/startup.hpp"
#include "commands/picked_folders.hpp"
#include "desktop/desktop_state.hpp"
#include "support/headless_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::test;

namespace {

// Checks the state that start-up registers and the thread on which it builds the application
// context. State and returned values are tested in this process, while the stack size and the
// fatal exit are observed from outside, by running startup_probe in an isolated environment and
// reading its output and exit status.
TEST(Startup, DesktopStateAndPickedFoldersExistBeforeTheApplication) {
  App app(Ports{}, 1);
  main::register_initial_state(app);
  auto desktop = app.state().try_get<desktop::DesktopState>();
  ASSERT_TRUE(desktop);
  EXPECT_TRUE(desktop->notification_routes.lock()->empty());
  EXPECT_EQ(*desktop->next_notification_id.lock(), 1);
  EXPECT_EQ(*desktop->zoom.lock(), 1.0);
  EXPECT_TRUE(app.state().try_get<commands::PickedFolders>());
}

TEST(Startup, ContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  TempDir tmp;
  HeadlessProcess p(HeadlessProcess::isolated_env(tmp), {"context-stack"}, "startup_probe");
  EXPECT_EQ(p.finish(), 0) << p.stderr_text();
  auto lines = p.unexpected_lines(); // plain text, not protocol lines
  ASSERT_EQ(lines.size(), 1u);
  // The byte count starts after six leading characters. A larger stack passes too, as only the
  // lower bound of 8388608 bytes matters.
  EXPECT_GE(std::stoull(lines[0].substr(6)), 8u * 1024 * 1024) << lines[0];
}

TEST(Startup, AFailingContextEndsTheProcessWithStatus101) {
  TempDir tmp;
  HeadlessProcess p(HeadlessProcess::isolated_env(tmp), {"context-fail"}, "startup_probe");
  EXPECT_EQ(p.finish(), 101);
  EXPECT_NE(p.stderr_text().find(
                "korvel: the generated application context failed during creation: bad configuration entry\n"),
            std::string::npos)
      << p.stderr_text();
}

TEST(Startup, ValuesReturnFromTheContextThread) {
  std::thread::id outer = std::this_thread::get_id();
  // The function returns the id of the thread it runs on, which proves that it ran elsewhere and
  // that its result came back.
  auto inner = main::build_on_context_thread([] { return std::this_thread::get_id(); });
  EXPECT_NE(inner, outer);
  EXPECT_EQ(main::build_on_context_thread([] { return std::string("ctx"); }), "ctx");
}

} // namespace
