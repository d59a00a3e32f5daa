// The setup hook opens the state store under the data folder, or falls back to an
// in-memory one and says so.
#include <mutex> // before core/registry.hpp, which uses std::unique_lock

#include "core/app.hpp"
#include "core/log.hpp"
#include "main/startup.hpp"
#include "store/store.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

#include "support/recording_events.hpp"
#include "support/temp_tree.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {
namespace fs = std::filesystem;

class FixedFolders : public Folders {
public:
  explicit FixedFolders(std::string data) : data_(std::move(data)) {}
  std::string home() override { return data_; }
  std::string documents() override { return data_; }
  std::string downloads() override { return data_; }
  std::string data_dir() override { return data_; }
  std::string config_dir() override { return data_; }

private:
  std::string data_;
};

// The lines of the "korvel" logger from here on.
testing::LogCapture& capture_log() {
  auto& capture = testing::LogCapture::install({"korvel"});
  capture.clear();
  return capture;
}

std::shared_ptr<store::Store> run_hook_with_data_dir(const std::string& data_dir) {
  Ports ports;
  ports.folders = std::make_shared<FixedFolders>(data_dir);
  App app(ports, 1);
  main::run_setup_hook(app);
  return app.state().try_get<store::Store>();
}

TEST(SetupHook, OpensTheStateDatabaseInTheDataFolder) {
  test::TempTree t;
  auto& log = capture_log();
  auto store = run_hook_with_data_dir(t.path("data").string());
  ASSERT_TRUE(store);
  store->set_setting("workspace_root", "/w");
  EXPECT_TRUE(fs::exists(t.path("data/Korvel/sync/state.db")));
  EXPECT_TRUE(log.matching("failed to open state store").empty()) << log.text();
}

TEST(SetupHook, FallsBackToMemoryWithAnErrorLine) {
  test::TempTree t;
  t.write("data/Korvel", "not a folder");
  auto& log = capture_log();
  auto store = run_hook_with_data_dir(t.path("data").string());
  ASSERT_TRUE(store);
  EXPECT_NO_THROW(store->set_setting("workspace_root", "/w"));
  EXPECT_EQ(store->get_setting("workspace_root"), "/w");
  auto lines = log.matching("failed to open state store");
  ASSERT_EQ(lines.size(), 1u) << log.text();
  EXPECT_TRUE(lines[0].starts_with("error [sync] failed to open state store: ")) << lines[0];
}

// The window is built first, so its page loads while the store opens; by the time the
// hook returns (and the page's first command can arrive) all three are registered.
TEST(SetupHook, TheWindowComesFirstAndEveryManagerIsThereWhenTheHookReturns) {
  test::TempTree t;
  Ports ports;
  ports.folders = std::make_shared<FixedFolders>(t.path("data").string());
  App app(ports, 1);
  int windows = 0;
  bool store_before_window = false;
  main::run_setup_hook(app, [&](App& a) {
    ++windows;
    store_before_window = a.state().try_get<store::Store>() != nullptr;
  });
  EXPECT_EQ(windows, 1);
  EXPECT_FALSE(store_before_window);
  EXPECT_TRUE(app.state().try_get<store::Store>());
  EXPECT_TRUE(app.state().try_get<sync::SyncManager>());
  EXPECT_TRUE(app.state().try_get<watcher::WatcherManager>());
  EXPECT_TRUE(fs::exists(t.path("data/Korvel/sync/state.db")));
}

} // namespace
} // namespace korvel
