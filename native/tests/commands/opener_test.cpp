// The Linux opener with fake file-manager and xdg-open programs on PATH.
#include "core/error.hpp"
#include "core/ports.hpp"
#include "fake_programs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
using namespace korvel::test;

// The opener is built with the other members, before SetUp replaces PATH, so these tests rely on
// it looking programs up when it is called.
struct Opener : ::testing::Test {
  TempDir tmp;
  FakePrograms fake{tmp};
  // Copied before setenv can invalidate the pointer, and guarded because a std::string must not be
  // built from null.
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  void SetUp() override { setenv("PATH", fake.bin.c_str(), 1); } // only the fakes
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }
  std::unique_ptr<korvel::Opener> opener = korvel::make_linux_opener();
};

// The arguments after the program name, in order. The URI is wrapped as a one-element string array
// in GVariant text, and the last, empty argument is the startup id.
std::vector<std::string> gdbus_args(const std::string& method, const std::string& uri) {
  return {"call",
          "--session",
          "--timeout",
          "10",
          "--dest",
          "org.freedesktop.FileManager1",
          "--object-path",
          "/org/freedesktop/FileManager1",
          "--method",
          "org.freedesktop.FileManager1." + method,
          "['" + uri + "']",
          ""};
}

TEST_F(Opener, FileManagerShowsFoldersAndSelectsFiles) {
  fake.add("gdbus", 0);
  fake.add("xdg-open", 0);
  opener->show_folder("/games/My Game");
  auto c = fake.wait_calls("gdbus", 1);
  EXPECT_EQ(c[0], gdbus_args("ShowFolders", "file:///games/My%20Game"));
  // The quote must become %27, or it would end the quoted string inside the GVariant text; the
  // percent sign itself becomes %25.
  opener->reveal_file("/games/g/it's, \"odd\" 100%.gd");
  c = fake.wait_calls("gdbus", 2);
  bool found = false;
  // Both calls are in the list by now, so the new one is searched for without relying on its
  // position.
  for (const auto& call : c)
    found |= call == gdbus_args("ShowItems", "file:///games/g/it%27s%2C%20%22odd%22%20100%25.gd");
  EXPECT_TRUE(found);
  EXPECT_TRUE(fake.calls("xdg-open").empty());
}

// No file manager answers: the folder (for a file, the folder holding it) goes to
// xdg-open, never the file itself.
TEST_F(Opener, FallsBackToXdgOpenOfTheFolder) {
  // Unlike in the next test, gdbus can be started here but fails.
  fake.add("gdbus", 1);
  fake.add("xdg-open", 0);
  opener->reveal_file("/games/g/scripts/player.gd");
  auto c = fake.wait_calls("xdg-open", 1);
  EXPECT_EQ(c[0], std::vector<std::string>{"/games/g/scripts"});
}

TEST_F(Opener, WithoutGdbusXdgOpenIsStartedDirectly) {
  fake.add("xdg-open", 0);
  opener->show_folder("/games/g");
  auto c = fake.wait_calls("xdg-open", 1);
  EXPECT_EQ(c[0], std::vector<std::string>{"/games/g"});
}

// PATH holds neither program, so both calls must throw to the caller.
TEST_F(Opener, NothingToStartIsAnError) {
  EXPECT_THROW(opener->show_folder("/games/g"), korvel::Error);
  EXPECT_THROW(opener->reveal_file("/games/g/a.gd"), korvel::Error);
}

} // namespace
