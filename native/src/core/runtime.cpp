/*
 * Runs tasks on worker threads that share one io_context, beside a separate pool for blocking
 * work. The work guard keeps idle workers inside run() until shutdown() ends them.
 */
#include "core/runtime.hpp"

#include "core/log.hpp"

namespace korvel {

Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads)
    : work_(asio::make_work_guard(io_)), blocking_(blocking_threads ? blocking_threads : 8) {
  if (worker_threads == 0) worker_threads = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < worker_threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(asio::awaitable<void> task, std::string what) {
  asio::co_spawn(io_, std::move(task), [what = std::move(what)](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      log::get("korvel")->error("task {} failed: {}", what, ex.what());
    } catch (...) { log::get("korvel")->error("task {} failed with an unknown exception", what); }
  });
}

void Runtime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  work_.reset();
  // Makes run() return without draining the queue, so tasks still pending do not finish.
  io_.stop();
  // Must not happen on a worker thread: a thread cannot join itself.
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  blocking_.stop();
  blocking_.join();
}

} // namespace korvel
