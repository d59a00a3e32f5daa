/*
 * Checks how launches that share one folder settle which of them is the running program, using
 * real files and sockets in a temporary directory. Each SingleInstance object plays one launch
 * inside this process, and its destruction plays that launch's exit. A launch calls claim first;
 * the one that becomes Primary then calls serve to receive the arguments of those answered with
 * HandedOver.
 */
#include "desktop/single_instance.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace korvel::desktop;
using korvel::test::TempDir;
namespace fs = std::filesystem;

TEST(SingleInstance, ASecondLaunchHandsItsArgumentsToTheFirst) {
  TempDir tmp("korvel-si");
  const std::string dir = (tmp.path() / "korvel").string();
  SingleInstance first(dir);
  ASSERT_EQ(first.claim({{"korvel"}, "/"}), SingleInstance::Claim::Primary) << first.error();
  std::mutex m;
  std::condition_variable cv;
  std::vector<Handover> got;
  // The handler shares got with the test body, so both sides take the mutex.
  first.serve([&](Handover h) {
    std::lock_guard l(m);
    got.push_back(std::move(h));
    cv.notify_all();
  });

  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  for (int i = 0; i < 2; ++i) {
    SingleInstance second(dir);
    EXPECT_EQ(second.claim({{"korvel", "korvel://open/" + std::to_string(i), "caf\xC3\xA9"}, "/home/x"}),
              SingleInstance::Claim::HandedOver)
        << second.error();
  }
  std::unique_lock l(m);
  // The predicate is tested before waiting, so handovers that arrived earlier are not missed.
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return got.size() == 2; }));
  // The second launch must come second, and the two UTF-8 bytes of its accented letter must arrive
  // unchanged.
  EXPECT_EQ(got[1].args, (std::vector<std::string>{"korvel", "korvel://open/1", "caf\xC3\xA9"}));
  EXPECT_EQ(got[1].cwd, "/home/x");
}

TEST(SingleInstance, StaleSocketAndLooseFolderAreRepaired) {
  TempDir tmp("korvel-si");
  const std::string dir = (tmp.path() / "korvel").string();
  fs::create_directory(dir);
  chmod(dir.c_str(), 0755);
  // An ordinary file occupies the socket's path. Binding a Unix socket to an existing path fails,
  // so claim has to clear it first.
  std::ofstream(dir + "/instance.sock") << "left over";
  {
    SingleInstance first(dir);
    ASSERT_EQ(first.claim({{}, "/"}), SingleInstance::Claim::Primary);
    EXPECT_TRUE(first.error().empty()) << first.error();
    struct stat st {};
    stat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The comma operator runs lstat before st_mode is read.
    EXPECT_TRUE(S_ISSOCK((lstat((dir + "/instance.sock").c_str(), &st), st.st_mode)));
  }
  // The first instance has gone: the next launch becomes the running one.
  SingleInstance again(dir);
  EXPECT_EQ(again.claim({{}, "/"}), SingleInstance::Claim::Primary);
}

TEST(SingleInstance, AFolderThatIsNotADirectoryRunsAlone) {
  TempDir tmp("korvel-si");
  const std::string dir = (tmp.path() / "file").string();
  // A plain file stands where the folder belongs, so no socket can be made inside it. The launch
  // still counts as Primary, and error() carries the reason.
  std::ofstream(dir) << "x";
  SingleInstance s(dir);
  EXPECT_EQ(s.claim({{}, "/"}), SingleInstance::Claim::Primary);
  EXPECT_FALSE(s.error().empty());
}
