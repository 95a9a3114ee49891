// Rectangles as the window system passes them: left and top inclusive, right and bottom exclusive.
#pragma once

namespace plat {
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
}  // namespace plat
