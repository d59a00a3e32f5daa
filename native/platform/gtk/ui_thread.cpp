#include "gtk/ui_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace korvel::gtk {

namespace {
std::atomic<std::thread::id> ui_thread_id{};

gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  return G_SOURCE_REMOVE;
}
void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }
} // namespace

void post_to_ui(std::function<void()> fn) {
  // An idle source on the default context: it wakes the loop from any thread and runs
  // after the current turn, which is what batches events per turn.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)), free_posted);
}

void mark_ui_thread() { ui_thread_id = std::this_thread::get_id(); }

bool on_ui_thread() { return std::this_thread::get_id() == ui_thread_id.load(); }

} // namespace korvel::gtk
