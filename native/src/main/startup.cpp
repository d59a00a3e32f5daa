#include "main/startup.hpp"

#include "addons/deep_links.hpp"

#include "commands/picked_folders.hpp"
#include "core/heap_settings.hpp"
#include "core/log.hpp"
#include "crash/capture.hpp"
#include "desktop/desktop_state.hpp"
#include "log_forwarder/log_forwarder.hpp"
#include "store/store.hpp"
#include "sync/sync_manager.hpp"
#include "watcher/watcher_manager.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace korvel::main {
namespace {

constexpr size_t kContextStack = 8 * 1024 * 1024;

struct ContextJob {
  const std::function<void()>* fn;
  std::string failure;
  bool failed = false;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    (*job->fn)();
  } catch (const std::exception& e) {
    job->failed = true;
    job->failure = e.what();
  } catch (...) {
    job->failed = true;
    job->failure = "unknown failure";
  }
  return nullptr;
}

// The state database under the user's data folder; when it cannot be opened the run
// goes on with an empty in-memory database of the same schema (nothing is kept).
std::shared_ptr<store::Store> open_state_store(App& app) {
  try {
    return store::Store::open(app.ports().folders ? app.ports().folders->data_dir() : std::string());
  } catch (const std::exception& e) { log::get("korvel")->error("[sync] failed to open state store: {}", e.what()); }
  try {
    return store::Store::open_in_memory();
  } catch (const std::exception& e) { fatal(std::string("in-memory SQLite must always succeed: ") + e.what()); }
}

} // namespace

std::unique_ptr<crash::Reporter> start_process() {
  keep_large_buffers();
  auto reporter = crash::Reporter::start(crash::settings_from_build());
  log_forwarder::init();
  return reporter;
}

void register_initial_state(App& app) {
  app.state().manage(std::make_shared<desktop::DesktopState>());
  // Registered empty; only the folder picker adds to it.
  app.state().manage(std::make_shared<commands::PickedFolders>());
  // The launch links; the backend fills in those of its own command line.
  app.state().manage(std::make_shared<addons::DeepLinks>());
}

void run_setup_hook(App& app, const std::function<void(App&)>& create_windows) {
  log_forwarder::set_app_handle(app);
  // The window first: its web process starts and its page begins loading while the
  // store opens. The page's commands still find the store and both managers, because
  // they arrive through the event loop, whose thread is running this hook.
  if (create_windows) create_windows(app);
  // Store, then SyncManager and WatcherManager, registered in this order.
  auto store = open_state_store(app);
  auto sync = std::make_shared<sync::SyncManager>(store);
  auto watchers = std::make_shared<watcher::WatcherManager>();
  app.state().manage(store);
  app.state().manage(sync);
  app.state().manage(watchers);
}

void run_on_context_thread(const std::function<void()>& fn) {
  ContextJob job{&fn, {}, false};
  pthread_attr_t attr;
  pthread_t thread;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) rc = pthread_attr_setstacksize(&attr, kContextStack);
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (job.failed) {
    crash::report_fatal("the generated application context failed during creation: " + job.failure);
    std::fprintf(stderr, "korvel: the generated application context failed during creation: %s\n", job.failure.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
}

void fatal(std::string_view message) {
  crash::report_fatal(message);
  std::fprintf(stderr, "korvel: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}

} // namespace korvel::main
