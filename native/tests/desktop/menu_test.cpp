/*
 * Checks the menu from its static table to the effect of a chosen item: percent encoding, the bug
 * report link built with it, shortcut conversion, and the routing of item ids. The id prefix picks
 * the route: "fe:" becomes a page event, "view:" changes the window and "help:" goes to the
 * opener.
 */
#include "desktop/menu.hpp"
#include "core/percent_encode.hpp"
#include "recording_ports.hpp"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::desktop;

TEST(Menu, PercentEncodeKeepsOnlyUnreservedBytes) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Encoding works on bytes, so one two-byte UTF-8 character gives two escapes, %C3%A9.
  const Case cases[] = {
      {"a-b_c.d~e", "a-b_c.d~e"}, {"a/b", "a%2Fb"}, {"\xC3\xA9", "%C3%A9"}, {"a b\n", "a%20b%0A"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(korvel::percent_encode(c.in), c.out) << c.in;
}

TEST(Menu, BugReportMailCarriesTheVersion) {
  const std::string link = bug_report_mailto("1.1.338");
  EXPECT_EQ(link.rfind("mailto:", 0), 0u);
  EXPECT_NE(link.find("?subject=Bug%20report%20%28Korvel%20desktop%201.1.338%29&body="), std::string::npos);
  // The expected text stops after "linux " because what follows is not fixed by this test; only
  // the closing newline is checked below.
  EXPECT_NE(
      link.find(
          "What%20happened%3F%0A%0A%0AWhat%20did%20you%20expect%3F%0A%0A%0A---%0AApp%3A%201.1.338%0AOS%3A%20linux%20"),
      std::string::npos);
  EXPECT_EQ(link.substr(link.size() - 3), "%0A");
}

TEST(Menu, ShortcutsBecomeAcceleratorsAndEditingKeysStayWithThePage) {
  EXPECT_EQ(accelerator_of("CmdOrCtrl+,"), "<Control>comma");
  EXPECT_EQ(accelerator_of("CmdOrCtrl+R"), "<Control>r");
  EXPECT_EQ(accelerator_of("CmdOrCtrl+="), "<Control>equal");
  EXPECT_EQ(accelerator_of("CmdOrCtrl+-"), "<Control>minus");
  EXPECT_EQ(accelerator_of("CmdOrCtrl+0"), "<Control>0");
  EXPECT_EQ(accelerator_of(""), "");
  std::vector<std::string> ids;
  for (const auto& m : menu_bar())
    for (const auto& item : m.items) {
      if (item.kind != MenuItem::Kind::Own) continue;
      ids.push_back(item.id);
      // An accelerator on one of these keys would take undo, copy, paste and the like away from
      // the page.
      for (auto key : {"z", "c", "v", "x", "a", "y"})
        EXPECT_NE(accelerator_of(item.shortcut), std::string("<Control>") + key) << item.id;
    }
  // The comparison is ordered, so moving an item within the menus fails here too.
  EXPECT_EQ(ids, (std::vector<std::string>{"fe:check-updates", "fe:settings", "view:reload", "view:zoom_reset",
                                           "view:zoom_in", "view:zoom_out", "help:center", "help:discord",
                                           "help:report-bug"}));
  EXPECT_EQ(menu_bar().size(), 5u);
}

TEST(Menu, ItemsRouteToThePageViewActionsOrOutside) {
  test::ShellFixture f;
  // Starts minimised so that the later check proves the settings item brings the window back.
  f.main().minimized = true;
  handle_menu_event(f.app, "fe:settings", "1.1.338");
  ASSERT_EQ(f.events->all().size(), 1u);
  EXPECT_EQ(f.events->all()[0].name, "desktop://menu");
  EXPECT_EQ(f.events->all()[0].payload, R"({"action":"settings"})");
  EXPECT_FALSE(f.main().minimized);

  handle_menu_event(f.app, "view:zoom_in", "1.1.338");
  EXPECT_EQ(f.main().zoom, 1.1);
  handle_menu_event(f.app, "view:bogus", "1.1.338"); // logged, nothing else
  handle_menu_event(f.app, "help:center", "1.1.338");
  handle_menu_event(f.app, "help:report-bug", "1.1.338");
  ASSERT_EQ(f.opener->opened.size(), 2u);
  EXPECT_EQ(f.opener->opened[0].substr(f.opener->opened[0].size() - 5), "/help");
  EXPECT_EQ(f.opener->opened[1].rfind("mailto:", 0), 0u);

  f.opener->fail_with = "no browser"; // only a warn line
  handle_menu_event(f.app, "help:discord", "1.1.338");
  handle_menu_event(f.app, "other", "1.1.338");
  // Still the one event from settings: view, help and unknown ids send nothing to the page.
  EXPECT_EQ(f.events->all().size(), 1u);
}
