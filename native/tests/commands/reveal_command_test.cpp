// reveal_local_folder through korvel-headless, with a fake file manager (gdbus) and
// xdg-open on PATH that record what they were asked.
#include "command_fixture.hpp"
#include "fake_programs.hpp"

namespace {
using namespace korvel::test;

struct Reveal : CommandFixture {
  FakePrograms fake{tmp};
  std::string folder;
  void SetUp() override {
    env["PATH"] = fake.bin;
    folder = link("1", "Game");
  }
  static std::string uri_arg(const std::vector<std::string>& call) { return call.size() > 10 ? call[10] : ""; }
  static std::string method(const std::vector<std::string>& call) { return call.size() > 9 ? call[9] : ""; }
};

TEST_F(Reveal, FolderAloneOrAFileSelectedInIt) {
  fake.add("gdbus", 0);
  fake.add("xdg-open", 0);
  EXPECT_TRUE(ok("reveal_local_folder", {{"gameId", "1"}}).is_null());
  auto calls = fake.wait_calls("gdbus", 1);
  EXPECT_EQ(method(calls[0]), "org.freedesktop.FileManager1.ShowFolders");
  EXPECT_EQ(uri_arg(calls[0]), "['file://" + default_root().replace(default_root().find(' '), 1, "%20") + "/Game']");

  EXPECT_TRUE(ok("reveal_local_folder", {{"gameId", "1"}, {"path", ""}}).is_null());
  EXPECT_TRUE(ok("reveal_local_folder", {{"gameId", "1"}, {"path", nullptr}}).is_null());
  // A nested file that does not even exist is still handed over, selected.
  EXPECT_TRUE(ok("reveal_local_folder", {{"gameId", "1"}, {"path", "scenes/missing.tscn"}}).is_null());
  calls = fake.wait_calls("gdbus", 4);
  int show_items = 0, show_folders = 0;
  for (const auto& c : calls) {
    if (method(c) == "org.freedesktop.FileManager1.ShowItems") {
      ++show_items;
      EXPECT_NE(uri_arg(c).find("/Game/scenes/missing.tscn']"), std::string::npos) << uri_arg(c);
    } else {
      ++show_folders;
    }
  }
  EXPECT_EQ(show_items, 1);
  EXPECT_EQ(show_folders, 3);
  EXPECT_TRUE(fake.calls("xdg-open").empty());
}

TEST_F(Reveal, WithoutAFileManagerTheFoldersGoToXdgOpenNeverTheFile) {
  fake.add("gdbus", 1);
  fake.add("xdg-open", 0);
  ok("reveal_local_folder", {{"gameId", "1"}, {"path", "scripts/player.gd"}});
  auto calls = fake.wait_calls("xdg-open", 1);
  EXPECT_EQ(calls[0], std::vector<std::string>{folder + "/scripts"});
}

TEST_F(Reveal, RefusalsStartNothing) {
  fake.add("gdbus", 0);
  EXPECT_EQ(err("reveal_local_folder", {{"gameId", "1"}, {"path", "."}}), "empty path");
  EXPECT_EQ(err("reveal_local_folder", {{"gameId", "1"}, {"path", "a/../../x"}}), "traversal rejected");
  EXPECT_EQ(err("reveal_local_folder", {{"gameId", "1"}, {"path", "/etc/passwd"}}), "absolute path rejected");
  EXPECT_EQ(err("reveal_local_folder", {{"gameId", "9"}}), "Game 9 is not linked");
  std::filesystem::remove_all(folder);
  EXPECT_EQ(err("reveal_local_folder", {{"gameId", "1"}, {"path", "../x"}}),
            "The mirror folder no longer exists at " + folder);
  restart();
  EXPECT_TRUE(fake.calls("gdbus").empty());
}

TEST_F(Reveal, NothingToStartAnswersFailedToOpenFolder) {
  std::string e = err("reveal_local_folder", {{"gameId", "1"}});
  EXPECT_EQ(e.rfind("Failed to open folder: No such file or directory", 0), 0u) << e;
}

} // namespace
