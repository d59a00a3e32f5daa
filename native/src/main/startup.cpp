#include "main/startup.hpp"

#include "commands/picked_folders.hpp"
#include "core/log.hpp"
#include "store/store.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

#include <cstdio>
#include <cstdlib>

namespace korvel::main {
namespace {

// The state database under the user's data folder; when it cannot be opened the run
// goes on with an empty in-memory database of the same schema (nothing is kept).
std::shared_ptr<store::Store> open_state_store(App& app) {
  try {
    return store::Store::open(app.ports().folders ? app.ports().folders->data_dir() : std::string());
  } catch (const std::exception& e) {
    log::get("korvel")->error("[sync] failed to open state store: {}", e.what());
  }
  try {
    return store::Store::open_in_memory();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "in-memory SQLite must always succeed: %s\n", e.what());
    std::abort();
  }
}

} // namespace

void register_initial_state(App& app) {
  // Registered empty; only the folder picker adds to it.
  app.state().manage(std::make_shared<commands::PickedFolders>());
}

void run_setup_hook(App& app) {
  auto store = open_state_store(app);
  auto sync = std::make_shared<sync::SyncManager>(store);
  auto watchers = std::make_shared<watcher::WatcherManager>();
  app.state().manage(store);
  app.state().manage(sync);
  app.state().manage(watchers);
}

} // namespace korvel::main
