// A press and its release that arrive in one drain of the event queue (a touchpad tap, a 12 ms click, a key tapped
// between two frames) would set and clear the input flag before any frame saw it. The window holds such a release
// back to the next drain, so one frame runs with the press first; presses that span frames are not touched.
#pragma once

#include <bitset>

#include "platform/window.h"

namespace plat {

class ShortPressGate {
 public:
  // True when e is the release of a press delivered in this drain: e then waits for the next drain, which this one
  // ends. Otherwise e is to be delivered now (a press is noted).
  bool HoldsBack(const Event& e) {
    const bool known = e.vk > 0 && e.vk < 256;
    if (!known) return false;
    if (e.type == EventType::KeyUp || e.type == EventType::ButtonUp) {
      if (!pressed_.test(size_t(e.vk))) return false;
      pressed_.reset();
      return true;
    }
    if (e.type == EventType::KeyDown || e.type == EventType::ButtonDown) pressed_.set(size_t(e.vk));
    return false;
  }
  // The caller found nothing more to deliver: a frame runs next.
  void DrainEnded() { pressed_.reset(); }

 private:
  std::bitset<256> pressed_;
};

}  // namespace plat
