// Figures for the mirror commands, measured through korvel-headless (JSON lines in,
// JSON lines out), printed rather than asserted:
//   - a mirror decide pass: mirror_file_action for each of 5,000 files of a game-like
//     tree, against sha256sum over the same files (goal: at most 1.3x its time);
//   - read_local_file and push_local_edit of an 8 MiB file (goals: 60 ms and 80 ms
//     median; for push_local_edit also the worst of 20 calls, goal 150 ms).
// On a shared machine the wall times also carry waits for a CPU, so each 8 MiB call
// is also given as the CPU time it cost both processes (the driver and the program).
#include "core/base64.hpp"
#include "core/heap_settings.hpp"
#include "core/sha256.hpp"
#include "support/headless_process.hpp"
#include "support/temp_dir.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace korvel::test;
namespace bj = boost::json;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// CPU time so far of every thread of process `pid` (from the scheduler's accounting,
// in nanoseconds).
double process_cpu_ms(pid_t pid) {
  double ns = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    double on_cpu = 0;
    if (in >> on_cpu) ns += on_cpu;
  }
  return ns / 1e6;
}

double self_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// Wall and CPU time (both processes) of one call.
struct Cost {
  double wall = 0, program = 0, driver = 0;
};

template <class Fn>
Cost measure(HeadlessProcess& p, Fn&& fn) {
  const double program0 = process_cpu_ms(p.pid()), driver0 = self_cpu_ms();
  const auto t0 = Clock::now();
  fn();
  Cost c;
  c.wall = ms_since(t0);
  c.program = process_cpu_ms(p.pid()) - program0;
  c.driver = self_cpu_ms() - driver0;
  return c;
}

// Medians of each figure over the calls.
void report(const char* what, const std::vector<Cost>& costs, const char* goal) {
  std::vector<double> wall, program, driver;
  for (const auto& c : costs) {
    wall.push_back(c.wall);
    program.push_back(c.program);
    driver.push_back(c.driver);
  }
  std::printf("%s: %.1f ms median, %.1f ms worst of %zu later calls (%s); CPU: program %.1f ms, driver %.1f ms\n", what,
              median(wall), *std::max_element(wall.begin(), wall.end()), costs.size(), goal, median(program),
              median(driver));
}

struct Tree {
  std::vector<std::string> paths;
  std::vector<std::string> hashes;
  size_t bytes = 0;
};

// 5,000 files shaped like a game project: mostly small scripts and scenes, some
// medium resources, a few large textures and sounds.
Tree make_tree(const std::string& root) {
  Tree t;
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    size_t size;
    std::string dir;
    if (i % 50 == 0) {
      size = 256 * 1024 + rng() % (768 * 1024);
      dir = "assets/textures";
    } else if (i % 5 == 0) {
      size = 16 * 1024 + rng() % (48 * 1024);
      dir = "assets/resources";
    } else {
      size = 512 + rng() % 6000;
      dir = "scripts/m" + std::to_string(i % 40);
    }
    std::string rel = dir + "/file" + std::to_string(i) + (i % 50 == 0 ? ".png" : ".gd");
    std::string content(size, '\0');
    for (auto& c : content) c = static_cast<char>('a' + rng() % 26);
    std::filesystem::create_directories(root + "/" + dir);
    std::ofstream(root + "/" + rel, std::ios::binary) << content;
    t.paths.push_back(rel);
    t.hashes.push_back(korvel::Sha256::of(content));
    t.bytes += size;
  }
  return t;
}

double time_sha256sum(const std::string& root) {
  std::string cmd = "cd '" + root + "' && find . -type f -print0 | xargs -0 sha256sum > /dev/null";
  auto t0 = Clock::now();
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "sha256sum failed\n");
  return ms_since(t0);
}

