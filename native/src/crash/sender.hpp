#pragma once
// The reporter of a process: installs the capture and sends the reports waiting in
// its folder on a thread of its own.
#include "crash/settings.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvel::crash {

class Reporter {
public:
  // Installs the fatal-signal and terminate handlers and starts the sender thread.
  // Only the first reporter of a process installs handlers.
  static std::unique_ptr<Reporter> start(Settings settings);
  ~Reporter();
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  const Settings& settings() const { return settings_; }
  // Waits until the sender has gone through the reports that were pending at start;
  // false when `timeout` ran out first.
  bool wait_idle(std::chrono::milliseconds timeout);

private:
  explicit Reporter(Settings settings);
  void send_pending();
  bool send_one(const Endpoint& endpoint, const std::string& body);

  Settings settings_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool idle_ = false;
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

} // namespace korvel::crash
