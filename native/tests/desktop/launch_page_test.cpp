// The window's first address for a launch link: only the app's own pages, built from
// checked segments; everything else leaves the entry page to route the link.
#include "desktop/launch_page.hpp"

#include <gtest/gtest.h>

using korvel::desktop::launch_page_url;

TEST(LaunchPage, OnlyKnownPagesWithPlainSegmentsBecomeTheFirstAddress) {
  struct Case {
    std::vector<std::string> links;
    const char* want; // nullptr: the entry page
  };
  const Case cases[] = {
      {{"korvel://studio/301"}, "korvel-app://korvel.internal/studio/301"},
      {{"KORVEL://Studio/301/"}, "korvel-app://korvel.internal/studio/301"},
      {{"korvel:///studio//301"}, "korvel-app://korvel.internal/studio/301"},
      {{"korvel://studio/301/canvas"}, "korvel-app://korvel.internal/studio/301/canvas"},
      {{"korvel://studio/301/settings/publishing"}, "korvel-app://korvel.internal/studio/301/settings/publishing"},
      {{"korvel://play/7"}, "korvel-app://korvel.internal/play/7"},
      {{"korvel://game/Moon-Miner_2"}, "korvel-app://korvel.internal/game/Moon-Miner_2"},
      {{"korvel://home"}, "korvel-app://korvel.internal/home"},
      // The first link decides; the page routes the others in order.
      {{"korvel://studio/1", "korvel://studio/2"}, "korvel-app://korvel.internal/studio/1"},
      {{"korvel://auth?code=secret", "korvel://studio/2"}, nullptr},
      {{}, nullptr},
      // Sign-in, open and queries stay with the page.
      {{"korvel://auth"}, nullptr},
      {{"korvel://open?path=%2Fstudio%2F1"}, nullptr},
      {{"korvel://studio/301?tab=code"}, nullptr},
      {{"korvel://studio/301#x"}, nullptr},
      // Pages the app does not know, or not in that shape.
      {{"korvel://admin"}, nullptr},
      {{"korvel://studio/abc"}, nullptr},
      {{"korvel://studio/1234567890123456"}, nullptr},
      {{"korvel://studio/301/Canvas"}, nullptr},
      {{"korvel://studio/301/code/extra"}, nullptr},
      {{"korvel://"}, nullptr},
      {{"korvel:studio/301"}, nullptr},
      {{"korvel:x://studio/301"}, nullptr},
      {{"other://studio/301"}, nullptr},
      {{"KORVEL-STAGING://studio/301"}, "korvel-app://korvel.internal/studio/301"},
      {{"korvel://game/caf\xe9"}, nullptr},
      // Nothing may leave the plain path: dots, encodings, other hosts, backslashes.
      {{"korvel://studio/.."}, nullptr},
      {{"korvel://game/..%2F..%2Fetc"}, nullptr},
      {{"korvel://game/a%2Fb"}, nullptr},
      {{"korvel://game/a.b"}, nullptr},
      {{"korvel://u/a\\b"}, nullptr},
      {{"korvel://u/@evil.example"}, nullptr},
      {{"korvel://game/" + std::string(129, 'a')}, nullptr},
  };
  for (const auto& c : cases) {
    auto got = launch_page_url(c.links);
    std::string label = c.links.empty() ? "(none)" : c.links.front();
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << label << " -> " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("(entry)"), c.want) << label;
    }
  }
}