double time_decide_pass(HeadlessProcess& p, const Tree& t) {
  auto t0 = Clock::now();
  std::vector<bj::value> ids;
  ids.reserve(t.paths.size());
  for (size_t i = 0; i < t.paths.size(); ++i)
    ids.push_back(p.send("mirror_file_action", {{"gameId", "1"}, {"path", t.paths[i]}, {"cloudHash", t.hashes[i]}}));
  for (const auto& id : ids) {
    Answer a = p.wait_answer(id);
    if (!a.ok) std::fprintf(stderr, "mirror_file_action failed: %s\n", a.error.c_str());
  }
  return ms_since(t0);
}

} // namespace

int main() {
  // The driver stands in for the page, whose engine keeps its buffers: like the program
  // (see keep_large_buffers), it reuses freed large buffers instead of mapping fresh ones, so
  // its own page faults do not swamp the program's figures.
  korvel::keep_large_buffers();
  HeadlessProcess::set_default_timeout(std::chrono::minutes(5));
  TempDir tmp("korvel-bench");
  auto env = HeadlessProcess::isolated_env(tmp);
  HeadlessProcess p(env);
  const std::string root = env["HOME"] + "/Documents/Korvel Games";
  if (!p.call("set_workspace_root", {{"path", root}}).ok) return 1;
  Answer linked = p.call("link_game_to_folder", {{"gameId", "1"}, {"engineGameName", "Bench"}});
  if (!linked.ok) {
    std::fprintf(stderr, "%s\n", linked.error.c_str());
    return 1;
  }
  const std::string folder = root + "/Bench";

  Tree tree = make_tree(folder);
  std::printf("tree: %zu files, %.1f MiB\n", tree.paths.size(), tree.bytes / 1048576.0);
  time_sha256sum(folder); // warm the page cache for both
  std::vector<double> sums, passes;
  for (int i = 0; i < 3; ++i) {
    sums.push_back(time_sha256sum(folder));
    passes.push_back(time_decide_pass(p, tree));
  }
  double s = *std::min_element(sums.begin(), sums.end());
  double d = *std::min_element(passes.begin(), passes.end());
  std::printf("decide pass (5,000 x mirror_file_action through the driver): %.1f ms (best of 3)\n", d);
  std::printf("sha256sum over the same files:                               %.1f ms (best of 3)\n", s);
  std::printf("ratio: %.2fx (goal <= 1.30x)\n", d / s);

  std::string big(8 * 1024 * 1024, '\0');
  std::mt19937 rng(9);
  for (auto& c : big) c = static_cast<char>('a' + rng() % 26);
  std::ofstream(folder + "/big.txt", std::ios::binary) << big;
  // The first calls also map fresh memory for each thread that meets a buffer of this
  // size; the medians are of later calls, the first call is shown on its own.
  auto read_once = [&] {
    Answer a = p.call("read_local_file", {{"gameId", "1"}, {"path", "big.txt"}});
    if (!a.ok) std::fprintf(stderr, "read: %s\n", a.error.c_str());
  };
  int pushed = 0;
  auto push_once = [&] {
    big[pushed % big.size()] = 'Z';
    Answer a = p.call("push_local_edit", {{"gameId", "1"},
                                          {"requestId", "bench-" + std::to_string(pushed++)},
                                          {"path", "big.txt"},
                                          {"content", big},
                                          {"encoding", "utf-8"}});
    if (!a.ok) std::fprintf(stderr, "push: %s\n", a.error.c_str());
  };
  const Cost first_read = measure(p, read_once);
  const Cost first_push = measure(p, push_once);
  for (int i = 0; i < 16; ++i) {
    read_once();
    push_once();
  }
  std::vector<Cost> reads, pushes;
  for (int i = 0; i < 11; ++i) reads.push_back(measure(p, read_once));
  for (int i = 0; i < 20; ++i) pushes.push_back(measure(p, push_once));
  std::printf("first calls: read_local_file %.1f ms, push_local_edit %.1f ms\n", first_read.wall, first_push.wall);
  report("read_local_file 8 MiB", reads, "goal <= 60 ms");
  report("push_local_edit 8 MiB", pushes, "no session: outbox row; goal median <= 80 ms, worst <= 150 ms");
  p.finish();
  return 0;
}
