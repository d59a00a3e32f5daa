// The choice of the web engine's painter: on the CPU where the GL can only be software,
// the engine's default elsewhere, and never against the user's own setting.
#include "gtk/web_rendering.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace korvel;
using gtk::RenderingFacts;

// The user's own setting comes first: once present, even empty, the answer is false. Next, a
// software GL request such as "1", "True" or "YES" gives true. Otherwise the lack of a graphics
// device decides, so "false" without a device still gives true.
TEST(WebRendering, CpuPaintingOnlyWhereTheGlIsSoftwareAndTheUserHasNotChosen) {
  using S = std::optional<std::string>;
  struct Case {
    const char* what;
    // In order: the user's CPU painting setting, the software GL setting, and whether a graphics
    // device exists.
    RenderingFacts facts;
    // False means that nothing is to be changed, not that CPU painting is off: with the user's "1"
    // already set, the answer is false as well.
    bool cpu;
  };
  const std::vector<Case> cases = {
      {"a graphics device", {S(), S(), true}, false},
      {"no graphics device", {S(), S(), false}, true},
      {"software GL asked for", {S(), S("1"), true}, true},
      {"software GL asked for in words", {S(), S("True"), true}, true},
      {"software GL asked for with yes", {S(), S("YES"), true}, true},
      {"software GL turned off", {S(), S("0"), true}, false},
      {"software GL set to something else", {S(), S("maybe"), true}, false},
      {"software GL turned off without a device", {S(), S("false"), false}, true},
      {"the user turned CPU painting off", {S("0"), S(), false}, false},
      {"the user turned CPU painting on", {S("1"), S(), true}, false},
      {"the user's empty setting", {S(""), S("1"), false}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(gtk::paint_on_cpu(c.facts), c.cpu) << c.what;
}

TEST(WebRendering, RenderNodesAndVendorDevicesCountAsAGraphicsDevice) {
  struct Case {
    const char* what;
    // Paths below a temporary folder that takes the place of the device directory.
    std::vector<std::string> files;
    bool device;
  };
  const std::vector<Case> cases = {
      {"no devices", {}, false},
      {"a render node", {"dri/renderD128"}, true},
      {"only a display card", {"dri/card0"}, false},
      {"a render-like name without a number", {"dri/renderD"}, false},
      {"the vendor driver's GPU", {"nvidia0"}, true},
      {"only the vendor driver's control device", {"nvidiactl", "nvidia-modeset"}, false},
  };
  for (const auto& c : cases) {
    test::TempDir dev;
    dev.sub("dri");
    // The files are written empty, so the name alone must decide: "renderD128" and "nvidia0"
    // count, "renderD" and "nvidiactl" do not.
    for (const auto& f : c.files) dev.write(f, "");
    EXPECT_EQ(gtk::rendering_facts(dev.str()).graphics_device, c.device) << c.what;
  }
}

TEST(WebRendering, TheChoiceReachesTheEnvironmentOnlyWhenTaken) {
  // This test changes the environment of its own process. A value left from outside would read as
  // the user's choice and stop the second call below from taking effect.
  unsetenv(gtk::kCpuPaintingEnv);
  EXPECT_FALSE(gtk::choose_web_rendering({std::nullopt, std::nullopt, true}));
  EXPECT_EQ(std::getenv(gtk::kCpuPaintingEnv), nullptr);

  ASSERT_TRUE(gtk::choose_web_rendering({std::nullopt, std::nullopt, false}));
  ASSERT_NE(std::getenv(gtk::kCpuPaintingEnv), nullptr);
  EXPECT_STREQ(std::getenv(gtk::kCpuPaintingEnv), "1");
  // The facts of this process now show the setting as chosen: a second call keeps it.
  EXPECT_FALSE(gtk::choose_web_rendering(gtk::rendering_facts()));
  // Cleared again so that later tests in this process do not inherit the choice.
  unsetenv(gtk::kCpuPaintingEnv);
}
