#pragma once
// The program's fixed start-up order, shared by the desktop program and the
// headless driver:
//   1. crash reporting (start_process), 2. the process logger (start_process),
//   3. the backend's own add-ons, 4. register_initial_state, 5. the dispatcher,
//   6. the application context on a thread with an 8 MiB stack (run_on_context_thread),
//   7. the backend builds the application; its event loop runs run_setup_hook.
#include "core/app.hpp"
#include "crash/sender.hpp"
#include "main/dispatcher.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

namespace korvel::main {

// Steps 1 and 2: sets up crash reporting and installs the process logger. Hold the
// returned guard for the whole run (its background thread sends pending reports).
std::unique_ptr<crash::Reporter> start_process();

// Registers the managed state that exists before the application is built:
// DesktopState, then PickedFolders, then the launch links (DeepLinks).
void register_initial_state(App& app);

// The setup hook: runs once, on the event loop's thread, when the backend's event loop
// is ready. Hands the application to the log forwarder, runs `create_windows` (the
// backend's part: main window, notification taps, pointer lock), then opens the state
// store and creates the shared managers, in their fixed order. The window comes first
// so that its page loads while the store opens; the page cannot reach a command before
// the hook returns to the loop, so every command still finds all of them. An
// exception ends start-up.
void run_setup_hook(App& app, const std::function<void(App&)>& create_windows = {});

// Runs `fn` on a new thread with an 8 MiB stack and waits for it. When the thread
// cannot be created the process stops with "unable to create thread with 8MiB
// stack"; when `fn` fails, a one-line message goes to standard error and the process
// exits with status 101.
void run_on_context_thread(const std::function<void()>& fn);

template <class F>
std::invoke_result_t<F> build_on_context_thread(F fn) {
  std::optional<std::invoke_result_t<F>> out;
  run_on_context_thread([&] { out.emplace(fn()); });
  return std::move(*out);
}

// Ends the process for a fault that must never happen in a sound installation: the
// message goes to standard error and into a crash report, then exit status 101.
[[noreturn]] void fatal(std::string_view message);

} // namespace korvel::main
