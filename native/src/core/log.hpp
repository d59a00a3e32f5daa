#pragma once
#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>

namespace korvel::log {

// The logger of a target (a module path such as "korvel::sync", or "korvel" for
// start-up). Every logger writes to the one process sink: until the process logger
// is installed a plain console on standard error at level info, afterwards the log
// forwarder (console with its filter, plus the page once the application is known).
std::shared_ptr<spdlog::logger> get(std::string_view target);

// Installs the process sink and the process's maximum level (the most verbose level
// any record may have; more verbose records are never produced). Only the first call
// takes effect: it answers false, changing nothing, when a sink is installed already.
bool install(std::shared_ptr<spdlog::sinks::sink> sink, spdlog::level::level_enum max_level);

// The process's maximum level (info until install()).
spdlog::level::level_enum max_level();

} // namespace korvel::log
