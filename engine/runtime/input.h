// The keyboard and mouse records that the window procedure refreshes and the per-frame code polls and clears.
#pragma once

#include <cstdint>

namespace plat {
class Window;
}

// Windows key numbers the records read.
namespace vk {
inline constexpr int LButton = 1, RButton = 2, MButton = 4, Return = 13, Control = 17, Menu = 18, Escape = 27,
                     Space = 32, Prior = 33, Next = 34, Left = 37, Up = 38, Right = 39, Down = 40, Numpad0 = 96,
                     Numpad2 = 98, Numpad4 = 100, Numpad6 = 102, Numpad8 = 104, F1 = 112, F2 = 113, F4 = 115;
}

class KeyState {
 public:
  KeyState() = default;
  // Samples the keys in a fixed chain (a held Page Up or Page Down stops the walk); also writes MouseState::left
  // from Return and MouseState::right from Escape or numeric-pad 0.
  bool Poll();

  uint8_t up = 0;
  uint8_t down = 0;
  uint8_t left = 0;
  uint8_t right = 0;
  uint8_t pageUp = 0;
  uint8_t pageDown = 0;
  uint8_t space = 0;
  uint8_t f1 = 0;
  uint8_t f2 = 0;
};

class MouseState {
 public:
  MouseState() = default;
  bool PollButtons();                                    // middle, left, right, then Ctrl
  bool SetPosition(plat::Window* window, int x, int y);  // signed 16-bit client coordinates

  int8_t wheel = 0;  // 1 down, -1 up; written only while the save screen, the title or the choice menu runs
  uint8_t left = 0;
  uint8_t right = 0;
  uint8_t middle = 0;
  uint8_t ctrl = 0;
  int32_t x = 0;
  int32_t y = 0;
};

extern KeyState* theKeyState;      // from window creation to destruction
extern MouseState* theMouseState;  // from window creation to destruction

// Moves the mouse cursor to a client point; the resulting mouse move reaches MouseState on a later frame.
bool MoveCursorTo(plat::Window* window, int x, int y);
