// Which folders may become the workspace root: the rule alone, as a table.
#include "commands/picked_folders.hpp"

#include <gtest/gtest.h>

namespace {
using namespace korvel::commands;

TEST(PathKey, SpellingsOfOnePathAreEqual) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/home/u/Docs", "/home/u/Docs/", true},
      {"/home/u/Docs", "/home//u///Docs", true},
      {"/home/u/Docs", "/home/./u/Docs/.", true},
      {"/home/u/Docs", "/home/u/docs", false},      // letter case counts
      {"/home/u/Docs", "home/u/Docs", false},       // relative is another path
      {"/home/u/a/../Docs", "/home/u/Docs", false}, // nothing resolved
      {"/", "//", true},
  };
  for (const auto& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(WorkspaceRootAllowed, Table) {
  const std::optional<std::string> def = "/home/u/Documents/Korvel Games";
  const std::optional<std::string> stored = "/data/games";
  PickedFolders::Set picked = {path_key("/mnt/picked/")};
  struct Case {
    const char* path;
    bool with_default;
    bool allowed;
  } cases[] = {
      {"/home/u/Documents/Korvel Games", true, true},
      {"/home/u/Documents/Korvel Games/", true, true},
      {"/home/u/Documents//Korvel Games", true, true},
      {"/home/u/documents/Korvel Games", true, false},
      {"/home/u/Documents/Korvel Games", false, false}, // no default known
      {"/data/games", true, true},
      {"/data/games/.", true, true},
      {"/mnt/picked", true, true},
      {"/mnt/picked/sub", true, false},
      {"/elsewhere", true, false},
      {"home/u/Documents/Korvel Games", true, false},       // relative
      {"/home/u/Documents/x/../Korvel Games", true, false}, // ".." anywhere
      {"/mnt/picked/..", true, false},
      {"", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(workspace_root_allowed(c.path, c.with_default ? def : std::nullopt, stored, picked), c.allowed)
        << "'" << c.path << "'";
}

} // namespace
