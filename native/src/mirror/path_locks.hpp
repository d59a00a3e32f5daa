#pragma once
// One-at-a-time access to a mirror file. Every writer of a file in a mirror folder
// (cloud writes and deletes, local edits, file downloads) goes through the same
// temporary sibling name, so two writers of one file running together could
// interleave their bytes or rename each other's half-written file. They take the
// file's lock first.
#include <boost/asio/awaitable.hpp>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvel::mirror {

class PathLocks {
public:
  // Holds one file's lock until destroyed (or released). Movable, not copyable.
  class Guard {
  public:
    Guard() = default;
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }
    void release();
    bool holds() const { return owner_ != nullptr; }

  private:
    friend class PathLocks;
    Guard(PathLocks* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
    PathLocks* owner_ = nullptr;
    std::string key_;
  };

  PathLocks() = default;
  PathLocks(const PathLocks&) = delete;
  PathLocks& operator=(const PathLocks&) = delete;

  // Waits, without occupying a thread, until the lock of `target` (the file's
  // absolute path) is free, then takes it. Waiters are served first come, first
  // served.
  boost::asio::awaitable<Guard> lock(const std::string& target);

  // The same for code running on a plain thread (the blocking pool).
  Guard lock_blocking(const std::string& target);

  // The process-wide table every writer of mirror files shares.
  static PathLocks& shared();

  // Number of files locked right now (for tests and diagnostics).
  size_t held_count();

private:
  struct Entry {
    std::deque<std::function<void()>> waiters; // each wakes one waiter, handing it the lock
  };
  // True when the lock was free and is now taken; otherwise `wake` is queued.
  bool take_or_enqueue(const std::string& key, std::function<void()> wake);
  void unlock(const std::string& key);

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> held_; // present = locked
};

} // namespace korvel::mirror
