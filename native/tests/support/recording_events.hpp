#pragma once
// Test ports: an EventSink that records every event, and a capture of log lines of the
// given targets. Both are safe to read while tasks are still emitting.
#include "core/ports.hpp"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::testing {

struct RecordedEvent {
  std::string name;
  std::string payload; // compact JSON text
};

class RecordingEvents : public EventSink {
public:
  void emit(std::string_view event, std::string payload_json) override;
  std::vector<RecordedEvent> all() const;
  std::vector<std::string> names() const;
  // Events whose name starts with `prefix`.
  std::vector<RecordedEvent> named(std::string_view name) const;
  std::size_t count(std::string_view name) const;
  bool wait_for_count(std::string_view name, std::size_t n,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const;
  void clear();

private:
  mutable std::mutex mutex_;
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
