#pragma once
// The console logger's settings from the environment: the filter directives of
// KORVEL_LOG and the colour style of KORVEL_LOG_STYLE.
#include <spdlog/common.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::log_forwarder {

inline constexpr const char* kFilterVar = "KORVEL_LOG";
inline constexpr const char* kStyleVar = "KORVEL_LOG_STYLE";
inline constexpr const char* kDefaultFilter = "info";

// Comma-separated directives: a bare level ("warn") sets the global level; "target"
// admits every level of that target; "target=level" sets the target's level. A
// target directive applies to every target that begins with its text, and the
// longest matching one wins. Levels: off, error, warn, info, debug, trace (any case).
// Without a global level, targets no directive names log nothing, except that an
// empty filter means "error". Invalid directives are skipped and listed in `problems`.
class LogFilter {
public:
  static LogFilter parse(std::string_view spec);

  // The most verbose level the filter admits for `target` (off = nothing).
  spdlog::level::level_enum level_for(std::string_view target) const;
  bool admits(std::string_view target, spdlog::level::level_enum level) const;
  // The most verbose level admitted for any target.
  spdlog::level::level_enum most_verbose() const;

  const std::vector<std::string>& problems() const { return problems_; }

private:
  struct Directive {
    std::string target;
    spdlog::level::level_enum level;
  };
  spdlog::level::level_enum global_ = spdlog::level::off;
  std::vector<Directive> directives_; // longest target first
  std::vector<std::string> problems_;
};

// "always", "never" or "auto" (any case); anything else (or unset) is the console's
// default, auto: colour only when standard error is a terminal.
spdlog::color_mode parse_style(std::optional<std::string_view> style);

} // namespace korvel::log_forwarder
