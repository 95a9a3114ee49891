// The cursor glide of the menus, the slot panels and the choice menu: 150 ms from where the cursor was onto a default
// button along a cosine ease.
#pragma once

#include <cstdint>

namespace plat {
class Window;
}

inline constexpr uint32_t kCursorGlideMs = 150;

// The glide's angle, 0 at the start and 90 at the end: elapsed x 90 / 150, held at 90 however late the frame.
uint16_t CursorGlideAngle(uint32_t elapsedMs);

// One coordinate of the glide at an angle: target + trunc((origin - target) x sin(angle + 90 degrees)).
int CursorGlideCoordinate(int origin, int target, uint16_t angle);

// One frame of a glide that began at startMs: true when it has ended (angle 90 reached, or Ctrl held), in which frame
// the cursor is not moved; otherwise moves the cursor one step and returns false.
bool StepCursorGlide(plat::Window* window, const int16_t origin[2], const int16_t target[2], uint32_t startMs,
                     uint32_t nowMs);
// The same step for the slot panels' glide, whose last computed step stops short of the button: in the frame the angle
// reaches 90 the cursor is placed on the target.
bool StepCursorGlideOnto(plat::Window* window, const int16_t origin[2], const int16_t target[2], uint32_t startMs,
                         uint32_t nowMs);
