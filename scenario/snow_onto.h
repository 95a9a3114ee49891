// The level blit of the snow drawn into a picture.
#pragma once

class Picture;

// Level (low 16 bits) 0: nothing drawn, true. 1-254: the source rectangle (sx, sy, sw x sh) blended by its alpha at
// that level into (x, y), scaled to w x h. 255 and above: a keyed copy of the rectangle, unscaled. Otherwise true
// when the blit drew.
bool DrawWithLevel(Picture* dst, int x, int y, int w, int h, Picture* src, int sx, int sy, int sw, int sh, int level);
