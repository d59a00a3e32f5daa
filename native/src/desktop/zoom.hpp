#pragma once
// The zoom ladder of the main web view.
#include <array>

namespace korvel::desktop {

inline constexpr std::array<double, 9> kZoomLadder = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5};

// The first step above `current` + 0.001, or the top step: a factor on (or within
// 0.001 of) a step moves to the neighbouring step instead of staying.
inline double zoom_in_step(double current) {
  for (double s : kZoomLadder)
    if (s > current + 0.001) return s;
  return kZoomLadder.back();
}

// The first step below `current` - 0.001, from the top down, or the bottom step.
inline double zoom_out_step(double current) {
  for (auto it = kZoomLadder.rbegin(); it != kZoomLadder.rend(); ++it)
    if (*it < current - 0.001) return *it;
  return kZoomLadder.front();
}

} // namespace korvel::desktop
