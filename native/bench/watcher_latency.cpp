// Folder-watcher figures on a real temporary folder:
//  1. single-edit latency, write to "sync://local_change" (p50, p99), for an edit
//     outside any debounce window and for a second save inside one (the trailing
//     re-check: up to the 200 ms window plus the 50 ms pause);
//  2. a burst of KORVEL_BENCH_FILES (default 20000) new files: how many were reported
//     exactly once with their final hash, and how long after the burst the last came.
#include "core/app.hpp"
#include "core/sha256.hpp"
#include "support/temp_tree.hpp"
#include "watcher/watcher_manager.hpp"

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;
using namespace std::chrono_literals;
using korvel::watcher::WatcherManager;

namespace {

struct Report {
  std::string path, hash;
  clk::time_point at;
};

class TimedSink : public korvel::EventSink {
public:
  void emit(std::string_view event, std::string payload) override {
    auto now = clk::now();
    if (event != "sync://local_change") return;
    auto o = boost::json::parse(payload).as_object();
    std::lock_guard lock(mutex_);
    reports_.push_back({std::string(o.at("path").as_string()), std::string(o.at("content_hash").as_string()), now});
    cv_.notify_all();
  }
  // Waits for a report of `path` with `hash`; its time, or nullopt after `limit`.
  std::optional<clk::time_point> wait(const std::string& path, const std::string& hash,
                                      std::chrono::seconds limit = 10s) {
    std::unique_lock lock(mutex_);
    std::optional<clk::time_point> at;
    cv_.wait_for(lock, limit, [&] {
      for (const auto& r : reports_)
        if (r.path == path && r.hash == hash) at = r.at;
      return at.has_value();
    });
    return at;
  }
  std::vector<Report> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(reports_, {});
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return reports_.size();
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Report> reports_;
};

void write_file(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

double ms(clk::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void print_percentiles(const char* what, std::vector<double> v) {
  if (v.empty()) {
    fmt::print("{}: no samples\n", what);
    return;
  }
  std::sort(v.begin(), v.end());
  auto pct = [&](double p) { return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))]; };
  fmt::print("{}: n={} p50={:.1f} ms p99={:.1f} ms max={:.1f} ms\n", what, v.size(), pct(0.50), pct(0.99), v.back());
}

} // namespace

int main() {
  const int files = std::getenv("KORVEL_BENCH_FILES") ? std::atoi(std::getenv("KORVEL_BENCH_FILES")) : 20000;
  auto sink = std::make_shared<TimedSink>();
  korvel::Ports ports;
  ports.events = sink;
  auto app = std::make_unique<korvel::App>(std::move(ports));
  auto watchers = std::make_unique<WatcherManager>();

  // 1. Latency.
  korvel::test::TempTree edits;
  constexpr int kFiles = 6, kEdits = 120;
  for (int i = 0; i < kFiles; ++i) write_file(edits.path("edit" + std::to_string(i) + ".gd"), "start");
  watchers->start(*app, "edits", edits.root(), korvel::mirror::EngineKind::Godot);
  std::vector<double> single, trailing;
  for (int i = 0; i < kEdits; ++i) {
    // Cycling over a few files keeps each edit outside its file's 200 ms window.
    const std::string rel = "edit" + std::to_string(i % kFiles) + ".gd";
    const std::string content = "edit " + std::to_string(i);
    auto t0 = clk::now();
    write_file(edits.path(rel), content);
    if (auto at = sink->wait(rel, korvel::Sha256::of(content))) single.push_back(ms(*at - t0));
  }
  for (int i = 0; i < 40; ++i) {
    const std::string rel = "save-twice" + std::to_string(i) + ".gd";
    write_file(edits.path(rel), "first");
    sink->wait(rel, korvel::Sha256::of("first"));
    const std::string second = "second " + std::to_string(i);
    auto t0 = clk::now();
    write_file(edits.path(rel), second); // inside the window the first save opened
    if (auto at = sink->wait(rel, korvel::Sha256::of(second))) trailing.push_back(ms(*at - t0));
  }
  watchers->stop("edits");
  print_percentiles("single edit, write to event", single);
  print_percentiles("second save inside the debounce window, write to event", trailing);
  fmt::print("goal: p99 <= 300 ms (200 ms window + 50 ms pause by design)\n");

  // 2. Burst.
  korvel::test::TempTree burst;
  const int dirs = 40;
  for (int d = 0; d < dirs; ++d) fs::create_directories(burst.path("d" + std::to_string(d)));
  sink->take();
  watchers->start(*app, "burst", burst.root(), korvel::mirror::EngineKind::Godot);
  std::unordered_map<std::string, std::string> want;
  want.reserve(size_t(files));
  auto t0 = clk::now();
  for (int i = 0; i < files; ++i) {
    const std::string rel = "d" + std::to_string(i % dirs) + "/f" + std::to_string(i) + ".json";
    const std::string content = "{\"n\":" + std::to_string(i) + "}";
    write_file(burst.path(rel), content);
    want.emplace(rel, korvel::Sha256::of(content));
  }
  auto burst_end = clk::now();
  // Wait until every file is in or nothing has come for 10 s.
  size_t last_count = 0;
  auto last_progress = clk::now();
  while (sink->count() < want.size() && clk::now() - last_progress < 10s) {
    std::this_thread::sleep_for(20ms);
    if (auto c = sink->count(); c != last_count) {
      last_count = c;
      last_progress = clk::now();
    }
  }
  std::this_thread::sleep_for(1s); // room for any duplicate to show up
  auto reports = sink->take();
  std::unordered_map<std::string, int> seen;
  clk::time_point last = burst_end;
  size_t wrong_hash = 0;
  for (const auto& r : reports) {
    seen[r.path]++;
    last = std::max(last, r.at);
    auto it = want.find(r.path);
    if (it == want.end() || it->second != r.hash) wrong_hash++;
  }
  size_t exactly_once = 0;
  for (const auto& [path, hash] : want)
    if (seen.count(path) && seen[path] == 1) exactly_once++;
  auto status = watchers->status("burst");
  fmt::print(
      "burst of {} new files written in {:.0f} ms: {} reported exactly once with the final hash ({:.2f} %), "
      "{} reports in all, {} with a wrong hash or path\n",
      files, ms(burst_end - t0), exactly_once, 100.0 * double(exactly_once) / double(files), reports.size(),
      wrong_hash);
  fmt::print("last report {:.0f} ms after the burst ended (goal: 100 % within 3000 ms); raw events {}\n",
             ms(last - burst_end), status ? status->raw_events : 0);
  watchers.reset();
  app.reset();
  return 0;
}
