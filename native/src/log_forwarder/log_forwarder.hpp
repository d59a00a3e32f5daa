#pragma once
// The process logger: a console logger on standard error, configured from
// KORVEL_LOG / KORVEL_LOG_STYLE, that also sends every error, warn and info record
// to the page as "korvel://log" once the application handle is known.
#include "core/app.hpp"
#include "log_forwarder/log_filter.hpp"

#include <spdlog/sinks/sink.h>
#include <boost/json/object.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace korvel::log_forwarder {

inline constexpr const char* kLogEvent = "korvel://log";
inline constexpr std::string_view kOwnTarget = "korvel::log_forwarder";

// The process-wide cell of the application handle: empty at start, set at most
// once, never cleared. Holds the application's event sink, which outlives every
// logging thread.
class AppHandleCell {
public:
  // False (and the offered handle dropped) when a handle is held already.
  bool offer(std::shared_ptr<EventSink> events);
  EventSink* get() const { return ptr_.load(std::memory_order_acquire); }

private:
  std::atomic<bool> claimed_{false};
  std::shared_ptr<EventSink> keep_;
  std::atomic<EventSink*> ptr_{nullptr};
};

// `LogLinePayload`: {level, target, message, ts_ms}, keys in this order.
boost::json::object log_line_payload(spdlog::level::level_enum level, std::string_view target, std::string_view message,
                                     uint64_t ts_ms);
// Milliseconds since the Unix epoch now; 0 if the clock reads before the epoch.
uint64_t now_ms();

// The installed logger (a sink every target's logger writes to).
class LogForwarder final : public spdlog::sinks::sink {
public:
  LogForwarder(LogFilter filter, std::shared_ptr<spdlog::sinks::sink> console, const AppHandleCell& handle);

  void log(const spdlog::details::log_msg& msg) override;
  void flush() override {}
  void set_pattern(const std::string& pattern) override { console_->set_pattern(pattern); }
  void set_formatter(std::unique_ptr<spdlog::formatter> f) override { console_->set_formatter(std::move(f)); }

  const LogFilter& filter() const { return filter_; }

private:
  void forward(const spdlog::details::log_msg& msg);

  LogFilter filter_;
  std::shared_ptr<spdlog::sinks::sink> console_;
  const AppHandleCell& handle_;
};

// Builds the console logger from the environment and installs the forwarder as the
// process logger. A second call changes nothing.
void init();

// Offers the application's handle to the process-wide cell; the first call enables
// forwarding and logs that it did, later calls are ignored silently.
void set_app_handle(App& app);

} // namespace korvel::log_forwarder
