// The line protocol of korvel-headless, exercised on the real program.
#include "support/headless_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <filesystem>
#include <set>

using namespace korvel::test;
namespace bj = boost::json;

namespace {

struct Headless : ::testing::Test {
  TempDir tmp;
  // Built from tmp, so tmp has to be declared first; members are initialised in the order of their
  // declaration.
  HeadlessProcess::Env env = HeadlessProcess::isolated_env(tmp);
};

TEST_F(Headless, UnknownCommandIsAnsweredAndEndOfInputExitsZero) {
  HeadlessProcess p(env);
  p.send_line(R"({"id":1,"cmd":"nope","args":{}})");
  Answer a = p.wait_answer(1);
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.error.find("nope"), std::string::npos) << a.error;
  EXPECT_EQ(p.finish(), 0);
  EXPECT_TRUE(p.unexpected_lines().empty());
}

TEST_F(Headless, IdsOfAnyJsonKindAreEchoedUnchanged) {
  HeadlessProcess p(env);
  const char* ids[] = {R"("abc")", "-7", "1.5", R"({"n":[1,2]})", "null", "true"};
  // All lines are sent before an answer is read, so each answer has to be told apart by its id
  // alone, whether that is a text, a number, an object, null or true.
  for (const char* id : ids) p.send_line(std::string(R"({"id":)") + id + R"(,"cmd":"nope","args":{}})");
  for (const char* id : ids) {
    Answer a = p.wait_answer(bj::parse(id));
    EXPECT_FALSE(a.ok) << id;
  }
  EXPECT_EQ(p.finish(), 0);
}

TEST_F(Headless, EveryCallGetsExactlyOneAnswerBeforeExit) {
  HeadlessProcess p(env);
  std::vector<bj::value> ids;
  // Odd numbers send the unknown command and even ones a real command, 100 of each.
  for (int i = 0; i < 200; ++i) ids.push_back(p.send(i % 2 ? "nope" : "get_workspace_root"));
  // Input ends before a single answer has been read, so calls still open at that moment must be
  // answered before the exit.
  EXPECT_EQ(p.finish(), 0);
  for (const auto& id : ids) p.wait_answer(id);
  EXPECT_TRUE(p.unexpected_lines().empty());
}

TEST_F(Headless, MalformedLinesAreRefusedAndTheRunGoesOn) {
  HeadlessProcess p(env);
  p.send_line("this is not json");
  p.send_line("[1,2]");
  p.send_line(R"({"id":5,"args":{}})");
  p.send_line("");
  p.send_line(R"({"id":6,"control":"sideways"})");
  // A broken request that still carries an id is refused under that id. The lines without one only
  // must not end the run.
  Answer missing_cmd = p.wait_answer(5);
  EXPECT_FALSE(missing_cmd.ok);
  EXPECT_FALSE(p.wait_answer(6).ok);
  EXPECT_EQ(p.finish(), 0);
}

TEST_F(Headless, PickerControlLinesAreAcknowledged) {
  HeadlessProcess p(env);
  p.set_picker_answer(tmp.sub("picked"));
  p.set_picker_answer(std::nullopt);
  EXPECT_EQ(p.finish(), 0);
}

} // namespace

namespace {

// Where the program keeps its data follows XDG_DATA_HOME, falling back to
// $HOME/.local/share when it is unset or not absolute.
TEST(HeadlessFolders, DataFolderFollowsXdgDataHome) {
  struct Case {
    const char* xdg_data; // nullptr: unset; relative to the temp folder when absolute
    const char* expected; // relative to the temp folder
  };
  const Case cases[] = {
      {"/elsewhere/data", "elsewhere/data/Korvel"},
      {nullptr, "home/.local/share/Korvel"},
      {"relative/data", "home/.local/share/Korvel"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    auto env = HeadlessProcess::isolated_env(tmp);
    env.erase("XDG_DATA_HOME");
    // Clears what the prepared environment may hold there, so a folder found later was made by the
    // program.
    std::filesystem::remove_all(tmp.path() / "home/.local");
    // "/elsewhere/data" is placed under the temp folder and stays absolute, while "relative/data"
    // is passed as it is and must be ignored.
    if (c.xdg_data) env["XDG_DATA_HOME"] = c.xdg_data[0] == '/' ? tmp.str() + c.xdg_data : c.xdg_data;
    HeadlessProcess p(env);
    EXPECT_EQ(p.finish(), 0);
    // Starting and ending the program is enough to create the folders; no command is sent.
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / c.expected / "crashes"))
        << (c.xdg_data ? c.xdg_data : "unset");
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / c.expected / "sync/state.db"))
        << (c.xdg_data ? c.xdg_data : "unset");
  }
}

} // namespace
