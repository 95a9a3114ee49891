// Drawing and timing helpers of the menu screens.
#include "screens/menu_drawing.h"

#include <algorithm>

#include "engine/graphics/picture.h"
#include "engine/runtime/input.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "scenario/script_engine.h"

namespace menu {

// The test is half-open: the left and top edges count as inside and the right and bottom edges do
// not, so two rectangles that share an edge never both hold a point.
bool PtInRect(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The search stops at the first hit, so where rectangles overlap the one with the lower index
// wins.
int RectAt(const plat::Rect* rects, int count, int x, int y) {
  for (int i = 0; i < count; ++i) {
    if (PtInRect(rects[i], x, y)) return i + 1;
  }
  return 0;
}

// The old picture is deleted first; if the screen slot is empty, the new copy is stored without
// the screen drawn into it.
Picture* CopyScreenInto(int entry) {
  delete PictureTable[entry];
  auto* copy = new Picture();
  copy->CreateKeyed(plat::kScreenWidth, plat::kScreenHeight);
  if (Picture* screen = PictureTable[PictureSlot::Screen]) copy->BlitKeyed(screen, 0, 0, nullptr, nullptr, nullptr);
  PictureTable[entry] = copy;
  return copy;
}

void FreeEntries(int first, int last) {
  for (int i = first; i <= last; ++i) {
    delete PictureTable[i];
    PictureTable[i] = nullptr;
  }
}

void Restore(Picture* to, Picture* from, int left, int top, int right, int bottom) {
  if (to == nullptr || from == nullptr) return;
  // Width and height are the corner differences, so a rectangle given as (10, 20)-(110, 70) copies
  // 100x50.
  CopyRect(to, left, top, from, left, top, right - left, bottom - top);
}

void DrawWeighted(Picture* to, int x, int y, Picture* from, int sx, int sy, int w, int h, int64_t weight) {
  if (weight <= 0 || to == nullptr || from == nullptr) return;
  // The weight is clamped in 64 bits before narrowing, so 300 reaches BlendRectFaded as 255 and a
  // very large value cannot wrap into a negative int.
  BlendRectFaded(to, x, y, from, sx, sy, w, h, static_cast<int>(std::min<int64_t>(weight, 255)));
}

void AddGlow(Picture* to, int x, int y, Picture* from, int sx, int sy, int w, int h, int64_t level) {
  if (level <= 0 || to == nullptr || from == nullptr) return;
  // The clamp works as in DrawWeighted; a level of 1000 adds at 255.
  PixelBlender().AddAlpha(to, x, y, from, sx, sy, w, h, static_cast<int>(std::min<int64_t>(level, 255)));
}

}  // namespace menu
