/*
 * Parses a comma-separated filter text into a global level and per-target levels, and answers
 * whether a message passes. parse() sorts the directives from longest to shortest target, and
 * level_for() depends on that order, as it takes the first match. Parts that make no sense are
 * collected as problems and do not spoil the rest.
 */
#include "log_forwarder/log_filter.hpp"

#include "core/ascii.hpp"

#include <algorithm>
#include <cctype>

namespace korvel::log_forwarder {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Case and surrounding blanks do not matter. Other words, "warning" for instance, give nullopt.
std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
  const std::string l = ascii_lower(trim(text));
  if (l == "off") return spdlog::level::off;
  if (l == "error") return spdlog::level::err;
  if (l == "warn") return spdlog::level::warn;
  if (l == "info") return spdlog::level::info;
  if (l == "debug") return spdlog::level::debug;
  if (l == "trace") return spdlog::level::trace;
  return std::nullopt;
}

} // namespace

LogFilter LogFilter::parse(std::string_view spec) {
  LogFilter f;
  bool any = false;
  bool has_global = false;
  size_t start = 0;
  while (start <= spec.size()) {
    size_t end = spec.find(',', start);
    if (end == std::string_view::npos) end = spec.size();
    std::string_view part = trim(spec.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    any = true;
    auto eq = part.find('=');
    if (eq == std::string_view::npos) {
      // A bare level sets the global level, the last one winning; any other bare word is a target
      // shown from trace up, so "core" means "core=trace".
      if (auto level = parse_level(part)) {
        f.global_ = *level;
        has_global = true;
      } else {
        f.directives_.push_back({std::string(part), spdlog::level::trace});
      }
      continue;
    }
    std::string_view target = trim(part.substr(0, eq));
    auto level = parse_level(part.substr(eq + 1));
    // "=info" and "core=loud" both land here. They still count as content, so a text holding
    // nothing else ends with the global level off, not error.
    if (target.empty() || !level) {
      f.problems_.emplace_back(part);
      continue;
    }
    f.directives_.push_back({std::string(target), *level});
  }
  // An empty text gives errors only. "core=debug" alone turns everything else off, and
  // "info,core=debug" keeps info for the rest.
  if (!any) f.global_ = spdlog::level::err;
  else if (!has_global) f.global_ = spdlog::level::off;
  // Longest target first so the first match is the most specific; among equal
  // targets the later directive wins.
  std::stable_sort(f.directives_.begin(), f.directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  // Equal targets have equal length, so only neighbours of the same length are compared. The
  // stable sort kept their written order: "core=info,core=debug" leaves one entry at debug. After
  // an erase the next element moves into place j, hence the step back.
  for (size_t i = 0; i + 1 < f.directives_.size(); ++i) {
    for (size_t j = i + 1; j < f.directives_.size() && f.directives_[j].target.size() == f.directives_[i].target.size();
         ++j)
      if (f.directives_[j].target == f.directives_[i].target) {
        f.directives_[i].level = f.directives_[j].level;
        f.directives_.erase(f.directives_.begin() + static_cast<long>(j));
        --j;
      }
  }
  return f;
}

spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
  // A plain prefix test: "core" covers "core::net" and also "corelib".
  for (const auto& d : directives_)
    if (target.substr(0, d.target.size()) == d.target) return d.level;
  return global_;
}

bool LogFilter::admits(std::string_view target, spdlog::level::level_enum level) const {
  const auto min = level_for(target);
  // spdlog's levels rise from trace to off, so `>=` admits the more severe ones. As off is the
  // highest value, a message marked off would pass without the last test.
  return min != spdlog::level::off && level >= min && level != spdlog::level::off;
}

spdlog::level::level_enum LogFilter::most_verbose() const {
  auto best = global_;
  // The smallest value is the most verbose; off is the largest, so it remains only when nothing is
  // enabled.
  for (const auto& d : directives_) best = std::min(best, d.level);
  return best;
}

spdlog::color_mode parse_style(std::optional<std::string_view> style) {
  if (!style) return spdlog::color_mode::automatic;
  const std::string s = ascii_lower(trim(*style));
  if (s == "always") return spdlog::color_mode::always;
  if (s == "never") return spdlog::color_mode::never;
  return spdlog::color_mode::automatic;
}

} // namespace korvel::log_forwarder
