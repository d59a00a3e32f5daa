#pragma once
// What a mirror command works with: the program and its shared managers, looked up
// once when the command starts. Reads and hashes get a StoreContext, the rest a
// MirrorContext; only the latter has a sync manager and a watcher, so asking a
// store-only context for them does not compile.
#include "core/app.hpp"

#include <memory>

namespace korvel::main {
class CommandContext;
}
namespace korvel::store {
class Store;
}
namespace korvel::sync {
class SyncManager;
}
namespace korvel::watcher {
class WatcherManager;
}

namespace korvel::commands {

// The program and its store: reads and hashes need nothing else, and work without the
// other managers.
class StoreContext {
public:
  static StoreContext of(main::CommandContext& c);

  App& app() const { return *app_; }
  store::Store& store() const { return *store_; }

private:
  StoreContext(App& app, std::shared_ptr<store::Store> store) : app_(&app), store_(std::move(store)) {}

  App* app_;
  std::shared_ptr<store::Store> store_;
};

// The store, the sync sessions and the watcher, all present.
class MirrorContext : public StoreContext {
public:
  // Looked up in that order: the first one missing is the command's error.
  static MirrorContext of(main::CommandContext& c);

  sync::SyncManager& sync() const { return *sync_; }
  watcher::WatcherManager& watcher() const { return *watcher_; }

private:
  explicit MirrorContext(StoreContext store) : StoreContext(std::move(store)) {}

  std::shared_ptr<sync::SyncManager> sync_;
  std::shared_ptr<watcher::WatcherManager> watcher_;
};

} // namespace korvel::commands
