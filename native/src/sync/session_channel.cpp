/*
 * Hands messages and the stop from any thread to one receiving task, with all state behind a
 * single mutex. Each push, stop or dropped sender changes the state under the lock, releases it
 * and then calls the waker, so the woken task sees the change. The sender classes tie their
 * lifetime to the channel: a moved-from sender holds no channel and reports nothing when
 * destroyed.
 */
#include "sync/session_channel.hpp"

namespace korvel::sync {

void SessionChannel::set_waker(std::function<void()> waker) {
  std::lock_guard l(mutex_);
  waker_ = std::move(waker);
}

bool SessionChannel::stop_requested() const {
  std::lock_guard l(mutex_);
  return stop_;
}

std::optional<protocol::ClientMessage> SessionChannel::try_pop() {
  std::lock_guard l(mutex_);
  if (queue_.empty()) return std::nullopt;
  auto m = std::move(queue_.front());
  queue_.pop_front();
  return m;
}

bool SessionChannel::queue_closed() const {
  std::lock_guard l(mutex_);
  // Checking both parts lets the receiver take what is still queued after the last sender has
  // gone.
  return queue_senders_ == 0 && queue_.empty();
}

std::deque<protocol::ClientMessage> SessionChannel::close_receiver() {
  std::lock_guard l(mutex_);
  receiver_gone_ = true;
  waker_ = nullptr;
  // Emptied under the same lock that sets receiver_gone_, so a concurrent push either lands in
  // this result or returns false.
  return std::exchange(queue_, {});
}

bool SessionChannel::push(protocol::ClientMessage message) {
  {
    std::lock_guard l(mutex_);
    if (receiver_gone_) return false;
    queue_.push_back(std::move(message));
  }
  wake();
  return true;
}

void SessionChannel::fire_stop() {
  {
    std::lock_guard l(mutex_);
    stop_ = true;
  }
  wake();
}

void SessionChannel::stop_sender_dropped() { fire_stop(); }

void SessionChannel::queue_sender_added() {
  std::lock_guard l(mutex_);
  ++queue_senders_;
}

void SessionChannel::queue_sender_dropped() {
  {
    std::lock_guard l(mutex_);
    --queue_senders_;
  }
  wake();
}

void SessionChannel::wake() {
  std::function<void()> w;
  {
    std::lock_guard l(mutex_);
    // Copied and called outside the lock, because the mutex is not recursive and a waker that used
    // the channel would deadlock.
    w = waker_;
  }
  if (w) w();
}

StopSender& StopSender::operator=(StopSender&& other) noexcept {
  if (this != &other) {
    // Assigning over a live sender stops the session it belonged to.
    if (channel_) channel_->stop_sender_dropped();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

StopSender::~StopSender() {
  if (channel_) channel_->stop_sender_dropped();
}

void StopSender::send() {
  // Moving the pointer out first makes a second send() and the destructor do nothing.
  if (auto c = std::move(channel_)) c->fire_stop();
}

QueueSender::QueueSender(std::shared_ptr<SessionChannel> channel) : channel_(std::move(channel)) {
  channel_->queue_sender_added();
}

QueueSender& QueueSender::operator=(QueueSender&& other) noexcept {
  if (this != &other) {
    if (channel_) channel_->queue_sender_dropped();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

QueueSender::~QueueSender() {
  if (channel_) channel_->queue_sender_dropped();
}

bool QueueSender::send(protocol::ClientMessage message) const { return channel_ && channel_->push(std::move(message)); }

} // namespace korvel::sync
