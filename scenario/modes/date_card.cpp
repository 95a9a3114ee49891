// AppMode::DateCard: the card of the story's day. A bright base fades in over the screen and gives way to the card
// base; the day's number, then the month and the logo, fade in bright and turn plain; the card holds and fades to
// black. Ctrl or the skip-waits setting runs through it one step a frame.
#include "scenario/modes/sequence_draw.h"

namespace {

using namespace modes;
using namespace seq;

constexpr int kBrightBase = 1, kCard = 2, kNumber = 3, kNumberBright = 4, kMonth = 5, kMonthBright = 6, kLogo = 7,
              kLogoBright = 8;
constexpr int kNumberY = 240, kMonthY = 282, kLogoY = 320;

// Lengths of steps 1-8 in ms.
constexpr int32_t kDateStepLength[9] = {0, 500, 500, 500, 1000, 500, 1000, 1000, 1000};

void LoadCardPictures(int day) {
  LoadEntry(kBrightBase, "system\\day_base_b.bmp");
  LoadEntry(kCard, "system\\day_base.bmp");
  LoadEntry(kNumber, NameOf("system\\02%02d.bmp", day));
  LoadEntry(kNumberBright, NameOf("system\\02%02db.bmp", day));
  LoadEntry(kMonth, NameOf("system\\february%02d.bmp", day));
  LoadEntry(kMonthBright, NameOf("system\\february%02db.bmp", day));
  LoadEntry(kLogo, "system\\day_logo.bmp");
  LoadEntry(kLogoBright, "system\\day_logo_b.bmp");
}

// The centre of the card, the only part the text steps redraw, wiped back to the card base.
void RestoreCentre() { CopyArea(Slot(PictureSlot::Screen), Slot(kCard), 200, 200, 400, 200); }

void FadedCentred(Picture* dst, int entry, int y, int level) {
  Picture* p = Slot(entry);
  Faded(dst, p, CentredX(p), CentredY(p, y), level);
}

void DrawnCentred(Picture* dst, int entry, int y) {
  Picture* p = Slot(entry);
  Drawn(dst, p, CentredX(p), CentredY(p, y));
}

// A bright text fading out while its plain variant fades in twice as fast (drawn fully once at 255).
void BrightToPlain(int bright, int plain, int y, int level) {
  Picture* screen = Slot(PictureSlot::Screen);
  FadedCentred(screen, bright, y, 255 - level);
  const int doubled = 2 * level;
  if (doubled < 255) {
    FadedCentred(screen, plain, y, doubled);
  } else {
    DrawnCentred(screen, plain, y);
  }
}

void DrawDateFrame(int step, int level) {
  Picture* screen = Slot(PictureSlot::Screen);
  switch (step) {
    case 1:
      CrossFadeScreen(Slot(PictureSlot::Stage), Slot(kBrightBase), level);
      break;
    case 2:
      CrossFadeScreen(Slot(kBrightBase), Slot(kCard), level);
      break;
    case 3:
      RestoreCentre();
      FadedCentred(screen, kNumberBright, kNumberY, level);
      break;
    case 4:
      RestoreCentre();
      BrightToPlain(kNumberBright, kNumber, kNumberY, level);
      break;
    case 5:
      RestoreCentre();
      FadedCentred(screen, kMonthBright, kMonthY, level);
      FadedCentred(screen, kLogoBright, kLogoY, level);
      break;
    case 6:
      RestoreCentre();
      BrightToPlain(kMonthBright, kMonth, kMonthY, level);
      BrightToPlain(kLogoBright, kLogo, kLogoY, level);
      break;
    case 8:
      CrossFadeScreen(Slot(kCard), Slot(kBrightBase), level);
      break;
    default:  // 7: the card holds
      break;
  }
}

void DrawDateEnd(int step) {
  Picture* screen = Slot(PictureSlot::Screen);
  switch (step) {
    case 1:
      ShowOnScreen(Slot(kBrightBase));
      break;
    case 2:
      ShowOnScreen(Slot(kCard));
      break;
    case 3:
      RestoreCentre();
      DrawnCentred(screen, kNumberBright, kNumberY);
      break;
    case 4:
      RestoreCentre();
      DrawnCentred(screen, kNumber, kNumberY);
      DrawnCentred(Slot(kCard), kNumber, kNumberY);
      break;
    case 5:
      RestoreCentre();
      DrawnCentred(screen, kMonthBright, kMonthY);
      DrawnCentred(screen, kLogoBright, kLogoY);
      break;
    case 6:
      RestoreCentre();
      DrawnCentred(screen, kMonth, kMonthY);
      DrawnCentred(screen, kLogo, kLogoY);
      break;
    case 7:
      // The card base now holds the finished card; the bright base becomes the black the card fades to.
      DrawnCentred(Slot(kCard), kNumber, kNumberY);
      DrawnCentred(Slot(kCard), kMonth, kMonthY);
      DrawnCentred(Slot(kCard), kLogo, kLogoY);
      RemakeFilled(kBrightBase, 0x000000);
      break;
    case 8:
      ShowOnScreen(Slot(kBrightBase));
      break;
    default:
      break;
  }
}

}  // namespace

bool ScriptEngine::RunDateCard() {
  if (modeStep == 0) {
    windowShown = 0;
    FullDirty();
    RemakeSlotAsCopyOf(PictureSlot::Stage, Slot(PictureSlot::Screen));
    // The day is read as a signed byte: 200 names the files "02-56".
    LoadCardPictures(static_cast<int8_t>(day));
    level = 0;
    stepStart = NowMs();
    modeStep = 1;
    return true;
  }
  if (modeStep >= 1 && modeStep <= 8) {
    const StepClock clock = Measure(stepStart, kDateStepLength[modeStep], 255, SkipRequested(*this));
    level = static_cast<uint16_t>(clock.level);
    if (!clock.over) {
      DrawDateFrame(modeStep, clock.level);
      return true;
    }
    DrawDateEnd(modeStep);
    stepStart = NowMs();
    ++modeStep;
    return true;
  }
  for (int entry = kBrightBase; entry <= kLogoBright; ++entry) DeleteSlot(entry);
  return HandBack(*this);
}
