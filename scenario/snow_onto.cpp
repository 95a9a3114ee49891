// Snow scattered once into a picture: every flake reborn somewhere in the snow area and drawn at its style's levels.
#include "scenario/snow_onto.h"

#include <algorithm>

#include "engine/graphics/picture.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "platform/host.h"
#include "scenario/script_engine.h"

bool DrawWithLevel(Picture* dst, int x, int y, int w, int h, Picture* src, int sx, int sy, int sw, int sh, int level) {
  // Only the low 16 bits count. For example, 65536 becomes 0 and draws nothing, while -1 becomes
  // 65535 and gives the keyed copy.
  const uint32_t l = uint16_t(level);
  if (l == 0) return true;
  if (dst == nullptr || dst->image == nullptr) return false;
  const Rect rect{sx, sy, sx + sw, sy + sh};
  const Size size{w, h};
  // When the level is 255 or above, no size is passed, so w and h are ignored.
  const Size* scaled = l >= 255 ? nullptr : &size;
  // Nothing drawn when the rectangles leave nothing to draw or the source lies outside its picture.
  if (dst->image->ClipBlit(src, x, y, &rect, scaled, nullptr) != 0) return false;
  if (l >= 255) {
    dst->BlitKeyed(src, x, y, &rect, nullptr, nullptr);
  } else {
    // The destination is weighted by 255 - l and the source by l, with each weight repeated in all
    // three color bytes.
    dst->BlitAlphaFaded(src, x, y, (255 - l) * 0x010101u, l * 0x010101u, &rect, &size, nullptr);
  }
  return true;
}

namespace {

// One flake cell: (0, 0)-(16, 16) of the snow picture.
void DrawFaded(Picture* target, int x, int y, int size, int level) {
  if (target == nullptr) return;
  const Rect cell{0, 0, 16, 16};
  // A size of 16 draws the cell unscaled. Any other size scales it to size x size.
  const Size scaled{size, size};
  const uint32_t l = uint32_t(level);
  target->BlitAlphaFaded(EnginePictures.snow, x, y, (255 - l) * 0x010101u, l * 0x010101u, &cell,
                         size == 16 ? nullptr : &scaled, nullptr);
}

}  // namespace

bool ScriptEngine::DrawSnowOnto(Picture* picture) {
  // Every path returns true. Drawing happens only when snow3d is 0 and screenEffect is 1.
  if (snow3d != 0 || screenEffect != 1) return true;
  plat::Clock* clock = plat::host().clock;
  // Each value is a random number times the clock's milliseconds. With no clock every value is 0,
  // so each flake lands at the area's top-left with drift -1 and its group's slowest speed.
  auto fresh = [clock]() {
    return static_cast<uint32_t>(plat::CrtRandom::Next()) * (clock != nullptr ? clock->NowMs() : 0u);
  };
  const plat::Rect area = snowArea;
  // An area narrower than a pixel still has one place to put a flake.
  const auto spanX = static_cast<uint32_t>(std::max<int64_t>(1, int64_t(area.right) - area.left + 1));
  const auto spanY = static_cast<uint32_t>(std::max<int64_t>(1, int64_t(area.bottom) - area.top + 1));
  // The flake counts match the draw loops below. Every flake of the three groups is reborn on each
  // call.
  constexpr int kUsed[3] = {32, 32, 4};
  constexpr uint32_t kSlowest[3] = {3, 4, 6};
  constexpr uint32_t kSpeeds[3] = {2, 3, 3};
  for (int g = 0; g < 3; ++g) {
    SnowFlakeGroup& group = snowFlakes.groups[g];
    for (int i = 0; i < kUsed[g]; ++i) {
      group.x[i] = area.left + static_cast<int32_t>(fresh() % spanX);
      group.y[i] = area.top + static_cast<int32_t>(fresh() % spanY);
      group.drift[i] = static_cast<int32_t>(fresh() % 3u) - 1;
      // Speeds fall in 3 to 4 for group 0, 4 to 6 for group 1 and 6 to 8 for group 2.
      group.speed[i] = static_cast<int32_t>(kSlowest[g] + fresh() % kSpeeds[g]);
      group.cell[i] = 0;
    }
  }
  const SnowFlakeGroup& a = snowFlakes.groups[0];
  const SnowFlakeGroup& b = snowFlakes.groups[1];
  const SnowFlakeGroup& c = snowFlakes.groups[2];
  switch (snowStyle) {
    // Styles 0 and 1 differ only in their levels. Group sizes are 8, 12 and 16 pixels.
    case 0:
    case 1: {
      const int levelA = snowStyle == 0 ? 240 : 128;
      const int levelB = snowStyle == 0 ? 254 : 180;
      const int levelC = snowStyle == 0 ? 254 : 200;
      for (int i = 0; i < 32; ++i) DrawFaded(picture, a.x[i], a.y[i], 8, levelA);
      for (int i = 0; i < 32; ++i) DrawFaded(picture, b.x[i], b.y[i], 12, levelB);
      for (int i = 0; i < 4; ++i) DrawFaded(picture, c.x[i], c.y[i], 16, levelC);
      break;
    }
    case 2:
      for (int i = 0; i < 32; ++i) DrawFaded(picture, a.x[i], a.y[i], 8, 100);
      for (int i = 0; i < 32; ++i)
        DrawWithLevel(picture, b.x[i], b.y[i], 12, 12, EnginePictures.snow, 0, 0, 16, 16, 120);
      for (int i = 0; i < 4; ++i) BlendRectFaded(picture, c.x[i], c.y[i], EnginePictures.snow, 0, 0, 16, 16, 160);
      break;
    default:
      break;  // other styles draw nothing
  }
  return true;
}
