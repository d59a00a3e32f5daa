#pragma once
#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>

namespace korvel::log {

// The logger of a target (a module path such as "korvel::sync", or "korvel" for
// start-up). Every logger shares the process's sinks: the console on standard error
// and, once the application handle is known, the forwarder to the page.
std::shared_ptr<spdlog::logger> get(std::string_view target);

} // namespace korvel::log
