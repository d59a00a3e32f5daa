/*
 * Keeps emitted events and log lines in memory, so that tests can inspect them while other threads
 * go on producing more. Events enter through emit, which stores them under a mutex and wakes
 * wait_for; the readers hand out copies. Log lines take a separate path: install attaches one
 * shared sink to the chosen loggers, and that sink forwards each message to a single process-wide
 * LogCapture with its own mutex.
 */
#include "support/recording_events.hpp"

#include "core/log.hpp"
#include "support/fake_sync_server.hpp"

#include <spdlog/sinks/base_sink.h>
#include <boost/json.hpp>

#include <set>
#include <utility>

namespace korvel::testing {

std::string RecordedEvent::str(const char* key) const {
  // Parsing throws on malformed JSON. A payload such as {"n":5} gives an empty string for "n", as
  // its value is not a string.
  boost::json::value v = boost::json::parse(payload);
  auto* member = v.is_object() ? v.as_object().if_contains(key) : nullptr;
  return member && member->is_string() ? std::string(member->as_string()) : std::string();
}

void RecordingEvents::emit(std::string_view event, std::string payload_json) {
  // Runs outside the lock, so a slow hook does not block readers; if it throws, the event is not
  // recorded.
  if (on_emit) on_emit();
  std::lock_guard l(mutex_);
  events_.push_back({std::string(event), std::move(payload_json)});
  cv_.notify_all();
}

std::vector<RecordedEvent> RecordingEvents::all() const {
  std::lock_guard l(mutex_);
  return events_;
}

std::vector<std::string> RecordingEvents::names() const {
  std::lock_guard l(mutex_);
  std::vector<std::string> out;
  for (const auto& e : events_) out.push_back(e.name);
  return out;
}

std::vector<RecordedEvent> RecordingEvents::named(std::string_view name) const {
  std::lock_guard l(mutex_);
  std::vector<RecordedEvent> out;
  for (const auto& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

std::size_t RecordingEvents::count(std::string_view name) const { return named(name).size(); }

bool RecordingEvents::wait_for_count(std::string_view name, std::size_t n, std::chrono::milliseconds limit) const {
  // No lock is held here, because count takes the mutex on each check.
  return FakeSyncServer::wait_until([&] { return count(name) >= n; }, limit);
}

bool RecordingEvents::wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                               std::chrono::milliseconds limit) const {
  std::unique_lock l(mutex_);
  // done runs with mutex_ held, so it must use the vector it is given; calling back into this
  // object would deadlock.
  return cv_.wait_for(l, limit, [&] { return done(events_); });
}

std::vector<RecordedEvent> RecordingEvents::take() {
  std::lock_guard l(mutex_);
  return std::exchange(events_, {});
}

void RecordingEvents::clear() {
  std::lock_guard l(mutex_);
  events_.clear();
}

namespace {
// Adapts spdlog to LogCapture. The base class holds its mutex around sink_it_, so calls from
// several loggers come one at a time.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
  explicit CaptureSink(LogCapture& capture) : capture_(capture) {}

protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    auto level = spdlog::level::to_string_view(msg.level);
    // The message only views its text for the duration of the call, so both parts are copied. The
    // payload is the bare message, without the logger's output pattern.
    capture_.add(std::string(level.data(), level.size()) + " " + std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}

private:
  LogCapture& capture_;
};
} // namespace

// Returns the same capture on each call, including lines from earlier tests unless clear was
// called. Passing debug lowers the level even for a logger installed before, and a later call
// without it does not restore the level.
LogCapture& LogCapture::install(const std::vector<std::string>& targets, bool debug) {
  static LogCapture capture;
  static std::mutex mutex;
  static std::set<std::string> installed;
  static auto sink = std::make_shared<CaptureSink>(capture);
  std::lock_guard l(mutex);
  for (const auto& t : targets) {
    auto logger = log::get(t);
    if (debug) logger->set_level(spdlog::level::debug);
    // Adding the sink twice to one logger would record its lines twice.
    if (installed.insert(t).second) logger->sinks().push_back(sink);
  }
  return capture;
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard l(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::matching(std::string_view needle) const {
  std::lock_guard l(mutex_);
  std::vector<std::string> out;
  for (const auto& line : lines_)
    if (line.find(needle) != std::string::npos) out.push_back(line);
  return out;
}

std::string LogCapture::text() const {
  std::lock_guard l(mutex_);
  std::string out;
  // Each line gets its newline, the last one included; no lines give an empty string.
  for (const auto& line : lines_) out.append(line).push_back('\n');
  return out;
}

void LogCapture::clear() {
  std::lock_guard l(mutex_);
  lines_.clear();
}

void LogCapture::add(std::string line) {
  std::lock_guard l(mutex_);
  lines_.push_back(std::move(line));
}

} // namespace korvel::testing
