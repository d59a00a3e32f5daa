// The workspace-root commands through korvel-headless.
#include "command_fixture.hpp"

#include <fstream>

namespace {
using namespace korvel::test;

struct Workspace : CommandFixture {};

TEST_F(Workspace, DefaultRootIsDocumentsJoinedWithKorvelGamesAndCreatesNothing) {
  EXPECT_EQ(ok("default_workspace_root"), bj::value(default_root()));
  EXPECT_FALSE(exists(documents()));
  EXPECT_TRUE(ok("get_workspace_root").is_null());
}

TEST_F(Workspace, DefaultRootFollowsTheUserDirsDocumentsFolder) {
  std::ofstream(home() + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(ok("default_workspace_root"), bj::value(home() + "/Dokumente/Korvel Games"));
}

TEST_F(Workspace, AcceptanceRuleTable) {
  const std::string outside = tmp.sub("elsewhere");
  struct Case {
    std::string path;
    bool accepted;
  } cases[] = {
      {default_root() + "/", true},
      {home() + "//Documents/Korvel Games", true},
      {default_root(), true},
      {home() + "/documents/Korvel Games", false},      // letter case counts
      {"Documents/Korvel Games", false},                // relative
      {home() + "/Documents/x/../Korvel Games", false}, // ".." even when it names the default
      {outside, false},                                 // never picked
  };
  for (const auto& c : cases) {
    Answer a = p().call("set_workspace_root", {{"path", c.path}});
    EXPECT_EQ(a.ok, c.accepted) << c.path << ": " << a.line;
    if (c.accepted) {
      EXPECT_EQ(ok("get_workspace_root"), bj::value(c.path)) << "stored exactly as written";
    } else {
      EXPECT_EQ(a.error, "Choose the workspace folder with the folder picker");
      p().wait_stderr("[workspace] refused workspace root outside the picker/default: " + c.path);
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(default_root()));
}

TEST_F(Workspace, PickedFoldersAreAcceptedForThisRunOnly) {
  const std::string picked = tmp.str() + "/picked/games";
  const std::string other = tmp.str() + "/picked/other";
  p().set_picker_answer(picked);
  EXPECT_EQ(ok("pick_workspace_folder"), bj::value(picked));
  EXPECT_TRUE(std::filesystem::is_directory(documents())) << "the picker starts in Documents";
  p().set_picker_answer(other);
  EXPECT_EQ(ok("select_project_folder", {{"suggestedName", "My Game"}}), bj::value(other));
  p().set_picker_answer(std::nullopt);
  EXPECT_TRUE(ok("pick_workspace_folder").is_null());

  ok("set_workspace_root", {{"path", picked + "/"}});
  EXPECT_TRUE(std::filesystem::is_directory(picked));
  EXPECT_EQ(ok("get_workspace_root"), bj::value(picked + "/"));

  restart();
  std::filesystem::remove_all(picked);
  // Stored root: accepted again (and made again); a folder picked in the last run: not.
  ok("set_workspace_root", {{"path", picked}});
  EXPECT_TRUE(std::filesystem::is_directory(picked));
  EXPECT_EQ(err("set_workspace_root", {{"path", other}}), "Choose the workspace folder with the folder picker");
  EXPECT_EQ(ok("get_workspace_root"), bj::value(picked));
}

TEST_F(Workspace, PickerArgumentsAndCancel) {
  EXPECT_NE(err("select_project_folder", {{"suggestedName", 5}}).find("suggestedName"), std::string::npos);
  EXPECT_TRUE(ok("select_project_folder", {{"suggestedName", nullptr}}).is_null()); // nothing scripted: cancel
  EXPECT_NE(err("set_workspace_root").find("path"), std::string::npos);
}

TEST_F(Workspace, ExistingFileIsStoredAsItIsAndUncreatableFolderIsAnError) {
  const std::string file = tmp.write("picked/file", "x");
  p().set_picker_answer(file);
  ok("pick_workspace_folder");
  ok("set_workspace_root", {{"path", file}});
  EXPECT_EQ(tmp.read("picked/file"), "x");
  EXPECT_EQ(ok("get_workspace_root"), bj::value(file));

  const std::string below_file = file + "/games";
  p().set_picker_answer(below_file);
  ok("pick_workspace_folder");
  std::string e = err("set_workspace_root", {{"path", below_file}});
  EXPECT_EQ(e.rfind("Could not create workspace root at " + below_file + ": Not a directory", 0), 0u) << e;
  EXPECT_EQ(ok("get_workspace_root"), bj::value(file));
}

} // namespace
