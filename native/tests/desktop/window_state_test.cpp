/*
 * Saves window geometry by window label to a JSON file and loads it back. A missing file or
 * unusable content loads as fewer or no entries instead of an error.
 */
#include "desktop/window_state.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace korvel::desktop;
using korvel::test::TempDir;
namespace fs = std::filesystem;

TEST(WindowState, RoundTripsThroughTheFile) {
  TempDir tmp("korvel-ws");
  const std::string file = window_state_path(tmp.path().string());
  EXPECT_TRUE(load_window_states(file).empty());
  WindowStates states;
  states["main"] = {1500, 950, 40, 60, true, false};
  // No position is given here, so the absence of x and y must survive the round trip too.
  states["other"] = {800, 600, std::nullopt, std::nullopt, false, true};
  ASSERT_TRUE(save_window_states(file, states));
  EXPECT_EQ(load_window_states(file), states);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST(WindowState, BadContentIsIgnored) {
  TempDir tmp("korvel-ws");
  const std::string file = (tmp.path() / "ws.json").string();
  struct Case {
    const char* text;
    // Windows left after loading: a negative or non-numeric width drops the window, a bad x drops
    // only the position, and an entry that is no object is skipped while "main" stays.
    size_t entries;
  };
  const Case cases[] = {
      {"not json", 0},
      {"[1,2]", 0},
      {R"({"main":{"width":-5,"height":900}})", 0},
      {R"({"main":{"width":"wide","height":900}})", 0},
      {R"({"main":{"width":1400,"height":900,"x":"a","y":3}})", 1},
      {R"({"main":{"width":1400,"height":900},"x":7})", 1},
  };
  for (const auto& c : cases) {
    // The temporary stream truncates the file and closes it at the end of this statement, so the
    // load sees the complete text.
    std::ofstream(file) << c.text;
    auto s = load_window_states(file);
    EXPECT_EQ(s.size(), c.entries) << c.text;
    if (c.entries) {
      EXPECT_FALSE(s["main"].x.has_value());
      // The text has no such key, so this is the default.
      EXPECT_TRUE(s["main"].decorated);
    }
  }
}
