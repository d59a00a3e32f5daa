/*
 * Sends log records two ways: to the console when the environment's filter admits them, and to the
 * page as JSON events when they are info or above. init builds the filter and console sink and
 * installs the LogForwarder, which holds a reference to one process-wide handle cell. Until
 * set_app_handle fills that cell, forward finds null and drops the record for the page. The
 * installed sink needs no change when the cell is filled.
 */
#include "log_forwarder/log_forwarder.hpp"

#include "core/json.hpp"
#include "core/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace korvel::log_forwarder {
namespace {

const char* level_text(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::critical:
    case spdlog::level::err: return "error";
    case spdlog::level::warn: return "warn";
    default: return "info";
  }
}

// Set while this thread is forwarding: anything the event sink logs meanwhile goes
// to the console only, so forwarding can never recurse.
thread_local bool t_forwarding = false;

AppHandleCell& process_cell() {
  static auto* cell = new AppHandleCell; // never destroyed, like the loggers
  return *cell;
}

} // namespace

// The exchange lets one caller win even when several race. The winner writes keep_ before the
// release store, so a thread that gets a non-null pointer through get's acquire load sees a held
// sink.
bool AppHandleCell::offer(std::shared_ptr<EventSink> events) {
  if (claimed_.exchange(true)) return false;
  keep_ = std::move(events);
  ptr_.store(keep_.get(), std::memory_order_release);
  return true;
}

boost::json::object log_line_payload(spdlog::level::level_enum level, std::string_view target, std::string_view message,
                                     uint64_t ts_ms) {
  boost::json::object o;
  o["level"] = level_text(level);
  o["target"] = json::sanitize_utf8(target);
  o["message"] = json::sanitize_utf8(message);
  o["ts_ms"] = ts_ms;
  return o;
}

uint64_t now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

LogForwarder::LogForwarder(LogFilter filter, std::shared_ptr<spdlog::sinks::sink> console, const AppHandleCell& handle)
    : filter_(std::move(filter)), console_(std::move(console)), handle_(handle) {}

void LogForwarder::log(const spdlog::details::log_msg& msg) {
  const std::string_view target(msg.logger_name.data(), msg.logger_name.size());
  if (filter_.admits(target, msg.level)) console_->log(msg);
  // The filter governs the console alone: under "warn", an info record that arrives here still
  // goes on to the page. Debug and trace stop here, so level_text's fallback to "info" never
  // mislabels them.
  if (msg.level < spdlog::level::info || msg.level == spdlog::level::off) return;
  if (target.substr(0, kOwnTarget.size()) == kOwnTarget) return;
  if (t_forwarding) return;
  forward(msg);
}

void LogForwarder::forward(const spdlog::details::log_msg& msg) {
  EventSink* events = handle_.get();
  if (!events) return;
  t_forwarding = true;
  try {
    auto payload = log_line_payload(msg.level, {msg.logger_name.data(), msg.logger_name.size()},
                                    {msg.payload.data(), msg.payload.size()}, now_ms());
    events->emit(kLogEvent, json::to_text(payload));
  } catch (...) {
    // A failed emit is dropped: the console has the line already.
  }
  // Reached after a failure too, since the catch swallows everything; a flag left set would end
  // forwarding from this thread.
  t_forwarding = false;
}

void init() {
  const char* filter_env = std::getenv(kFilterVar);
  std::string_view spec = filter_env ? filter_env : "";
  // LogFilter reads an empty filter as "error", so a blank or unset variable is replaced before
  // parsing.
  if (spec.find_first_not_of(" \t") == std::string_view::npos) spec = kDefaultFilter;
  const char* style_env = std::getenv(kStyleVar);

  auto filter = LogFilter::parse(spec);
  auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(
      parse_style(style_env ? std::optional<std::string_view>(style_env) : std::nullopt));
  // Both values are taken before the filter is moved into the forwarder.
  const auto max = filter.most_verbose();
  const auto problems = filter.problems();
  auto forwarder = std::make_shared<LogForwarder>(std::move(filter), console, process_cell());
  if (!log::install(forwarder, max)) return;
  for (const auto& p : problems)
    std::fprintf(stderr, "warning: invalid %s directive '%s', ignoring it\n", kFilterVar, p.c_str());
}

void set_app_handle(App& app) {
  if (!process_cell().offer(app.ports().events)) return;
  log::get(kOwnTarget)->info("[log-forwarder] frontend log forwarding enabled");
}

} // namespace korvel::log_forwarder
