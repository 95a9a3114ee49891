// Windowed or full screen: the switch of Alt+Enter, the settings screen and the start.
#pragma once

#include <cstdint>

namespace plat {
class Window;
}

class DisplayMode {
 public:
  DisplayMode() = default;
  bool ToggleFullScreen(plat::Window* window);  // to the other mode; returns true

  uint8_t fullScreen = 0;  // also read by MoveCursorTo
};

extern DisplayMode* theDisplayMode;  // from window creation to destruction
