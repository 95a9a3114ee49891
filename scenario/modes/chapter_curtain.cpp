// AppMode::ChapterCurtain: the chapter's curtain fades in, a thin line slides into place, the two pieces of the
// chapter title fade in, the card holds for three seconds and fades to white. Ctrl or the skip-waits setting runs
// through it one step a frame. The steps run in the order 0, 1, 2, 7, 3, 4, 5, 6.
#include "scenario/modes/sequence_draw.h"

namespace {

using namespace modes;
using namespace seq;

constexpr int kCurtain = 1, kLine = 2, kTitle1 = 3, kTitle2 = 4;
constexpr int kChapters = 6;
constexpr int kLineY = 96, kLineRestX = 206, kLineSlide = 120;
// The part of the screen the title step redraws from the curtain.
constexpr int kTitleAreaX = 243, kTitleAreaY = 34, kTitleAreaW = 793 - 243, kTitleAreaH = 164 - 34;

void RestoreLineBand() { CopyArea(Slot(PictureSlot::Screen), Slot(kCurtain), kLineRestX, kLineY, 800 - kLineRestX, 3); }
void RestoreTitleArea() {
  CopyArea(Slot(PictureSlot::Screen), Slot(kCurtain), kTitleAreaX, kTitleAreaY, kTitleAreaW, kTitleAreaH);
}

}  // namespace

bool ScriptEngine::RunChapterCurtain() {
  Picture* screen = Slot(PictureSlot::Screen);
  // A chapter without a row (255 from chapter 0 of the command, or above 5) has no title pieces to draw.
  const SizedRect* pieces = chapter < kChapters ? chapterTitleRects[chapter] : nullptr;
  switch (modeStep) {
    case 0: {
      FullDirty();
      RemakeSlotAsCopyOf(PictureSlot::Stage, screen);
      const int c = chapter + 1;
      LoadEntry(kCurtain, NameOf("system\\maku%02d_base.bmp", c));
      LoadEntry(kLine, NameOf("system\\maku%02d_line.bmp", c));
      LoadEntry(kTitle1, NameOf("system\\maku%02d_moji01.bmp", c));
      LoadEntry(kTitle2, NameOf("system\\maku%02d_moji02.bmp", c));
      panTime = NowMs();
      modeStep = 1;
      return true;
    }
    case 1: {
      const StepClock clock = Measure(panTime, 2000, 255, SkipRequested(*this));
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        CrossFadeScreen(Slot(PictureSlot::Stage), Slot(kCurtain), clock.level);
        return true;
      }
      level = 255;
      ShowOnScreen(Slot(kCurtain));
      modeStep = 2;
      break;
    }
    case 2: {
      const StepClock clock = Measure(panTime, 300, 255, SkipRequested(*this));
      const Rect line = Area(0, 0, 594, 3);
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        RestoreLineBand();
        // The line slides 120 pixels to the left into place while it fades in.
        const int x = kLineRestX + kLineSlide - static_cast<int>(clock.elapsed * kLineSlide / 300);
        Faded(screen, Slot(kLine), x, kLineY, clock.level, &line);
        return true;
      }
      RestoreLineBand();
      Drawn(screen, Slot(kLine), kLineRestX, kLineY, &line);
      Drawn(Slot(kCurtain), Slot(kLine), kLineRestX, kLineY, &line);
      modeStep = 7;
      break;
    }
    case 7: {
      // A pause that ends once more than 800 ms have passed.
      const uint32_t elapsed = NowMs() - panTime;
      if (elapsed <= 800 && !SkipRequested(*this)) return true;
      modeStep = 3;
      break;
    }
    case 3: {
      const StepClock clock = Measure(panTime, 800, 255, SkipRequested(*this));
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        RestoreTitleArea();
        if (pieces != nullptr) {
          const Rect r1 = Area(0, 0, pieces[0].w, pieces[0].h), r2 = Area(0, 0, pieces[1].w, pieces[1].h);
          Faded(screen, Slot(kTitle1), pieces[0].x, pieces[0].y, clock.level, &r1);
          Faded(screen, Slot(kTitle2), pieces[1].x, pieces[1].y, clock.level, &r2);
        }
        return true;
      }
      RestoreTitleArea();
      if (pieces != nullptr) {
        const Rect r1 = Area(0, 0, pieces[0].w, pieces[0].h), r2 = Area(0, 0, pieces[1].w, pieces[1].h);
        for (Picture* target : {screen, Slot(kCurtain)}) {
          Drawn(target, Slot(kTitle1), pieces[0].x, pieces[0].y, &r1);
          Drawn(target, Slot(kTitle2), pieces[1].x, pieces[1].y, &r2);
        }
      }
      level = 255;
      modeStep = 4;
      break;
    }
    case 4: {
      const StepClock clock = Measure(panTime, 3000, 255, SkipRequested(*this));
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        return true;
      }
      Slot(PictureSlot::Stage)->FillRect(0, 0, 800, 600, 0xFFFFFF);
      modeStep = 5;
      break;
    }
    case 5: {
      const StepClock clock = Measure(panTime, 2000, 255, SkipRequested(*this));
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        CrossFadeScreen(Slot(kCurtain), Slot(PictureSlot::Stage), clock.level);
        return true;
      }
      ShowOnScreen(Slot(PictureSlot::Stage));
      modeStep = 6;
      break;
    }
    default:
      for (int entry = kCurtain; entry <= kTitle2; ++entry) DeleteSlot(entry);
      return HandBack(*this);
  }
  panTime = NowMs();
  return true;
}
