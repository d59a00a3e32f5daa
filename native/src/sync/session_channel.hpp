#pragma once
// The way into one session task: its unbounded queue of outbound messages and its
// one-shot stop signal. Senders live in the SessionHandle (and may be used from any
// thread); the task is the only receiver. Dropping every sender closes the queue;
// dropping the stop sender without sending counts as a stop.
#include "protocol/messages.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace korvel::sync {

class SessionChannel {
public:
  // ---- receiver side (the session task) -----------------------------------------
  // Called (from the sender's thread) after every change a waiting task must see.
  void set_waker(std::function<void()> waker);
  bool stop_requested() const;
  std::optional<protocol::ClientMessage> try_pop();
  bool queue_closed() const; // every sender gone and nothing left
  // Ends the queue: later pushes fail. Answers what was still queued.
  std::deque<protocol::ClientMessage> close_receiver();

  // ---- sender side ----------------------------------------------------------------
  // False when the receiver has ended (the message is not taken).
  bool push(protocol::ClientMessage message);
  void fire_stop();
  void stop_sender_dropped();
  void queue_sender_added();
  void queue_sender_dropped();

private:
  void wake();

  mutable std::mutex mutex_;
  std::deque<protocol::ClientMessage> queue_;
  int queue_senders_ = 0;
  bool receiver_gone_ = false;
  bool stop_ = false;
  std::function<void()> waker_;
};

// The one-shot stop sender. Moving leaves the source empty; destroying an unsent
// sender closes the stop channel, which the task also takes as a stop.
class StopSender {
public:
  explicit StopSender(std::shared_ptr<SessionChannel> channel) : channel_(std::move(channel)) {}
  StopSender(StopSender&&) noexcept = default;
  StopSender& operator=(StopSender&&) noexcept;
  ~StopSender();
  void send();

private:
  std::shared_ptr<SessionChannel> channel_;
};

// A sender of the outbound queue.
class QueueSender {
public:
  explicit QueueSender(std::shared_ptr<SessionChannel> channel);
  QueueSender(QueueSender&&) noexcept = default;
  QueueSender& operator=(QueueSender&&) noexcept;
  ~QueueSender();
  // False when the session task has ended ("Sync session is closed").
  bool send(protocol::ClientMessage message) const;

private:
  std::shared_ptr<SessionChannel> channel_;
};

} // namespace korvel::sync
