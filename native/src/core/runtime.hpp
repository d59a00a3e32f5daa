#pragma once
#include <boost/asio.hpp>

#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace korvel {
namespace asio = boost::asio;

// The async runtime: a multi-threaded io_context for tasks (commands, sessions,
// watchers, downloads) and a separate pool for blocking work (file walks, pickers).
class Runtime {
public:
  explicit Runtime(unsigned worker_threads = 0, unsigned blocking_threads = 8);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& io() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts `task` as a task of its own. An exception that escapes it is logged with
  // `what` (never silently swallowed); it ends that task, not the process.
  void spawn(asio::awaitable<void> task, std::string what);

  // Runs `fn` on the blocking pool and resumes the caller with its result (or its
  // exception) on the caller's executor. Pass a named job (`auto job = [..] {..};
  // co_await rt.run_blocking(std::move(job));`) or one capturing only references:
  // GCC 12 destroys a temporary lambda with owning captures written inside the
  // co_await expression twice.
  template <class F>
  auto run_blocking(F&& fn) -> asio::awaitable<std::invoke_result_t<std::decay_t<F>&>> {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    // GCC 12 destroys a prvalue argument of a coroutine twice when the parameter is
    // taken by value (a double free of whatever a job's captures own). So the job is
    // taken by reference (the caller's temporary lives across this co_await), moved
    // into a named local, and handed on as an xvalue; no temporary with a destructor
    // sits inside a co_await expression here.
    std::decay_t<F> job(std::forward<F>(fn));
    auto op = asio::co_spawn(blocking_.get_executor(), invoke_job(std::move(job)), asio::use_awaitable);
    if constexpr (std::is_void_v<R>) {
      co_await std::move(op);
    } else {
      R result = co_await std::move(op);
      co_return result;
    }
  }

  // Stops accepting work, waits for the worker threads. Idempotent.
  void shutdown();

private:
  template <class F>
  static asio::awaitable<std::invoke_result_t<F&>> invoke_job(F fn) {
    co_return fn();
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
  bool stopped_ = false;
};

} // namespace korvel
