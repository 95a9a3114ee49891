// Windowed or full screen over the platform window; the picture stays 800x600 in both.
#include "engine/runtime/display_mode.h"

#include "platform/window.h"

DisplayMode* theDisplayMode = nullptr;

bool DisplayMode::ToggleFullScreen(plat::Window* window) {
  // The switch's result is deliberately not checked: the flag follows the request even when the display refuses it.
  bool on = fullScreen == 0;
  if (window != nullptr) window->SetFullScreen(on);
  fullScreen = on ? 1 : 0;
  return true;
}
