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
  // exception) on the caller's executor.
  template <class F>
  auto run_blocking(F fn) -> asio::awaitable<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    // A named job, not a lambda temporary in the co_await expression: GCC 12 destroys
    // such temporaries twice.
    auto job = [fn = std::move(fn)]() mutable -> asio::awaitable<R> { co_return fn(); };
    co_return co_await asio::co_spawn(blocking_.get_executor(), std::move(job), asio::use_awaitable);
  }

  // Stops accepting work, waits for the worker threads. Idempotent.
  void shutdown();

private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
  bool stopped_ = false;
};

} // namespace korvel
