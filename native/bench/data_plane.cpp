// Data-plane throughput and memory: download and raw upload of one large file on
// loopback, side by side with the curl command line tool against the same fake server
// (which runs in a child process so the figures are the client's alone). The download
// does more than curl -o: it also hashes the body and makes it durable, so it is also
// set beside the same work done by standard tools one after another (curl -o FILE,
// sha256sum FILE, sync FILE), and beside the disk alone writing the same bytes past the
// page cache and syncing them (dd oflag=direct conv=fsync): the least any download that
// makes its file durable can take on this machine.
// Size: KORVEL_BENCH_MB (default 1024).
#include "mirror/hashing.hpp"
#include "support/fake_data_plane.hpp"
#include "support/temp_dir.hpp"
#include "sync/raw_upload.hpp"
#include "sync/stream_download.hpp"

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

namespace {

double seconds_since(clk::time_point t) { return std::chrono::duration<double>(clk::now() - t).count(); }

long peak_rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Resets the peak so each measured step starts from the current footprint.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Wall time of a shell command; -1 when it fails.
double run_timed(const std::string& command) {
  auto t = clk::now();
  if (std::system(command.c_str()) != 0) return -1;
  return seconds_since(t);
}

double run_curl(const std::string& args) { return run_timed("curl -sS --fail --noproxy '*' " + args); }

// The download's work done by standard tools: fetch, hash, make durable.
struct ToolTimes {
  double curl = 0, sha256sum = 0, sync = 0;
  double total() const { return curl + sha256sum + sync; }
};

ToolTimes run_tools(const std::string& url, const fs::path& file) {
  ToolTimes t;
  t.curl = run_curl("-o '" + file.string() + "' '" + url + "'");
  t.sha256sum = run_timed("sha256sum '" + file.string() + "' > /dev/null");
  t.sync = run_timed("sync '" + file.string() + "'");
  fs::remove(file);
  return t;
}

// The disk's own time for the body: the source (already in the page cache) copied past
// the cache into a new file, then fsync'ed.
double run_disk_alone(const fs::path& source, const fs::path& file) {
  const double t =
      run_timed("dd if='" + source.string() + "' of='" + file.string() + "' bs=1M oflag=direct conv=fsync status=none");
  fs::remove(file);
  return t;
}

void write_source(const fs::path& path, long mb) {
  {
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (long i = 0; i < mb; ++i) {
      for (size_t k = 0; k < block.size(); k += 64) block[k] = static_cast<char>(i + k);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  // On the disk before anything is measured, so no transfer pays for its write-back.
  if (std::system(("sync '" + path.string() + "'").c_str()) != 0) std::fprintf(stderr, "sync failed\n");
}

// Serves `source` from a child process; answers its port.
unsigned short start_server(const fs::path& source, pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  pid = fork();
  if (pid == 0) {
    korvel::test::FakeDataPlane dp;
    dp.keep_uploads_up_to(0);
    dp.serve_file("/blob/big", source);
    unsigned short port = dp.listen();
    if (write(fds[1], &port, sizeof port) != sizeof port) _exit(1);
    pause();
    _exit(0);
  }
  unsigned short port = 0;
  if (read(fds[0], &port, sizeof port) != sizeof port) std::exit(1);
  return port;
}

} // namespace

int main() {
  const long mb = std::getenv("KORVEL_BENCH_MB") ? std::atol(std::getenv("KORVEL_BENCH_MB")) : 1024;
  korvel::test::TempDir tmp("korvel-bench-dp");
  const fs::path source = tmp.path() / "source.bin";
  write_source(source, mb);
  const std::string hash = korvel::mirror::hash_file(source);
  const double size_mib = static_cast<double>(mb);

  pid_t server = 0;
  const std::string base = "http://127.0.0.1:" + std::to_string(start_server(source, server));
  fmt::print("data plane, {} MiB file on loopback\n", mb);

  const ToolTimes tools = run_tools(base + "/blob/big?token=t", tmp.path() / "curl.bin");
  const double curl_down = tools.curl;
  const double disk_alone = run_disk_alone(source, tmp.path() / "dd.bin");

  const fs::path root = tmp.path() / "mirror";
  fs::create_directories(root);
  reset_peak_rss();
  const long before = peak_rss_kib();
  auto t = clk::now();
  korvel::sync::stream_download(base + "/blob/big?token=t", root, root / "big.bin", hash,
                                static_cast<std::uint64_t>(mb) << 20);
  const double ours_down = seconds_since(t);
  const long down_peak = peak_rss_kib();

  const double curl_up = run_curl("-o /dev/null -T " + source.string() + " '" + base + "/sync/g/raw?path=x&token=t'");
  reset_peak_rss();
  t = clk::now();
  const std::string new_hash =
      korvel::sync::put_raw_file(base + "/sync/g/raw?path=big.bin&token=t", root, "big.bin", "bench");
  const double ours_up = seconds_since(t);
  const long up_peak = peak_rss_kib();

  fmt::print(
      "download: korvel {:.2f} s ({:.0f} MiB/s), curl {:.2f} s ({:.0f} MiB/s): {:.2f}x curl's throughput "
      "(goal >= 0.80x)\n",
      ours_down, size_mib / ours_down, curl_down, size_mib / curl_down, curl_down / ours_down);
  fmt::print(
      "download: the same work by standard tools, one after another: curl -o {:.2f} s + sha256sum {:.2f} s + "
      "sync {:.2f} s = {:.2f} s; korvel takes {:.2f}x that time (goal <= 1.00x)\n",
      tools.curl, tools.sha256sum, tools.sync, tools.total(), ours_down / tools.total());
  fmt::print(
      "download: the disk alone, writing the same bytes past the page cache and syncing them (dd oflag=direct "
      "conv=fsync): {:.2f} s; korvel takes {:.2f}x that time\n",
      disk_alone, ours_down / disk_alone);
  fmt::print("upload:   korvel {:.2f} s ({:.0f} MiB/s), curl {:.2f} s ({:.0f} MiB/s): {:.2f}x curl's throughput\n",
             ours_up, size_mib / ours_up, curl_up, size_mib / curl_up, curl_up / ours_up);
  fmt::print("peak RSS: download {:.1f} MiB, upload {:.1f} MiB (before the transfers {:.1f} MiB; goal <= 64 MiB)\n",
             down_peak / 1024.0, up_peak / 1024.0, before / 1024.0);
  fmt::print("upload hash verified by the server: {}\n", new_hash == hash ? "yes" : "NO");
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  return new_hash == hash ? 0 : 1;
}
