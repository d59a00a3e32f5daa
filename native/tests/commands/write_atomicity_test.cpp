// kill -9 of korvel-headless in the middle of a loop of cloud writes: every target
// holds one whole old or new content afterwards, never a mix or a truncation.
#include "command_fixture.hpp"
#include "core/sha256.hpp"

#include <signal.h>

#include <fstream>

namespace {
using namespace korvel::test;

struct WriteAtomicity : CommandFixture {};

TEST_F(WriteAtomicity, KillDuringWritesLeavesWholeFiles) {
  const std::string folder = link("1", "Game");
  const int targets = 8;
  const size_t size = 1 << 20;
  auto content = [&](int version, int target) {
    return std::string(size, static_cast<char>('a' + (version + target) % 26));
  };
  for (int t = 0; t < targets; ++t)
    std::ofstream(folder + "/f" + std::to_string(t) + ".bin", std::ios::binary) << content(0, t);

  std::vector<bj::value> ids;
  for (int v = 1; v <= 30; ++v)
    for (int t = 0; t < targets; ++t) {
      std::string c = content(v, t);
      ids.push_back(p().send("write_local_mirror_file", {{"gameId", "1"},
                                                         {"path", "f" + std::to_string(t) + ".bin"},
                                                         {"content", c},
                                                         {"encoding", "utf-8"},
                                                         {"contentHash", korvel::Sha256::of(c)}}));
    }
  // Let some writes finish so the kill lands in the middle of the loop.
  p().wait_answer(ids[targets * 3]);
  ::kill(p().pid(), SIGKILL);
  p().wait_exit();
  proc.reset();

  for (int t = 0; t < targets; ++t) {
    std::ifstream in(folder + "/f" + std::to_string(t) + ".bin", std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(got.size(), size) << "f" << t;
    bool whole = false;
    for (int v = 0; v <= 30 && !whole; ++v) whole = got == content(v, t);
    EXPECT_TRUE(whole) << "f" << t << " holds a mix";
  }
}

} // namespace
