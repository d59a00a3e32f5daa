#pragma once
// Writing a crash report when the program dies: the fatal-signal handler (which only
// makes async-signal-safe calls), the terminate handler and fatal faults the program
// reports itself. One report per process, into the settings' folder.
#include "crash/settings.hpp"

#include <string_view>

namespace korvel::crash {

// Prepares the report's fixed lines and installs the fatal-signal and terminate
// handlers. Call once per process.
void install_handlers(const Settings& settings);

// Writes a report for a fatal fault of the program itself (no-op before
// install_handlers).
void report_fatal(std::string_view message);

} // namespace korvel::crash
