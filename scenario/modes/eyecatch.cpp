// AppMode::Eyecatch: the card between two scenes. Its base fades in over the screen, five glyphs drop into place one
// after another, a caption fades in, the card holds and fades to black. Variant 1 takes the "_02" pictures. Ctrl or
// the skip-waits setting runs through it one step a frame.
#include "scenario/modes/sequence_draw.h"

namespace {

using namespace modes;
using namespace seq;

constexpr int kBase = 1, kSheet = 2;
constexpr int kGlyphs = 5;
constexpr int32_t kGlyphRest[kGlyphs][4] = {
    {431, 427, 98, 134}, {498, 427, 98, 134}, {565, 427, 98, 134}, {627, 427, 98, 134}, {709, 427, 98, 134}};
constexpr int kGlyphDropMs = 450;
// The area the glyph and caption steps redraw from the base.
constexpr int kAreaX = 431, kAreaY = 411, kAreaW = 783 - 431, kAreaH = 587 - 411;
constexpr int kCaptionX = 432, kCaptionY = 552;

// Lengths and level scales of steps 1-5 (3 and 4 end at 254).
constexpr int32_t kEyeStepLength[6] = {0, 2000, 1200, 500, 1500, 1500};
constexpr int32_t kEyeStepScale[6] = {0, 255, 255, 254, 254, 255};

void RestoreArea(Picture* dst) { CopyArea(dst, Slot(kBase), kAreaX, kAreaY, kAreaW, kAreaH); }

Rect GlyphCell(int i) { return Area(98 * i, 0, 98, 134); }

}  // namespace

bool ScriptEngine::RunEyecatch() {
  Picture* screen = Slot(PictureSlot::Screen);
  if (modeStep == 0) {
    FullDirty();
    const bool second = type == 1;
    LoadEntry(kBase, second ? "system\\eye_base_02.bmp" : "system\\eye_base.bmp");
    LoadEntry(kSheet, second ? "system\\eye_word_02.bmp" : "system\\eye_word.bmp");
    for (int i = 0; i < kGlyphs; ++i) {
      for (int k = 0; k < 4; ++k) glyphPlaces[i][k] = kGlyphRest[i][k];
      glyphFrame[i] = 0;
      glyphStart[i] = 0;
      glyphStarted[i] = 0;
    }
    stepStart = NowMs();
    glyphStart[0] = stepStart;
    glyphStarted[0] = 1;
    modeStep = 1;
    return true;
  }
  if (modeStep >= 1 && modeStep <= 5) {
    const StepClock clock = Measure(stepStart, kEyeStepLength[modeStep], kEyeStepScale[modeStep], SkipRequested(*this));
    if (!clock.over) {
      level = static_cast<uint16_t>(clock.level);
      switch (modeStep) {
        case 1:
          CrossFadeScreen(Slot(PictureSlot::Stage), Slot(kBase), clock.level);
          break;
        case 2: {
          theApp->dirtyRect = {431, 411, 783, 603};
          RestoreArea(screen);
          const uint32_t now = NowMs();
          for (int i = 0; i < kGlyphs; ++i) {
            int32_t glyphLevel = 0;
            if (glyphStarted[i] != 0) {
              glyphLevel = MeasureStep(now - glyphStart[i], kGlyphDropMs).stored;
              if (glyphLevel > 254) glyphLevel = 255;
              glyphFrame[i] = std::min(12, glyphLevel * 13 / 256);
              // Glyph 4 is the last: there is no sixth glyph to start.
              if (glyphLevel > 95 && i + 1 < kGlyphs && glyphStarted[i + 1] == 0) {
                glyphStarted[i + 1] = 1;
                glyphStart[i + 1] = now;
              }
            }
            const Rect cell = GlyphCell(i);
            if (glyphStarted[i] != 0 && glyphLevel - 1 > 0)
              Faded(screen, Slot(kSheet), glyphPlaces[i][0], glyphPlaces[i][1] + glyphFrame[i] - 12, glyphLevel - 1,
                    &cell);
          }
          break;
        }
        case 3: {
          RestoreArea(screen);
          const Rect caption = Area(0, 134, 350, 34);
          Faded(screen, Slot(kSheet), kCaptionX, kCaptionY, clock.level, &caption);
          break;
        }
        case 5:
          FullDirty();
          CrossFadeScreen(Slot(kBase), Slot(PictureSlot::Stage), clock.level);
          break;
        default:  // 4: the card holds
          break;
      }
      return true;
    }
    switch (modeStep) {
      case 1:
        level = 255;
        ShowOnScreen(Slot(kBase));
        break;
      case 2:
        RestoreArea(screen);
        for (int i = 0; i < kGlyphs; ++i) {
          const Rect cell = GlyphCell(i);
          Faded(screen, Slot(kSheet), glyphPlaces[i][0], glyphPlaces[i][1], 254, &cell);
          Faded(Slot(kBase), Slot(kSheet), glyphPlaces[i][0], glyphPlaces[i][1], 254, &cell);
        }
        break;
      case 3: {
        const Rect caption = Area(0, 134, 350, 34);
        Faded(Slot(kBase), Slot(kSheet), kCaptionX, kCaptionY, 254, &caption);
        RestoreArea(screen);
        break;
      }
      case 4:
        RemakeFilled(PictureSlot::Stage, 0x000000);
        break;
      case 5:
        level = 255;
        ShowOnScreen(Slot(PictureSlot::Stage));
        break;
      default:
        break;
    }
    stepStart = NowMs();
    ++modeStep;
    return true;
  }
  DeleteSlot(kBase);
  DeleteSlot(kSheet);
  return HandBack(*this);
}
