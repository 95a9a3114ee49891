// Cursor glide.
#include "engine/runtime/cursor_glide.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/runtime/input.h"

// Widened to 64 bits so that elapsed × 90 cannot overflow; for example, 75 ms gives 75 × 90 / 150
// = 45.
uint16_t CursorGlideAngle(uint32_t elapsedMs) {
  // Held at the end: a stalled frame (a modal box, a suspend) must end the glide, not wrap it back to its start.
  const uint64_t angle = uint64_t{elapsedMs} * 90 / kCursorGlideMs;
  return static_cast<uint16_t>(std::min<uint64_t>(angle, 90));
}

int CursorGlideCoordinate(int origin, int target, uint16_t angle) {
  // sin(angle + 90°) equals cos(angle): 1 at the start (origin) and 0 at the end (target). For
  // example, origin 100, target 0 and angle 45 give trunc(100 × 0.707) = 70.
  const double s = std::sin((angle + 90) * std::numbers::pi / 180.0);
  return target + static_cast<int>(std::trunc((origin - target) * s));
}

bool StepCursorGlide(plat::Window* window, const int16_t origin[2], const int16_t target[2], uint32_t startMs,
                     uint32_t nowMs) {
  // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond clock.
  const uint16_t angle = CursorGlideAngle(nowMs - startMs);
  if (angle >= 90 || (theMouseState != nullptr && theMouseState->ctrl)) return true;
  MoveCursorTo(window, CursorGlideCoordinate(origin[0], target[0], angle),
               CursorGlideCoordinate(origin[1], target[1], angle));
  return false;
}

bool StepCursorGlideOnto(plat::Window* window, const int16_t origin[2], const int16_t target[2], uint32_t startMs,
                         uint32_t nowMs) {
  if (!StepCursorGlide(window, origin, target, startMs, nowMs)) return false;
  // Only the end of the angle snaps onto the target; a stop from held Ctrl leaves the cursor where
  // the last step put it.
  if (CursorGlideAngle(nowMs - startMs) >= 90) MoveCursorTo(window, target[0], target[1]);
  return true;
}
