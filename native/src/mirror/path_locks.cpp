/*
 * Grants one exclusive lock per key, to coroutines and blocking threads through the same table. A
 * key is locked while held_ has an entry for it, and callers who find one queue a wake function
 * there. Releasing a Guard wakes the oldest waiter, or removes the entry when nobody waits. The
 * mutex covers only the table and is not held while a wake function runs.
 */
#include "mirror/path_locks.hpp"

#include "core/resumer.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>

namespace korvel::mirror {
namespace asio = boost::asio;

PathLocks::Guard::Guard(Guard&& other) noexcept : owner_(other.owner_), key_(std::move(other.key_)) {
  // A Guard without an owner releases nothing, so the lock is given back once, by the new holder.
  other.owner_ = nullptr;
}

PathLocks::Guard& PathLocks::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = other.owner_;
    key_ = std::move(other.key_);
    other.owner_ = nullptr;
  }
  return *this;
}

void PathLocks::Guard::release() {
  if (!owner_) return;
  PathLocks* owner = owner_;
  // Cleared before unlocking, so a repeated release() does nothing.
  owner_ = nullptr;
  owner->unlock(key_);
}

bool PathLocks::take_or_enqueue(const std::string& key, std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = held_.try_emplace(key);
  // A new entry means the key was free. wake is then not stored, and the caller carries on by
  // itself.
  if (inserted) return true;
  it->second.waiters.push_back(std::move(wake));
  return false;
}

void PathLocks::unlock(const std::string& key) {
  std::function<void()> next;
  {
    std::lock_guard lock(mutex_);
    auto it = held_.find(key);
    if (it == held_.end()) return;
    if (it->second.waiters.empty()) {
      held_.erase(it);
      return;
    }
    // The entry stays: the lock passes straight to the next waiter.
    next = std::move(it->second.waiters.front());
    it->second.waiters.pop_front();
  }
  // Runs after the mutex is given up, because the woken side may come straight back to this table.
  next();
}

asio::awaitable<PathLocks::Guard> PathLocks::lock(const std::string& target) {
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [this, &target](auto handler) {
        auto wake = resumer(std::move(handler));
        // On a free key nobody else would call wake, so it is called here and the coroutine
        // resumes the same way in both cases.
        if (take_or_enqueue(target, wake)) wake();
      },
      asio::use_awaitable);
  co_return Guard(this, target);
}

PathLocks::Guard PathLocks::lock_blocking(const std::string& target) {
  struct Signal {
    std::mutex m;
    std::condition_variable cv;
    bool granted = false;
  };
  // Shared ownership keeps the Signal alive until notify_one has returned, even if the waiting
  // thread has already left this function.
  auto signal = std::make_shared<Signal>();
  auto wake = [signal] {
    {
      std::lock_guard l(signal->m);
      signal->granted = true;
    }
    signal->cv.notify_one();
  };
  if (!take_or_enqueue(target, wake)) {
    std::unique_lock l(signal->m);
    signal->cv.wait(l, [&] { return signal->granted; });
  }
  return Guard(this, target);
}

PathLocks& PathLocks::shared() {
  static PathLocks table;
  return table;
}

size_t PathLocks::held_count() {
  std::lock_guard lock(mutex_);
  return held_.size();
}

} // namespace korvel::mirror
