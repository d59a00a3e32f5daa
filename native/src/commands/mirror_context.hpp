#pragma once
// What a mirror command works with: the program and its shared managers, looked up
// once when the command starts.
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

class MirrorContext {
public:
  // The store, the sync sessions and the watcher, looked up in that order (the first
  // one missing is the command's error).
  static MirrorContext of(main::CommandContext& c);
  // The store only: reads and hashes need nothing else, and work without the others.
  static MirrorContext store_only(main::CommandContext& c);

  App& app() const { return *app_; }
  store::Store& store() const { return *store_; }
  sync::SyncManager& sync() const;
  watcher::WatcherManager& watcher() const;

private:
  explicit MirrorContext(App& app) : app_(&app) {}

  App* app_;
  std::shared_ptr<store::Store> store_;
  std::shared_ptr<sync::SyncManager> sync_;
  std::shared_ptr<watcher::WatcherManager> watcher_;
};

} // namespace korvel::commands
