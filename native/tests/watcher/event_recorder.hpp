#pragma once
// An event sink that keeps every event the core emits, for the watcher suites.
#include "core/ports.hpp"

#include <boost/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvel::test {

struct RecordedEvent {
  std::string name;
  std::string payload_text;
  boost::json::object payload;

  std::string str(const char* key) const {
    auto* v = payload.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
  }
};

class EventRecorder : public EventSink {
public:
  void emit(std::string_view event, std::string payload_json) override {
    RecordedEvent e{std::string(event), payload_json, boost::json::parse(payload_json).as_object()};
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
    cv_.notify_all();
  }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Waits until `done` holds for the events so far; false when `limit` passed first
  // (a hang guard, not a speed check).
  bool wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return done(events_); });
  }

  // The events so far, removed in the same step: one emitted between a read and a
  // separate clear would be lost.
  std::vector<RecordedEvent> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<RecordedEvent> events_;
};

} // namespace korvel::test
