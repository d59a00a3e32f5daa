// korvel-fake-sync-server: the test sync server as a program, for trying
// korvel-headless by hand. Serves the files of a folder as the cloud of one game on
// 127.0.0.1 and keeps changes in memory.
//
//   korvel-fake-sync-server [--name "Game Name"] [--refuse STATUS] FOLDER
// It picks a free port and prints the WebSocket URL to give start_sync. On the same
// port, GET /__control/frames answers the text frames clients sent (JSON list) and
// GET /__control/files the cloud's files ({path: {content_hash, size}}), for tests.
#include "support/fake_sync_server.hpp"

#include <boost/json.hpp>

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
  std::fprintf(stderr, "usage: korvel-fake-sync-server [--name NAME] [--refuse STATUS] FOLDER\n");
  return 2;
}
} // namespace

int main(int argc, char** argv) {
  std::string name = "Local Game", folder;
  int refuse = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--name" && i + 1 < argc) name = argv[++i];
    else if (a == "--refuse" && i + 1 < argc) refuse = std::atoi(argv[++i]);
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
  server.set_http_handler([&server](const korvel::testing::HttpRequest& r) -> korvel::testing::HttpResponse {
    const std::map<std::string, std::string> json_type{{"content-type", "application/json"}};
    if (r.method == "GET" && r.target == "/__control/frames") {
      boost::json::array frames;
      for (auto& f : server.text_frames()) frames.emplace_back(f);
      return {200, json_type, boost::json::serialize(frames)};
    }
    if (r.method == "GET" && r.target == "/__control/files") {
      boost::json::object files;
      for (const auto& [path, f] : server.cloud_files())
        files[path] = boost::json::object{{"content_hash", korvel::testing::FakeSyncServer::hash_of(f.content)},
                                          {"size", f.content.size()}};
      return {200, json_type, boost::json::serialize(files)};
    }
    return {404, {}, "not found"};
  });
  if (refuse) server.set_upgrade_gate([refuse](int, const korvel::testing::HttpRequest&) { return refuse; });

  std::printf("serving %zu files as \"%s\"\nws url: %s\n", files, name.c_str(), server.ws_url("local", "1").c_str());
  std::fflush(stdout);
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
