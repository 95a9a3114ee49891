// AppMode::AnnSequence: four pictures of the system folder over white, after which the settings record that the
// sequence was seen (progress 2). Ctrl or the skip-waits setting runs through it one step a frame. The steps run in
// the order 0, 1, 8, 2, 3, 4, 5, 6, 7.
#include "engine/runtime/settings.h"
#include "scenario/modes/sequence_draw.h"

namespace {

using namespace modes;
using namespace seq;

constexpr int kFirst = 1, kSecond = 2, kOverlay = 3, kText = 4;
constexpr int kTextX = 140, kTextY = 56, kTextW = 510, kTextH = 484;

}  // namespace

bool ScriptEngine::RunAnnSequence() {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  const bool skip = SkipRequested(*this);
  const Rect text = Area(0, 0, kTextW, kTextH);
  switch (modeStep) {
    case 0:
      // The whole screen changes from here on, whatever the previous mode left to repaint.
      FullDirty();
      RemakeFilled(PictureSlot::Stage, 0xFFFFFF);
      LoadEntry(kFirst, "system\\ann_base.bmp");
      LoadEntry(kSecond, "system\\ann_base02.bmp");
      LoadEntry(kOverlay, "system\\ann_base03.bmp");
      LoadEntry(kText, "system\\ann_moji.bmp");
      modeStep = 1;
      break;
    case 1:
    case 8:
    case 2: {
      const StepClock clock = Measure(panTime, 4500, 255, skip);
      Picture* from = modeStep == 1 ? stage : modeStep == 8 ? Slot(kFirst) : stage;
      Picture* to = modeStep == 1 ? Slot(kFirst) : modeStep == 8 ? stage : Slot(kSecond);
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        CrossFadeScreen(from, to, clock.level);
        return true;
      }
      ShowOnScreen(to);
      modeStep = modeStep == 1 ? 8 : modeStep == 8 ? 2 : 3;
      break;
    }
    case 3: {
      const StepClock clock = Measure(panTime, 2000, 254, skip);
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        ShowOnScreen(Slot(kSecond));
        Faded(screen, Slot(kOverlay), 0, 0, clock.level);
        return true;
      }
      Faded(Slot(kSecond), Slot(kOverlay), 0, 0, 254);
      ShowOnScreen(Slot(kSecond));
      modeStep = 4;
      break;
    }
    case 4: {
      const StepClock clock = Measure(panTime, 3000, 127, skip);
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        // The picture reaches white in about 1.5 s while the text fades in over the whole 3 s.
        const int64_t toWhite = std::min<int64_t>(255, clock.elapsed * 512 / 3000);
        if (toWhite < 255) {
          CrossFadeScreen(Slot(kSecond), stage, static_cast<int>(toWhite));
        } else {
          ShowOnScreen(stage);
        }
        Faded(screen, Slot(kText), kTextX, kTextY, 2 * clock.level, &text);
        return true;
      }
      ShowOnScreen(stage);
      Faded(screen, Slot(kText), kTextX, kTextY, 254, &text);
      modeStep = 5;
      break;
    }
    case 5: {
      const StepClock clock = Measure(panTime, 4500, 254, skip);
      level = static_cast<uint16_t>(clock.level);
      if (!clock.over) return true;
      CopyStage(Slot(kFirst), screen);  // the held screen, into the first picture's own size
      modeStep = 6;
      break;
    }
    case 6: {
      const StepClock clock = Measure(panTime, 4500, 255, skip);
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        CrossFadeScreen(Slot(kFirst), stage, clock.level);
        return true;
      }
      ShowOnScreen(stage);
      modeStep = 7;
      break;
    }
    default:
      for (int entry = kFirst; entry <= kText; ++entry) DeleteSlot(entry);
      modeStep = 0;
      theSettings.progress = 2;
      return HandBack(*this);
  }
  panTime = NowMs();
  return true;
}
