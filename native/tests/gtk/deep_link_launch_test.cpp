// Launch links through real processes: the desktop program's start-up (the probe,
// which prints what its page gets) and later launches of the real `korvel`.
#include "support/headless_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <boost/json/serialize.hpp>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using korvel::test::Event;
using korvel::test::HeadlessProcess;
using korvel::test::TempDir;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

class LaunchLinks : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runner starts one)";
    env_ = HeadlessProcess::isolated_env(tmp_);
    const std::string runtime = (tmp_.path() / "run").string();
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    env_["XDG_RUNTIME_DIR"] = runtime;
    env_["XDG_CACHE_HOME"] = (tmp_.path() / "home/.cache").string();
    HeadlessProcess::set_default_timeout(30s);
  }

  // What the page of the running instance got, in order.
  static std::vector<Event> page_events(HeadlessProcess& p, const std::string& name) {
    std::vector<Event> out;
    for (auto& e : p.events())
      if (e.name == name) out.push_back(e);
    return out;
  }

  // A later launch of the real program; answers its exit status.
  int launch_again(std::vector<std::string> args) {
    HeadlessProcess second(env_, std::move(args), "korvel");
    second.close_stdin();
    return second.wait_exit(20s);
  }

  TempDir tmp_{"korvel-links"};
  HeadlessProcess::Env env_;
};

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(LaunchLinks, ColdStartLinkIsCurrentAndLaterLaunchesDeliverLive) {
  HeadlessProcess first(env_, {"korvel://open?path=%2Fstudio%2F42", "--not-a-link"}, "korvel-deep-link-probe");
  Event current = first.wait_event("current");
  EXPECT_EQ(bj::serialize(current.payload), R"(["korvel://open?path=%2Fstudio%2F42"])");

  // The program registered itself as the handler of its scheme for this user.
  const auto home = tmp_.path() / "home";
  const std::string entry = read_file(home / ".local/share/applications/ai.korvel.studio.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/korvel;"), std::string::npos) << entry;
  EXPECT_NE(read_file(home / ".config/mimeapps.list").find("x-scheme-handler/korvel=ai.korvel.studio.desktop;"),
            std::string::npos);

  EXPECT_EQ(launch_again({"korvel://studio/7", "https://not.ours/"}), 0);
  Event live = first.wait_event("live");
  EXPECT_EQ(bj::serialize(live.payload), R"(["korvel://studio/7"])");
  EXPECT_EQ(launch_again({"KORVEL://Studio/8"}), 0);
  EXPECT_EQ(bj::serialize(first.wait_event("live").payload), R"(["KORVEL://Studio/8"])");
  // A launch without links only brings the window forward.
  EXPECT_EQ(launch_again({}), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(page_events(first, "live").size(), 2u);
  EXPECT_EQ(page_events(first, "current").size(), 1u);
  kill(first.pid(), SIGTERM);
}

TEST_F(LaunchLinks, ALinkSentRightAfterLaunchIsDeliveredOnceWhenThePageListens) {
  HeadlessProcess first(env_, {}, "korvel-deep-link-probe");
  // Once it holds the instance lock (long before its page exists), link it a moment later.
  const auto lock = tmp_.path() / "run/korvel/instance.lock";
  for (int i = 0; i < 200 && !std::filesystem::exists(lock); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(launch_again({"korvel://studio/42"}), 0);
  EXPECT_EQ(bj::serialize(first.wait_event("current").payload), "null");
  EXPECT_EQ(bj::serialize(first.wait_event("live").payload), R"(["korvel://studio/42"])");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(page_events(first, "live").size(), 1u);
  kill(first.pid(), SIGTERM);
}

TEST_F(LaunchLinks, RestartRunsTheNewestInstalledVersionInPlaceOfTheProgram) {
  HeadlessProcess first(env_, {}, "korvel-deep-link-probe");
  first.wait_event("current");
  // An update installed while the program runs: it starts only on the restart.
  const auto app = tmp_.path() / "home/.local/share/Korvel/app";
  std::filesystem::create_directories(app / "versions/9.9.9");
  const auto marker = tmp_.path() / "restarted";
  {
    std::ofstream script(app / "versions/9.9.9/korvel");
    script << "#!/bin/sh\necho \"$$ $KORVEL_STARTED_FROM $#\" > '" << marker.string() << "'\nexec sleep 30\n";
  }
  chmod((app / "versions/9.9.9/korvel").c_str(), 0755);
  std::filesystem::create_directory_symlink("versions/9.9.9", app / "current");

  first.send_line("restart");
  for (int i = 0; i < 300 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(100ms);
  // The same process now runs the new version (one program, one instance), started by
  // the installed program and without the launch's arguments.
  EXPECT_EQ(read_file(marker),
            std::to_string(first.pid()) + " " + HeadlessProcess::bin_path("korvel-deep-link-probe") + " 0\n");
  EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "run/korvel/instance.sock"));
  kill(first.pid(), SIGTERM);
}

} // namespace
