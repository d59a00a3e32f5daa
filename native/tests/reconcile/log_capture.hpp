/*
 * Appends an extra text sink to one target's logger for the lifetime of an object, so a test can
 * search what was logged. The constructor attaches the sink, text() and count() read the string
 * buffer it fills, and the destructor detaches it.
 */
#pragma once
#include "core/log.hpp"

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace korvel::test {

// Collects the lines one log target writes while it lives.
class LogCapture {
public:
  explicit LogCapture(std::string target)
      : target_(std::move(target)), sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
    sink_->set_pattern("%l %v");
    log::get(target_)->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = log::get(target_)->sinks();
    // Matched by pointer, so the logger's other sinks stay. The sink writes into out_ by reference
    // and has to leave the logger before out_ is destroyed.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  std::string text() const { return out_.str(); }
  size_t count(const std::string& needle) const {
    const std::string t = text();
    size_t n = 0;
    // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
    for (size_t at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1)) ++n;
    return n;
  }

private:
  std::string target_;
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

} // namespace korvel::test
