// Figures of the sync session against the loopback fake server:
//  - a snapshot of 10,000 entries turned into events (goal: at most 1 s);
//  - round trips of 8 MiB put_file messages (put sent, ack received) per second.
#include "core/app.hpp"
#include "core/log.hpp"
#include "store/store.hpp"
#include "support/fake_sync_server.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_manager.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {
using namespace korvel;
using Clock = std::chrono::steady_clock;

// Stands in for the page as the receiver of the app's events: emit counts them and stamps the
// snapshot's start and end, while the figure functions wait on the atomics from the main thread.
class CountingEvents : public EventSink {
public:
  void emit(std::string_view event, std::string payload) override {
    if (event == "sync://snapshot_start") start_at = Clock::now();
    if (event == "sync://snapshot_entry") ++entries;
    if (event == "sync://snapshot_complete") {
      complete_at = Clock::now();
      // Set after complete_at: the atomic store publishes the plain time points, so a thread that
      // has seen complete as true can read them. Swapping the two lines would create a data race.
      complete = true;
    }
    if (event == "sync://ack") ++acks;
    bytes += payload.size();
  }
  std::atomic<int> entries{0}, acks{0};
  std::atomic<bool> complete{false};
  std::atomic<size_t> bytes{0};
  Clock::time_point start_at, complete_at;
};

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Measures one snapshot twice: between the stamps taken in emit, and from just before start, which
// also includes setting up the session.
void snapshot_figure() {
  testing::FakeSyncServer server;
  // The files are in place before the session starts, so they belong to its first snapshot.
  for (int i = 0; i < 10000; ++i)
    server.put_cloud_file("assets/file_" + std::to_string(i) + ".gd", "content " + std::to_string(i));
  auto events = std::make_shared<CountingEvents>();
  App app(Ports{events, nullptr, nullptr, nullptr, nullptr, nullptr}, 2);
  auto store = store::Store::open_in_memory();
  store->upsert_link("1", "Bench", "/tmp");
  // Declared after the server, app and store, so it is destroyed before them.
  sync::SyncManager manager(store);
  test::TempDir tmp;
  const auto t0 = Clock::now();
  manager.start(app, "1", "Bench", tmp.path(), server.ws_url(), mirror::EngineKind::Godot, nullptr);
  testing::FakeSyncServer::wait_until([&] { return events->complete.load(); }, std::chrono::seconds(60));
  const double total = ms_since(t0);
  const double stream = std::chrono::duration<double, std::milli>(events->complete_at - events->start_at).count();
  std::printf(
      "snapshot of %d entries -> events: %.1f ms from snapshot_start to snapshot_complete, %.1f ms from "
      "start_sync (goal <= 1000 ms)\n",
      events->entries.load(), stream, total);
  manager.stop("1");
}

// Sends one message at a time and waits for its ack, so the result reflects round-trip time and
// not pipelined throughput.
void put_file_figure() {
  testing::FakeSyncServer server;
  auto events = std::make_shared<CountingEvents>();
  App app(Ports{events, nullptr, nullptr, nullptr, nullptr, nullptr}, 2);
  auto store = store::Store::open_in_memory();
  sync::SyncManager manager(store);
  test::TempDir tmp;
  manager.start(app, "1", "Bench", tmp.path(), server.ws_url(), mirror::EngineKind::Godot, nullptr);
  // Waits until the server has recorded a first text frame, which keeps connection set-up out of
  // the timed loop.
  testing::FakeSyncServer::wait_until([&] { return server.text_frames().size() >= 1; });
  std::string content(8 * 1024 * 1024, 'x');
  const int rounds = 20;
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Changes the first byte each round; 20 rounds stay within the 26 letters, so no two uploads
    // have the same content.
    content[0] = static_cast<char>('a' + i % 26);
    manager.send(
        "1", protocol::PutFile{"req-" + std::to_string(i), "big.txt", content, protocol::Encoding::Utf8, std::nullopt});
    // Round i is finished once i + 1 acks have been counted: round 0 waits for the first ack.
    testing::FakeSyncServer::wait_until([&] { return events->acks.load() > i; }, std::chrono::seconds(60));
  }
  const double secs = ms_since(t0) / 1000.0;
  // Each round carries 8 MiB, so 20 rounds in 2 s would print 10 round trips/s and 80 MiB/s.
  std::printf(
      "8 MiB put_file round trips on loopback: %d in %.2f s = %.1f round trips/s (%.0f MiB/s), server "
      "parse and hash included\n",
      rounds, secs, rounds / secs, rounds * 8 / secs);
  manager.stop("1");
}

} // namespace

int main() {
  // Raised before either figure runs, so info and debug lines from this logger do not add to the
  // timings.
  korvel::log::get("korvel::sync")->set_level(spdlog::level::warn);
  snapshot_figure();
  put_file_figure();
  return 0;
}
