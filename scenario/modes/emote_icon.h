// The places of the emotion icons over a character body, by sprite id and icon number.
#pragma once

#include <array>
#include <cstdint>

struct IconOffset {
  int32_t x, y;  // the icon cell's top-left corner relative to the body picture's top-left corner
};

inline constexpr int kEmoteSprites = 92;  // sprite ids 0-91 have places
inline constexpr int kEmoteIcons = 8;     // icons 0-7 have places
inline constexpr int kEmoteCell = 58;     // cells of "system\T_ICON.bmp", five per row

// EmoteIconOffsets[sprite id][icon]
extern const std::array<std::array<IconOffset, kEmoteIcons>, kEmoteSprites> EmoteIconOffsets;
