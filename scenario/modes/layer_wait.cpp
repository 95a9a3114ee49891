// AppMode::LayerWait and the per-frame step of the overlay layers' level fades and eased motions.
#include <algorithm>

#include "engine/runtime/settings.h"
#include "scenario/easing.h"
#include "scenario/modes/mode_pictures.h"

namespace {

using namespace modes;

// layerMotion rows: 0-7 start geometry, 8 the level a completed fade-in takes, 9-16 current geometry, 17 current
// level, 18-25 end geometry.
constexpr int kStart = 0, kFadeInLevel = 8, kCurrent = 9, kLevel = 17, kEnd = 18;

bool HasPicture(int layer) { return OverlayLayers[layer] != nullptr; }

Rect CurrentRect(const ScriptEngine& e, int layer) {
  const int x = e.layerMotion[kCurrent][layer], y = e.layerMotion[kCurrent + 1][layer];
  return Rect{x, y, x + e.layerMotion[kCurrent + 2][layer], y + e.layerMotion[kCurrent + 3][layer]};
}

// Every layer with a picture jumps to the end of its motion and fade; the screen under them is restored from Stage.
void CompleteLayers(ScriptEngine& e) {
  int first = -1;
  for (int j = 0; j < 5 && first < 0; ++j)
    if (HasPicture(j)) first = j;
  if (first < 0) return;  // no layer has a picture: nothing to complete
  Rect r = CurrentRect(e, first);
  for (int k = 1; k < 5; ++k) {
    if (!HasPicture(k) || e.layerActive[k] == 0) continue;
    const Rect o = CurrentRect(e, k);
    r = Rect{std::min(r.left, o.left), std::min(r.top, o.top), std::max(r.right, o.right),
             std::max(r.bottom, o.bottom)};
  }
  e.snowArea = CurrentRect(e, first);
  r = Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, 800), std::min(r.bottom, 600)};
  theApp->dirtyRect = r;
  CopyArea(Slot(PictureSlot::Screen), Slot(PictureSlot::Stage), r.left, r.top, r.right - r.left, r.bottom - r.top);
  for (int c = 0; c < 5; ++c) {
    if (!HasPicture(c)) continue;
    for (int i = 0; i < 8; ++i) e.layerMotion[kCurrent + i][c] = e.layerMotion[kEnd + i][c];
    if (e.anyFading != 0) {
      e.layerMotion[kLevel][c] = e.fadeOut[c] != 0 ? 0 : e.layerMotion[kFadeInLevel][c];
      // The fade is over: left running, the next frame's tween would take the level back from the fade's clock.
      e.fading[c] = 0;
    }
    e.tweenTime[c] = 0;
  }
}

}  // namespace

bool ScriptEngine::RunLayerWait() {
  if (modeStep == 0) {
    const uint8_t w = waitLayer;
    // A layer past the five timers has nothing to wait for.
    if (w >= 5 || NowMs() - timerStart[w] >= timerLength[w]) modeStep = 1;
    if (CtrlHeld() || theSettings.skipLayerAnimations != 0) {
      CompleteLayers(*this);
      modeStep = 1;
    }
    if (theMouseState != nullptr && theMouseState->left != 0) {
      CompleteLayers(*this);
      modeStep = 1;
      theMouseState->left = 0;  // the click is used up
    }
    return true;
  }
  modeStep = 0;
  anyFading = 0;
  theApp->mode = AppMode::Script;
  return true;
}

void ScriptEngine::UpdateLayerTween(int layer) {
  if (layer < 0 || layer >= 5) return;
  const uint32_t now = NowMs();
  if (fading[layer] != 0) {
    const uint32_t e = now - fadeStart[layer];
    const uint64_t t = fadeTime[layer];
    int16_t& current = layerMotion[kLevel][layer];
    // The divisor is T + 1 in 64 bits: a fade time of 0xFFFFFFFF must not wrap to 0.
    if (fadeOut[layer] != 0) {
      if (e > t) {
        current = 0;
      } else if (current > 0) {
        current = static_cast<int16_t>(std::max<int64_t>(0, 255 - int64_t(uint64_t(e) * 255 / (t + 1))));
      }
    } else {
      if (e > t) {
        current = 255;
      } else if (current < 255) {
        current = static_cast<int16_t>(std::min<uint64_t>(255, uint64_t(e) * 255 / (t + 1)));
      }
    }
  }
  if (tweenTime[layer] != 0) {
    const uint64_t d = uint64_t(tweenTime[layer]) + 1;
    // Past its time the motion holds its end: the elapsed time is taken at most to the duration.
    const uint64_t g = std::min<uint64_t>(now - timerStart[layer], d);
    const int easing = type > 4 ? 0 : type;
    if (easing != 0 && EaseAngle(g, d) == 0) return;
    for (int i = 0; i < 8; ++i) {
      const int16_t s = layerMotion[kStart + i][layer], v = layerMotion[kEnd + i][layer];
      if (s == v) continue;
      layerMotion[kCurrent + i][layer] = static_cast<int16_t>(EaseValue(easing, s, v, g, d));
    }
  }
}
