#include "commands/mirror_context.hpp"

#include "main/dispatcher.hpp"
#include "store/store.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

#include <cassert>

namespace korvel::commands {

MirrorContext MirrorContext::of(main::CommandContext& c) {
  MirrorContext m = store_only(c);
  m.sync_ = c.state<sync::SyncManager>("syncMgr");
  m.watcher_ = c.state<watcher::WatcherManager>("watcherMgr");
  return m;
}

MirrorContext MirrorContext::store_only(main::CommandContext& c) {
  MirrorContext m(c.app());
  m.store_ = c.state<store::Store>("store");
  return m;
}

sync::SyncManager& MirrorContext::sync() const {
  assert(sync_ && "a store-only context reaches no sync session");
  return *sync_;
}

watcher::WatcherManager& MirrorContext::watcher() const {
  assert(watcher_ && "a store-only context reaches no watcher");
  return *watcher_;
}

} // namespace korvel::commands
