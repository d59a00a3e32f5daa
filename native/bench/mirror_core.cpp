// Figures for the local mirror core, each beside a reference measured in the same run:
//   - SHA-256 of a large file (default 1 GiB) against `openssl dgst -sha256`;
//   - the new-local-files walk over a generated 50,000-file tree against `find -type f`;
//   - seeding 10,000 manifest rows into a file-backed state store, and a whole first
//     open (walk, hash, seed) of 10,000 small files.
// Usage: bench_mirror_core [hash-size-MiB] [walk-files]   (prints; asserts nothing)
#include "core/runtime.hpp"
#include "mirror/hashing.hpp"
#include "reconcile/new_local_files.hpp"
#include "store/store.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace korvel;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_of(const std::function<void()>& fn) {
  const auto t0 = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double best_of(int runs, const std::function<void()>& fn) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, seconds_of(fn));
  return best;
}

// Runs a program with its output discarded; fails loudly if it does not succeed.
void run_quiet(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
}

struct TempFolder {
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "korvel-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::exit(1);
    path = tmpl;
  }
  ~TempFolder() { fs::remove_all(path); }
  fs::path path;
};

void make_big_file(const fs::path& file, std::size_t mib) {
  std::string block(1 << 20, '\0');
  std::mt19937_64 rng(42);
  for (size_t i = 0; i < block.size(); i += 8) {
    auto v = rng();
    std::memcpy(&block[i], &v, 8);
  }
  std::ofstream out(file, std::ios::binary);
  for (size_t i = 0; i < mib; ++i) {
    block[i % block.size()] ^= char(i); // no two MiB alike
    out.write(block.data(), std::streamsize(block.size()));
  }
}

// `files` files in folders of 100, two levels deep, all of them uploadable under Godot.
void make_tree(const fs::path& root, int files) {
  for (int i = 0; i < files; ++i) {
    char rel[64];
    std::snprintf(rel, sizeof rel, "d%02d/s%03d/f%05d.gd", i / 5000, (i / 100) % 50, i);
    const fs::path p = root / rel;
    if (i % 100 == 0) fs::create_directories(p.parent_path());
    std::ofstream(p) << "extends Node # " << i << "\n";
  }
}

void hash_figures(const fs::path& dir, std::size_t mib) {
  const fs::path file = dir / "big.bin";
  make_big_file(file, mib);
  std::string ours_hex;
  seconds_of([&] { ours_hex = mirror::hash_file(file); }); // warm the page cache
  const double ours = best_of(3, [&] { ours_hex = mirror::hash_file(dir, file); });
  const double ref = best_of(3, [&] { run_quiet({"openssl", "dgst", "-sha256", file.string()}); });
  const double mb = double(mib);
  std::printf(
      "sha256 %zu MiB         hash_file %8.1f MiB/s (%.3f s) | openssl dgst %8.1f MiB/s (%.3f s) | "
      "ratio %.2fx (goal >= 0.90x)\n",
      mib, mb / ours, ours, mb / ref, ref, ref / ours);
  fs::remove(file);
}

void walk_figures(const fs::path& dir, int files) {
  const fs::path root = dir / "tree";
  make_tree(root, files);
  std::size_t found = 0;
  auto walk = [&](bool sizes) { found = reconcile::walk_local_files(root, mirror::RuleSet::Godot, sizes).size(); };
  walk(true); // warm the folder caches
  const double listing = best_of(5, [&] { walk(false); });
  const double sized = best_of(5, [&] { walk(true); });
  const double ref = best_of(5, [&] { run_quiet({"find", root.string(), "-type", "f"}); });
  std::printf(
      "walk %d files        walk_local_files %7.1f ms (%zu found; as new_local_files runs it) | "
      "find -type f %7.1f ms | ratio %.2fx (goal <= 1.50x)\n",
      files, listing * 1e3, found, ref * 1e3, listing / ref);
  std::printf("walk %d files        walk_local_files with every file's size %7.1f ms | ratio %.2fx\n", files,
              sized * 1e3, sized / ref);
}

void seed_figures(const fs::path& dir) {
  constexpr int kRows = 10000;
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < kRows; ++i)
    rows.emplace_back("scenes/level" + std::to_string(i / 100) + "/node" + std::to_string(i) + ".tscn",
                      std::string(64, "0123456789abcdef"[i % 16]));
  auto store = store::Store::open(dir.string());
  int game = 0;
  const double seed = best_of(3, [&] { store->seed_synced("g" + std::to_string(game++), rows); });
  std::printf("seed %d manifest rows  seed_synced %7.1f ms (file-backed, WAL; goal <= 1000 ms)\n", kRows, seed * 1e3);

  // A whole first open: walk, hash every file and seed, through the command's code.
  const fs::path root = dir / "first-open";
  make_tree(root, kRows);
  Runtime runtime(2, 2);
  store->upsert_link("first", "first", root);
  const double first = seconds_of([&] {
    auto task = reconcile::list_new_local_files(runtime, *store, mirror::RuleSet::Godot, "first", {});
    boost::asio::co_spawn(runtime.io(), std::move(task), boost::asio::use_future).get();
  });
  std::printf("first open %d files  walk + hash + seed %7.1f ms (%lld rows recorded)\n", kRows, first * 1e3,
              static_cast<long long>(store->count_synced("first")));
}

} // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const int files = argc > 2 ? std::atoi(argv[2]) : 50000;
  TempFolder tmp;
  std::printf("mirror core benchmark (temporary files in %s)\n", tmp.path.c_str());
  hash_figures(tmp.path, mib);
  walk_figures(tmp.path, files);
  seed_figures(tmp.path);
  return 0;
}
