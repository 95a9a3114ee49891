// AppMode::Quake: screen quakes, colour flashes, message-window shakes, raster waves and the overlay set-up.
#include <algorithm>
#include <cstdint>

#include "engine/graphics/sine_table.h"
#include "engine/runtime/settings.h"
#include "scenario/modes/mode_pictures.h"

namespace {

using namespace modes;

// Picture entry remade for kinds 11 and 13. Nothing is drawn into it, and step 1 copies it into
// BaseFrame for one frame.
constexpr int kOverlayEntry = 31;

// Flash kinds swap Screen between BaseFrame and Stage, with two phases of 120 ms each.
bool IsFlash(uint8_t kind) { return (kind >= 3 && kind <= 5) || kind == 10 || kind == 12; }
// Kinds drawn from a phase counter. Waves 7 to 9 and the overlays 11 and 13 are not among them.
bool IsPhased(uint8_t kind) { return kind <= 6 || kind == 10 || kind == 12 || kind == 14 || kind == 15; }

// Source rectangle (left, top, right, bottom) of Stage drawn at (x, y) of Screen.
void ShiftedStage(int left, int top, int right, int bottom, int x, int y) {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  // Nothing is drawn if either picture is missing.
  if (screen == nullptr || stage == nullptr) return;
  BlitKeyedRect(screen, x, y, stage, left, top, right - left, bottom - top);
}

void DrawQuakePhase(uint8_t kind, int phase) {
  // Each row is left, top, right, bottom, x, y. With 16 px shifts, phases 0 to 3 move the picture
  // up-left, down-right, up-right and down-left.
  static constexpr int kDiagonal[4][6] = {
      {16, 16, 800, 600, 0, 0}, {0, 0, 784, 584, 16, 16}, {0, 16, 784, 600, 16, 0}, {16, 0, 800, 584, 0, 16}};
  if (kind == 0) {
    const int* r = kDiagonal[phase];
    ShiftedStage(r[0], r[1], r[2], r[3], r[4], r[5]);
  } else if (phase == 1 || phase == 3) {
    ShiftedStage(0, 0, 800, 600, 0, 0);
  } else if (kind == 1) {
    phase == 0 ? ShiftedStage(16, 0, 800, 600, 0, 0) : ShiftedStage(0, 0, 784, 600, 16, 0);
  } else {
    phase == 0 ? ShiftedStage(0, 16, 800, 600, 0, 0) : ShiftedStage(0, 0, 800, 584, 0, 16);
  }
}

void DrawWindowShake(uint8_t kind, int phase) {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  Picture* skin = EnginePictures.windowSkin;
  // Without a skin the restored areas have zero width or height.
  const int skinW = skin != nullptr ? skin->Width() : 0, skinH = skin != nullptr ? skin->Height() : 0;
  static constexpr int kUpDown[4][2] = {{9, 421}, {9, 429}, {9, 437}, {9, 429}};
  static constexpr int kSideways[4][2] = {{1, 429}, {9, 429}, {17, 429}, {9, 429}};
  static constexpr int kDiagonal[4][2] = {{1, 421}, {17, 437}, {17, 421}, {1, 437}};
  const int(*place)[2] = kUpDown;
  // Kind 6 restores only the skin-wide strip it moves in. Kind 14 restores full-width rows from
  // 429. Kind 15 restores from 421 to 8 px below the skin, so every place the skin can reach is
  // covered.
  if (kind == 6) {
    CopyArea(screen, stage, 9, 421, skinW, 600 - 421);
  } else if (kind == 14) {
    CopyArea(screen, stage, 0, 429, 800, skinH);
    place = kSideways;
  } else {
    CopyArea(screen, stage, 0, 421, 800, 429 + skinH - 421);
    place = kDiagonal;
  }
  if (screen != nullptr) screen->BlitAlpha(skin, place[phase][0], place[phase][1], nullptr, nullptr, nullptr);
}

// One frame of the raster waves 7 (rows shift sideways), 8 (rows taken from other rows) and 9 (both).
void DrawWave(uint8_t kind, int32_t counter, int amplitude, int amplitude2) {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  if (screen == nullptr || stage == nullptr) return;
  for (int y = 0; y < 600; ++y) {
    int shift = 0, row = y;
    // The counter advances 2 or 3 per frame, so the sine runs along the rows and scrolls the wave.
    if (kind == 7 || kind == 9) shift = static_cast<int>(SinDeg(counter + y) * amplitude);
    if (kind == 8) row = y + static_cast<int>(SinDeg(counter + y) * amplitude);
    // Kind 9 takes its source row from a second sine that runs the other way along y, scaled by
    // amplitude2.
    if (kind == 9) row = y + static_cast<int>(SinDeg(counter - y + 600) * amplitude2);
    // Source rows outside 1..599 are skipped. Kind 7 never skips because it always takes row y.
    if (kind != 7 && (row <= 0 || row >= 600)) continue;  // the row keeps what the screen showed
    // A shift of 10 draws Stage columns 0..789 at 10..799. A shift of -10 draws columns 10..799 at
    // 0..789.
    if (shift > 0) {
      BlitKeyedRect(screen, shift, y, stage, 0, row, 800 - shift, 1);
    } else {
      BlitKeyedRect(screen, 0, y, stage, -shift, row, 800 + shift, 1);
    }
  }
}

}  // namespace

