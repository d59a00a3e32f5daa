#pragma once
// A real application runtime, a real in-memory store, a SyncManager and a fake sync
// server on 127.0.0.1, with the session clock running 50 times faster.
#include <mutex>

#include "core/app.hpp"
#include "core/json.hpp"
#include "store/store.hpp"
#include "support/fake_sync_server.hpp"
#include "support/recording_events.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_manager.hpp"

#include <gtest/gtest.h>

namespace korvel::testing {

inline sync::SessionTiming fast_timing() {
  sync::SessionTiming t;
  t.scale = 0.02; // 500 ms -> 10 ms, 10 s -> 200 ms, 20 s -> 400 ms, 60 s -> 1.2 s
  t.ws.max_message_bytes = 16 * 1024 * 1024;
  return t;
}

class SyncFixture : public ::testing::Test {
protected:
  SyncFixture()
      : events(std::make_shared<RecordingEvents>()),
        logs(LogCapture::install({"korvel::sync", "korvel::commands"})),
        store(store::Store::open_in_memory()) {
    Ports ports;
    ports.events = events;
    app = std::make_unique<App>(std::move(ports), 2);
    manager = std::make_shared<sync::SyncManager>(store);
    manager->set_session_timing_for_testing(fast_timing());
    logs.clear();
  }
  ~SyncFixture() override {
    manager.reset();
    app.reset(); // joins the runtime before the server goes
  }

  void link(const std::string& game = "1") { store->upsert_link(game, "Test Game", tmp.path()); }
  void start(const std::string& url, const std::string& game = "1",
             mirror::EngineKind engine = mirror::EngineKind::Godot) {
    manager->start(*app, game, "Test Game", tmp.path(), url, engine, nullptr);
  }
  void set_timing(sync::SessionTiming t) { manager->set_session_timing_for_testing(t); }

  // Names of "sync://" events of game 1 in order, without the prefix.
  std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& e : events->all()) out.push_back(e.name.substr(e.name.rfind('/') + 1));
    return out;
  }

  korvel::test::TempDir tmp;
  FakeSyncServer server;
  std::shared_ptr<RecordingEvents> events;
  LogCapture& logs;
  std::shared_ptr<store::Store> store;
  std::unique_ptr<App> app;
  std::shared_ptr<sync::SyncManager> manager;
};

} // namespace korvel::testing
