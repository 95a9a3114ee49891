// AppMode::EmoteIcon: an emotion icon pops or drops in over a character and stays in the stage.
#include "scenario/modes/emote_icon.h"

#include <algorithm>
#include <array>

#include "scenario/modes/mode_pictures.h"

namespace {

using namespace modes;

// The whole table is built at compile time. Sprites 88-91 put icon 6 at (194,126) and the other
// icons at (186,126), sprite 0 puts icon 0 at (256,128), and every other pair gets (190,160).
constexpr auto MakeOffsets() {
  std::array<std::array<IconOffset, kEmoteIcons>, kEmoteSprites> t{};
  for (int sprite = 0; sprite < kEmoteSprites; ++sprite) {
    for (int icon = 0; icon < kEmoteIcons; ++icon) {
      if (sprite >= 88) {
        t[sprite][icon] = icon == 6 ? IconOffset{194, 126} : IconOffset{186, 126};
      } else {
        t[sprite][icon] = sprite == 0 && icon == 0 ? IconOffset{256, 128} : IconOffset{190, 160};
      }
    }
  }
  return t;
}

// The icon's resting square, or nothing when the slot, its body, the sprite or the icon has no place.
struct IconPlace {
  bool valid = false;
  int x = 0, y = 0;  // resting square
  Rect cell{};       // source cell in the sheet
};

// x is the body's left edge, found by taking slotX as the body's centre, plus the table offset; y
// is the table offset alone. The cell follows the sheet's five-per-row layout, so icon 5 reads
// Rect{0,58,58,116}.
IconPlace PlaceOf(uint8_t slot, uint8_t icon) {
  IconPlace p;
  if (slot >= 10 || icon >= kEmoteIcons) return p;
  Picture* body = Slot(slot);
  const int sprite = SlotSpriteIds[slot];
  if (body == nullptr || body->Width() <= 0 || sprite < 0 || sprite >= kEmoteSprites) return p;
  const IconOffset o = EmoteIconOffsets[sprite][icon];
  const int left = theApp->slotX[slot] - body->Width() / 2;
  p.valid = true;
  p.x = left + o.x;
  p.y = o.y;
  const int cx = kEmoteCell * (icon % 5), cy = kEmoteCell * (icon / 5);
  p.cell = Rect{cx, cy, cx + kEmoteCell, cy + kEmoteCell};
  return p;
}

// A level of zero or less draws nothing, and a level above 255 is held to 255. The two colour
// factors always add up to 0xFF per channel, so level 254 gives 0xFEFEFE to the sheet and 0x010101
// to the first factor.
void DrawFaded(Picture* dst, int x, int y, const Rect& cell, int size, int level) {
  if (dst == nullptr || level <= 0) return;
  const Size scaled{size, size};
  const uint32_t l = static_cast<uint32_t>(std::min(level, 255));
  dst->BlitAlphaFaded(EnginePictures.emoteIcons, x, y, 0x010101u * (255 - l), 0x010101u * l, &cell, &scaled, nullptr);
}

}  // namespace

const std::array<std::array<IconOffset, kEmoteIcons>, kEmoteSprites> EmoteIconOffsets = MakeOffsets();

bool ScriptEngine::RunEmoteIcon() {
  const IconPlace place = PlaceOf(index, type);
  if (modeStep == 0) {
    stepStart = NowMs();
    modeStep = 1;
    return true;
  }
  if (modeStep == 1) {
    if (SkipRequested(*this) || duration <= 0) {
      level = 255;
      modeStep = 2;
      return true;
    }
    // The time is taken at most to the duration, so the last working frame draws the icon at rest.
    const int64_t d = duration;
    const int64_t e = std::min<int64_t>(NowMs() - stepStart, d);
    int64_t f = e * 254 / d;
    if (f >= 254) {
      f = 254;
      modeStep = 2;
    }
    level = static_cast<uint16_t>(f);
    // a lifts the icon from 16 px above its rest down to 0, and s insets it from 29 px to 0. At e
    // = d/2 this gives a = 8 and s = 15, so the icon is drawn 28 px square, offset 15 px in.
    const int a = static_cast<int>(16 - e * 16 / d);
    const int s = static_cast<int>(29 - e * 29 / d);
    // The level and the step still advance when the icon has no place, so the mode ends on time
    // without drawing.
    if (!place.valid) return true;
    Picture* screen = Slot(PictureSlot::Screen);
    Picture* stage = Slot(PictureSlot::Stage);
    // Types 0 and 5 grow out of the cell's centre, and types 1 and 6 drop in from above. Other
    // types draw nothing while fading and appear only at rest.
    if (type == 0 || type == 5) {
      CopyArea(screen, stage, place.x, place.y, kEmoteCell, kEmoteCell);
      DrawFaded(screen, place.x + s, place.y + s, place.cell, kEmoteCell - 2 * s, static_cast<int>(f));
    } else if (type == 1 || type == 6) {
      CopyArea(screen, stage, place.x, place.y - a, kEmoteCell, kEmoteCell);
      DrawFaded(screen, place.x, place.y - a, place.cell, kEmoteCell, static_cast<int>(f));
    }
    return true;
  }
  // The icon is drawn into the stage as well as the screen so that it stays in later frames.
  if (place.valid) {
    DrawFaded(Slot(PictureSlot::Stage), place.x, place.y, place.cell, kEmoteCell, 254);
    DrawFaded(Slot(PictureSlot::Screen), place.x, place.y, place.cell, kEmoteCell, 254);
  }
  return modes::HandBack(*this);
}
