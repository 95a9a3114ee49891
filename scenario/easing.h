// The eased motion shared by the pan and the overlay-layer tweens: one coordinate from its start to its end.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/graphics/sine_table.h"

// The angle of the eased curves, whole degrees 0-90, for `elapsed` of `duration` (> 0) milliseconds.
inline int32_t EaseAngle(uint64_t elapsed, uint64_t duration) {
  if (duration == 0) return 90;
  return static_cast<int32_t>(std::min<uint64_t>(90, elapsed * 90 / duration));
}

// The coordinate between `from` and `to` after `elapsed` of `duration` (> 0) milliseconds; easing 0 linear, 1 fast
// start, 2 from the end back towards the start (s + (v - s) S(t + 90)), 3 logarithmic fast start, 4 logarithmic
// slow start. The result never leaves the range between the two ends; callers pass only easings 0-4.
inline int32_t EaseValue(int easing, int32_t from, int32_t to, uint64_t elapsed, uint64_t duration) {
  if (from == to || duration == 0) return to;
  const int64_t lo = std::min(from, to), hi = std::max(from, to);
  const int64_t span = int64_t(to) - from;
  if (easing == 0) {
    // Magnitude in unsigned 64-bit, truncated, then signed: the displacement truncates toward zero.
    const uint64_t e = std::min(elapsed, duration);
    const uint64_t moved = static_cast<uint64_t>(span < 0 ? -span : span) * e / duration;
    return static_cast<int32_t>(span < 0 ? from - int64_t(moved) : from + int64_t(moved));
  }
  const int32_t t = EaseAngle(elapsed, duration);
  double value = 0;
  switch (easing) {
    case 1:
      value = from + span * SinDeg(t);
      break;
    case 2:
      value = from + span * SinDeg(t + 90);
      break;
    case 3:
      value = from + span * std::log10(10 * SinDeg(t));  // -inf at t = 0: limited to the start below
      break;
    default:
      value = to - span * std::log10(10 * SinDeg(t + 90));  // -inf at t = 90: limited to the end below
      break;
  }
  // Limited in floating point first: an infinite or out-of-range value must not reach the integer conversion.
  if (!(value > double(lo))) return static_cast<int32_t>(lo);
  if (!(value < double(hi))) return static_cast<int32_t>(hi);
  return static_cast<int32_t>(value);  // truncation toward zero
}
