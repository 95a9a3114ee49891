// The choice menu's sparkles and layout, shared by the menu and its tests.
#pragma once

#include <cstdint>

// The 64 sparkles rising inside the highlighted bar; they live only while a menu runs.
struct ChoiceSparkles {
  static constexpr int kCount = 64;
  static int16_t x[kCount];  // position inside the bar
  static int16_t y[kCount];
  static uint32_t angle[kCount];     // degrees 0-179
  static int16_t speed[kCount];      // 1-3
  static int16_t amplitude[kCount];  // -16..15
  static int16_t size[kCount];       // 1-4 pixels
  static uint32_t lastStep;          // time of the last step (also the glide's start)
};

namespace choicemenu {

inline constexpr int kBarLeft = 158, kBarTop = 140, kBarPitch = 100, kBarWidth = 507, kBarHeight = 71;
inline constexpr int kTextCentre = 400, kTextTopOffset = 21, kHalfGlyph = 13;
inline constexpr uint32_t kPlainText = 0xFFFFFF, kTakenText = 0xA9BBFF;
inline constexpr int kGlideX = 411, kGlideY = 175;

// Bar j (0-based): its top edge.
constexpr int BarTop(int j) { return kBarTop + kBarPitch * j; }

}  // namespace choicemenu