// Step 0 sets the effect up, step 1 draws one frame per call, and any later step restores the
// screen and hands back.
bool ScriptEngine::RunQuake(uint8_t kind, int32_t durationMs) {
  if (modeStep == 0) {
    FullDirty();
    effectType = kind;
    effectDuration = durationMs;
    if (kind == 11 || kind == 13) {
      RemakeSlot(kOverlayEntry);  // nothing is drawn into it: black
      overlayEffect = kind == 11 ? 1 : 2;
    } else {
      Picture* frame = RemakeSlot(PictureSlot::BaseFrame);
      Picture* screen = Slot(PictureSlot::Screen);
      Picture* backUp = Slot(PictureSlot::BackUp);
      switch (kind) {
        // Quake kinds keep an unshifted copy of Stage to put back at the end.
        case 0:
        case 1:
        case 2:
          CopyStage(frame, Slot(PictureSlot::Stage));
          break;
        case 3:
        case 4:
        case 5:
          frame->image->Fill(kind == 3 ? 0xFFFFFF : kind == 4 ? 0xAE0000 : 0x00C0FF, nullptr);
          CopyStage(screen, backUp);
          break;
        case 6:
        case 14:
        case 15:
          // The dirty area runs from the window's top to the bottom of the screen. That top is 429
          // for sideways shakes and 421 otherwise.
          theApp->dirtyRect = {0, kind == 14 ? 429 : 421, 800, 600};
          if (EnginePictures.windowComposite != nullptr)
            EnginePictures.windowComposite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
          break;
        case 7:
        case 8:
        case 9:
          CopyStage(screen, Slot(PictureSlot::Stage));
          break;
        default:
          break;
      }
    }
    // stepStart times the whole effect and panTime the current phase. duration is reused as the
    // phase or wave counter.
    const uint32_t now = NowMs();
    stepStart = now;
    panTime = now;
    duration = 0;
    modeStep = 1;
    windowShown = 0;
    return true;
  }

  if (modeStep == 1) {
    const uint32_t now = NowMs();
    const uint32_t elapsed = now - stepStart;
    // A duration of 0 or less ends at once; a longer one is over once the time has passed it.
    const bool over = effectDuration <= 0 || elapsed > static_cast<uint32_t>(effectDuration);
    // The end is checked before drawing, so a skipped or finished effect draws no further frame.
    if (CtrlHeld() || theSettings.skipScreenEffects != 0 || over) {
      modeStep = 2;
      return true;
    }
    if (effectType == 11 || effectType == 13) {
      CopyStage(Slot(PictureSlot::BaseFrame), Slot(kOverlayEntry));
      modeStep = 2;
      return true;
    }
    if (IsPhased(effectType)) {
      const uint32_t phaseLength = IsFlash(effectType) ? 120 : 96;
      // At most one phase advances per frame, even after a long stall.
      if (now - panTime > phaseLength) {
        duration += 1;
        panTime = now;
      }
      const int phase = static_cast<int>(static_cast<uint32_t>(duration) % (IsFlash(effectType) ? 2u : 4u));
      if (IsFlash(effectType)) {
        // Kinds 10 and 12 get no fill at set-up, so they alternate with BaseFrame as remade.
        CopyStage(Slot(PictureSlot::Screen), phase == 0 ? Slot(PictureSlot::BaseFrame) : Slot(PictureSlot::Stage));
      } else if (effectType <= 2) {
        DrawQuakePhase(effectType, phase);
      } else {
        DrawWindowShake(effectType, phase);
      }
    } else if (effectType >= 7 && effectType <= 9) {
      // Amplitude reaches its maximum a fifth of the way in. For 1000 ms, d is 201, so at 100 ms
      // the amplitude is 3200/201 = 15, and from 201 ms it is 32.
      const int64_t d = effectDuration / 5 + 1;
      waveAmplitude = static_cast<uint16_t>(std::min<int64_t>(32, int64_t(elapsed) * 32 / d));
      if (effectType == 9) waveAmplitude2 = static_cast<uint16_t>(std::min<int64_t>(24, int64_t(elapsed) * 24 / d));
      DrawWave(effectType, duration, waveAmplitude, waveAmplitude2);
      // The counter moves per frame, not per millisecond.
      duration += effectType == 8 ? 3 : 2;
    }
    return true;
  }

  // The end state.
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  const uint8_t k = effectType;
  if (k == 11 || k == 13) {
    CopyStage(Slot(PictureSlot::BaseFrame), Slot(kOverlayEntry));
  } else {
    if (k <= 2) {
      // BaseFrame holds Stage as it was at set-up, which undoes any shift left on Screen.
      CopyStage(screen, Slot(PictureSlot::BaseFrame));
      FullDirty();
    } else if ((k >= 3 && k <= 5) || (k >= 7 && k <= 10) || k == 12) {
      CopyStage(screen, stage);
    } else if (k == 6 || k == 14 || k == 15) {
      // The skin goes back to its resting place at (9, 429).
      CopyArea(screen, stage, 0, 421, 800, 179);
      Picture* skin = EnginePictures.windowSkin;
      if (screen != nullptr && skin != nullptr)
        BlitAlphaRect(screen, 9, 429, skin, 0, 0, skin->Width(), skin->Height());
    }
    // For kinds 11 and 13 BaseFrame is kept.
    DeleteSlot(PictureSlot::BaseFrame);
  }
  return HandBack(*this);
}
