#pragma once
// The GTK thread runs every widget call. Other threads post work to it; the GTK
// thread itself never waits on another thread.
#include <functional>
#include <future>
#include <type_traits>

namespace korvel::gtk {

// Runs `fn` on the GTK thread at its next turn (also when called from it).
void post_to_ui(std::function<void()> fn);

// Marks the calling thread as the GTK thread (the one that initialised GTK).
void mark_ui_thread();

// True on the GTK thread.
bool on_ui_thread();

// Runs `fn` on the GTK thread and waits for its result; runs it directly when called
// on the GTK thread. Only for worker threads: the GTK thread never blocks in here.
template <class F>
auto call_on_ui(F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_ui_thread()) return fn();
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
  auto result = task->get_future();
  post_to_ui([task] { (*task)(); });
  return result.get();
}

} // namespace korvel::gtk
