// Keyboard and mouse records, refreshed by polling the window's key table.
#include "engine/runtime/input.h"

#include "platform/host.h"
#include "platform/window.h"

KeyState* theKeyState = nullptr;
MouseState* theMouseState = nullptr;

namespace {

bool Down(int key) {
  plat::Window* w = plat::host().window;
  return w != nullptr && w->IsKeyDown(key);
}

}  // namespace

bool KeyState::Poll() {
  // The chain stops at the first held key of a stopping step; flags after it keep their values.
  if (Down(vk::Prior)) {
    pageUp = 1;
    return true;
  }
  pageUp = 0;
  if (Down(vk::Next)) {
    pageDown = 1;
    return true;
  }
  pageDown = 0;
  if (theMouseState != nullptr) theMouseState->left = Down(vk::Return) ? 1 : 0;
  if (Down(vk::Left)) {
    left = 1;
    return true;
  }
  left = Down(vk::Numpad4) ? 1 : 0;
  if (Down(vk::Right)) {
    right = 1;
    return true;
  }
  right = Down(vk::Numpad6) ? 1 : 0;
  if (Down(vk::Up) || Down(vk::Numpad8)) {
    up = 1;
    return true;
  }
  up = 0;
  if (Down(vk::Down) || Down(vk::Numpad2)) {
    down = 1;
    return true;
  }
  down = 0;
  if (Down(vk::Escape) || Down(vk::Numpad0)) {
    if (theMouseState != nullptr) theMouseState->right = 1;
    return true;
  }
  if (theMouseState != nullptr) theMouseState->right = 0;
  if (Down(vk::Space)) {
    space = 1;
    return true;
  }
  space = 0;
  if (Down(vk::F1)) {
    f1 = 1;
    return true;
  }
  f1 = 0;
  f2 = Down(vk::F2) ? 1 : 0;
  return true;
}

bool MouseState::PollButtons() {
  middle = Down(vk::MButton) ? 1 : 0;
  left = Down(vk::LButton) ? 1 : 0;
  right = Down(vk::RButton) ? 1 : 0;
  ctrl = Down(vk::Control) ? 1 : 0;
  return true;
}

bool MouseState::SetPosition(plat::Window*, int px, int py) {
  x = int16_t(px);
  y = int16_t(py);
  return true;
}

bool MoveCursorTo(plat::Window* window, int x, int y) {
  // The window layer maps client points in windowed and full screen alike, so no caption height is added.
  if (window != nullptr) window->WarpCursor(x, y);
  return true;
}
