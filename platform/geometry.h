// Rectangles as the window system passes them: left and top inclusive, right and bottom exclusive.
#pragma once

namespace plat {
// The one screen size: the window's client area and every full-screen picture.
inline constexpr int kScreenWidth = 800, kScreenHeight = 600;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
}  // namespace plat
