// korvel-fake-sync-server: the test sync server as a program, for trying
// korvel-headless by hand and for the end-to-end suites. Serves the files of a folder
// as the cloud of one game on 127.0.0.1 and keeps changes in memory.
//
//   korvel-fake-sync-server [--name "Game Name"] [--refuse STATUS] [--inline-limit BYTES] FOLDER
// It picks a free port and prints the WebSocket URL to give start_sync. The same port
// serves the data plane (raw uploads, downloads by reference) and, for tests, a
// control surface on /__control/ (see fake_sync_control.hpp).
#include "fake_sync_control.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage() {
  std::fprintf(stderr,
               "usage: korvel-fake-sync-server [--name NAME] [--refuse STATUS] [--inline-limit BYTES] FOLDER\n");
  return 2;
}
} // namespace

int main(int argc, char** argv) {
  std::string name = "Local Game", folder;
  int refuse = 0;
  std::size_t inline_limit = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--name" && i + 1 < argc) name = argv[++i];
    else if (a == "--refuse" && i + 1 < argc) refuse = std::atoi(argv[++i]);
    else if (a == "--inline-limit" && i + 1 < argc) inline_limit = std::strtoull(argv[++i], nullptr, 10);
    else if (!a.empty() && a[0] != '-' && folder.empty()) folder = a;
    else return usage();
  }
  if (folder.empty() || !fs::is_directory(folder)) return usage();

  korvel::testing::FakeSyncServer server(name);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string wire = fs::relative(entry.path(), folder).generic_string();
    std::string content = bytes.str();
    bool binary = content.find('\0') != std::string::npos;
    server.put_cloud_file(wire, std::move(content), binary);
    ++files;
  }
  if (inline_limit) server.set_inline_limit(inline_limit);
  korvel::tools::install_sync_control(server, refuse);

  std::printf("serving %zu files as \"%s\"\nws url: %s\n", files, name.c_str(), server.ws_url("local", "1").c_str());
  std::fflush(stdout);
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
