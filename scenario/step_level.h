// Progress of a timed story step: how far its time has run on a scale (255 for a level, 180 or 90 for an angle, ...)
// and whether the step is over. Every timed mode and sequence measures its time through this one helper.
#pragma once

#include <algorithm>
#include <cstdint>

struct StepProgress {
  int64_t value = 0;   // elapsed x scale / duration, exact (never wrapped)
  bool done = false;   // the value reached the scale, or the duration is 0 or less
  int32_t stored = 0;  // min(value, scale): what a level field may hold
};

// A stalled frame (a modal box, a suspend) can make the elapsed time far larger than the duration; the product is
// taken in 64 bits so it never wraps back to the start. A duration of 0 or less ends the step at once at its end.
inline StepProgress MeasureStep(uint32_t elapsedMs, int64_t durationMs, int32_t scale = 255) {
  StepProgress p;
  if (durationMs <= 0) {
    p.value = scale;
    p.done = true;
    p.stored = scale;
    return p;
  }
  p.value = static_cast<int64_t>(elapsedMs) * scale / durationMs;
  p.done = p.value >= scale;
  p.stored = static_cast<int32_t>(std::min<int64_t>(p.value, scale));
  return p;
}
