#pragma once
// The unbounded queue between the file-system watching thread and a game's watcher
// task, with the task's one-shot stop signal.
#include "watcher/raw_event.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <deque>
#include <mutex>
#include <optional>

namespace korvel::watcher {

// `push` never blocks on the consumer. The consumer side awaits on the io_context
// through an eventfd doorbell, so the producing thread never touches an Asio object:
// it stays safe whichever of the runtime and the watching thread is torn down first.
class RawQueue {
public:
  RawQueue();
  ~RawQueue();
  RawQueue(const RawQueue&) = delete;
  RawQueue& operator=(const RawQueue&) = delete;

  // From any thread. Dropped silently once the queue is closed.
  void push(RawItem item);
  // No producer is left: the consumer gets nullopt once the queue is drained.
  void close();
  // The one-shot stop signal: the consumer gets nullopt at its next wait.
  void stop();
  bool stopped() const;

  // The consumer's end of the doorbell, made once per consumer on its executor. It
  // wraps a duplicate descriptor, so its lifetime (tied to the io_context) never
  // closes the queue's own.
  boost::asio::posix::stream_descriptor make_bell(const boost::asio::any_io_executor& ex) const;
  // The next item, or nullopt when stopped or closed and drained. One consumer only.
  boost::asio::awaitable<std::optional<RawItem>> next(boost::asio::posix::stream_descriptor& bell);

  // Items waiting (for diagnostics and tests).
  size_t size() const;

private:
  void ring();
  std::optional<RawItem> try_take(bool& finished);

  mutable std::mutex mutex_;
  std::deque<RawItem> items_;
  bool closed_ = false;
  bool stopped_ = false;
  int doorbell_ = -1; // eventfd
};

} // namespace korvel::watcher
