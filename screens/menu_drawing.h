// Small drawing helpers shared by the system menu and the backlog: hit tests, the picture table entries a screen owns,
// and draws whose weight or level may have been made by subtraction.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

class Picture;

namespace menu {

bool PtInRect(const plat::Rect& r, int x, int y);
// The first of `count` rectangles holding (x, y), counted from 1; 0 for none.
int RectAt(const plat::Rect* rects, int count, int x, int y);

// The picture in a table entry replaced by a keyed 800x600 copy of the screen (files load by screens::LoadEntry).
Picture* CopyScreenInto(int entry);
void FreeEntries(int first, int last);

// Copies the rectangle (left, top)-(right, bottom) of `from` to the same place on `to`.
void Restore(Picture* to, Picture* from, int left, int top, int right, int bottom);
// The source rectangle (sx, sy, w, h) at (x, y) with the weight: nothing at 0 or below, a keyed copy from 255 up.
void DrawWeighted(Picture* to, int x, int y, Picture* from, int sx, int sy, int w, int h, int64_t weight);
// PixelBlender::AddAlpha at a level that draws nothing at 0 or below and saturates at 255.
void AddGlow(Picture* to, int x, int y, Picture* from, int sx, int sy, int w, int h, int64_t level);

}  // namespace menu
