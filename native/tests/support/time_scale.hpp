#pragma once
// Waits in tests are bounds for failure, never measurements. Sanitizer builds and
// crowded machines run many times slower, so every bound is stretched by
// KORVEL_TEST_TIME_SCALE (default 1, at most 20) instead of being tuned per test.
#include <chrono>
#include <cstdlib>

namespace korvel::test {

inline double time_scale() {
  static const double scale = [] {
    const char* raw = std::getenv("KORVEL_TEST_TIME_SCALE");
    double v = raw ? std::strtod(raw, nullptr) : 1.0;
    return v >= 1.0 && v <= 20.0 ? v : 1.0;
  }();
  return scale;
}

inline std::chrono::milliseconds scaled(std::chrono::milliseconds bound) {
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(bound.count()) * time_scale()));
}

} // namespace korvel::test
