// Drawing pieces the screens share: picture entries made and freed, weighted and stretched draws whose weights may
// come out of a subtraction, and the clean-up under the flat snow's flakes. The clock and the skip test are the
// story modes' (scenario/modes/mode_pictures.h).
#pragma once

#include <cstdint>

#include "engine/graphics/picture.h"

namespace plat {
struct Rect;
}

namespace screens {

bool CtrlHeld();

// The entry freed and made again as an 800x600 picture with the green key (black pixels).
Picture* RemakeEntry(int index);
// The entry freed and loaded from a file; a missing file leaves an empty picture, which draws nothing.
Picture* LoadEntry(int index, const char* path);
void FreeEntry(int index);

// A keyed copy of the whole of src to (0, 0) of dst.
void CopyWhole(Picture* dst, Picture* src);
// A keyed copy of (x, y, w, h) of src to the same place of dst.
void CopyArea(Picture* dst, Picture* src, int x, int y, int w, int h);

// src's rectangle drawn at (x, y) by its alpha at a weight: source weight w, destination 255 - w. Nothing at 0 or
// below (a weight made by subtraction may be negative), a keyed copy at 255 and above.
void DrawWeighted(Picture* dst, Picture* src, const Rect& from, int x, int y, int64_t weight);
// The same, stretched to w x h.
void DrawWeightedScaled(Picture* dst, Picture* src, const Rect& from, int x, int y, int w, int h, int64_t weight);
// src's rectangle drawn at (x, y) by its alpha at explicit destination and source weights (0-255 each).
void DrawAlphaWeights(Picture* dst, Picture* src, const Rect& from, int x, int y, int destWeight, int srcWeight);
// src's rectangle drawn at (x, y) by its alpha, unweighted.
void DrawAlpha(Picture* dst, Picture* src, const Rect& from, int x, int y);

// Copies `from` back onto `to` under the current place of every used flake of the flat snow (the 32 small flakes as
// 8x8 squares, the 32 medium as 12x12, the 4 large as 16x16), so that the snow drawn next moves cleanly.
void RestoreUnderFlakes(Picture* to, Picture* from);

}  // namespace screens
