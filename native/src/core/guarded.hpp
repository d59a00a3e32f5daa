#pragma once
#include "core/error.hpp"

#include <atomic>
#include <exception>
#include <mutex>

namespace korvel {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

// A value behind a mutex that remembers when a holder left by an exception: every
// later lock() then fails with "poisoned lock: another task failed inside" instead of
// handing out data a failed task may have left half-changed.
template <class T>
class Guarded {
public:
  // Holds the mutex for its scope. Not copyable or movable: `auto l = g.lock();`
  // relies on guaranteed copy elision. Never hold one across a co_await.
  class Lock {
  public:
    explicit Lock(Guarded& g) : g_(g), lock_(g.mutex_), exceptions_(std::uncaught_exceptions()) {
      // Thrown before the constructor completes, so the destructor (which would mark
      // the lock again) does not run; lock_ releases the mutex.
      if (g_.poisoned_.load()) throw Error(kPoisonedLock);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() {
      if (std::uncaught_exceptions() > exceptions_) g_.poisoned_.store(true);
    }
    T& operator*() { return g_.value_; }
    T* operator->() { return &g_.value_; }

  private:
    Guarded& g_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  Lock lock() { return Lock(*this); }
  bool poisoned() const { return poisoned_.load(); }

private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

} // namespace korvel
