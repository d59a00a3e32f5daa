#pragma once
// Test ports: an EventSink that records every event, and a capture of log lines of the
// given targets. Both are safe to read while tasks are still emitting.
#include "core/ports.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::testing {

struct RecordedEvent {
  std::string name;
  std::string payload; // compact JSON text

  // The payload's string member `key`; empty when it has none.
  std::string str(const char* key) const;
};

class RecordingEvents : public EventSink {
public:
  void emit(std::string_view event, std::string payload_json) override;
  std::vector<RecordedEvent> all() const;
  std::vector<std::string> names() const;
  // Events named exactly `name`.
  std::vector<RecordedEvent> named(std::string_view name) const;
  std::size_t count(std::string_view name) const;
  bool wait_for_count(std::string_view name, std::size_t n,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const;
  // Waits until `done` holds for the events so far; false when `limit` passed first
  // (a hang guard, not a speed check).
  bool wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // The events so far, removed in the same step: one emitted between a read and a
  // separate clear would be lost.
  std::vector<RecordedEvent> take();
  void clear();

  // Runs at the start of every emit, before the event is kept (a test makes the sink
  // slow or failing with it). Set before events flow.
  std::function<void()> on_emit;

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<RecordedEvent> events_;
};

// Captures the lines of the loggers of `targets` (installed once per process; the
// console keeps its lines too). Each line is "<level> <message>", e.g. "warn [sync] ...".
class LogCapture {
public:
  static LogCapture& install(const std::vector<std::string>& targets, bool debug = false);
  std::vector<std::string> lines() const;
  // Lines containing `needle`.
  std::vector<std::string> matching(std::string_view needle) const;
  // All lines, one per line of text (for failure messages and substring checks).
  std::string text() const;
  void clear();
  void add(std::string line);

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

} // namespace korvel::testing
