/*
 * Resolves the shared managers a command works with from its CommandContext by string key; the
 * full context is built on a store-only one, so the store comes first.
 */
#include "commands/mirror_context.hpp"

#include "main/dispatcher.hpp"
#include "store/store.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

namespace korvel::commands {

StoreContext StoreContext::of(main::CommandContext& c) { return {c.app(), c.state<store::Store>("store")}; }

MirrorContext MirrorContext::of(main::CommandContext& c) {
  MirrorContext m(StoreContext::of(c));
  m.sync_ = c.state<sync::SyncManager>("syncMgr");
  m.watcher_ = c.state<watcher::WatcherManager>("watcherMgr");
  return m;
}

} // namespace korvel::commands
