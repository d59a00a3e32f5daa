/*
 * Passes raw items from a producing thread to one awaiting consumer. Items and the two end flags
 * live under the mutex, and each change to them is followed by a ring of the eventfd. The consumer
 * takes from the deque first and sleeps on its bell only when there is nothing to take and no end
 * to report.
 */
#include "watcher/raw_queue.hpp"

#include "core/error.hpp"

#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace korvel::watcher {
namespace asio = boost::asio;

RawQueue::RawQueue() {
  doorbell_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (doorbell_ < 0) throw Error(std::string("could not create event queue: ") + std::strerror(errno));
}

RawQueue::~RawQueue() {
  if (doorbell_ >= 0) ::close(doorbell_);
}

void RawQueue::ring() {
  std::uint64_t one = 1;
  // A full counter (never in practice) still leaves the doorbell readable.
  [[maybe_unused]] auto n = ::write(doorbell_, &one, sizeof one);
}

void RawQueue::push(RawItem item) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || stopped_) return;
    items_.push_back(std::move(item));
  }
  ring();
}

void RawQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ring();
}

void RawQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  ring();
}

bool RawQueue::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

size_t RawQueue::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

// Stop wins over waiting items, which are then never handed out; close lets them drain first.
// `finished` tells an ended queue from one that is merely empty.
std::optional<RawItem> RawQueue::try_take(bool& finished) {
  std::lock_guard lock(mutex_);
  finished = false;
  if (stopped_) {
    finished = true;
    return std::nullopt;
  }
  if (!items_.empty()) {
    auto item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  finished = closed_;
  return std::nullopt;
}

asio::posix::stream_descriptor RawQueue::make_bell(const asio::any_io_executor& ex) const {
  // The duplicate shares the eventfd's counter and its non-blocking mode, so a ring on the
  // original wakes the consumer and its read cannot block.
  int fd = ::fcntl(doorbell_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw Error(std::string("could not wait for file events: ") + std::strerror(errno));
  return asio::posix::stream_descriptor(ex, fd);
}

asio::awaitable<std::optional<RawItem>> RawQueue::next(asio::posix::stream_descriptor& bell) {
  const int fd = bell.native_handle();
  for (;;) {
    bool finished = false;
    if (auto item = try_take(finished)) co_return item;
    if (finished) co_return std::nullopt;
    std::uint64_t count = 0;
    // The ring just consumed may belong to an item pushed after try_take looked, so waiting now
    // could sleep with that item queued.
    if (::read(fd, &count, sizeof count) > 0) continue; // re-check after draining the bell
    co_await bell.async_wait(asio::posix::descriptor_base::wait_read, asio::use_awaitable);
  }
}

} // namespace korvel::watcher
