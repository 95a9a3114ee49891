// AppMode::Prologue: the opening sequence, about 85 s of captions and slowly panned pictures in frames over black,
// with its own music played once. Ctrl held in any frame ends it in that frame; the skip-waits setting does not.
// At its end the settings record that the prologue was seen.
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/modes/prologue_steps.h"
#include "scenario/modes/sequence_draw.h"

namespace prologue {

namespace {

using plat::Rect;
constexpr Rect kNone{};

constexpr Piece Caption(Draw draw, Weight weight, uint8_t entry, int16_t x, int16_t y, int16_t w, int16_t h) {
  return Piece{draw, weight, entry, x, y, w, h, {}};
}
constexpr Piece Panned(Weight weight, int16_t x, int16_t y, int16_t w, int16_t h, PanPath source) {
  return Piece{Draw::Blend, weight, 1, x, y, w, h, source};
}
constexpr Piece Framed(Draw draw, Weight weight, int16_t x, int16_t y, int16_t w, int16_t h) {
  return Piece{draw, weight, 2, x, y, w, h, {}};
}

// Sizes of the pieces.
constexpr int16_t kTallW = 230, kTallH = 530, kTallFrameW = 242, kTallFrameH = 542;
constexpr int16_t kWideW = 530, kWideH = 230, kWideFrameW = 542, kWideFrameH = 242;
constexpr int16_t kBigW = 684, kBigH = 301, kBigFrameW = 696, kBigFrameH = 313;

}  // namespace

// clang-format off
const Step kSteps[kWorkingSteps + 1] = {
    {},
    // 1-6: two captions, each faded in, held and faded out
    {2000, kNone, kNone, {Caption(Draw::CrossFade, Weight::Level, 3, 310, 286, 190, 24)}, {}},
    {1000, kNone, kNone, {Caption(Draw::Keyed, Weight::Full, 3, 310, 286, 190, 24)}, {}},
    {2000, kNone, kNone, {Caption(Draw::CrossFade, Weight::Fall255, 3, 310, 286, 190, 24)}, {}},
    {2000, kNone, kNone, {Caption(Draw::CrossFade, Weight::Level, 4, 294, 270, 232, 40)}, {}},
    {1000, kNone, kNone, {Caption(Draw::Keyed, Weight::Full, 4, 294, 270, 232, 40)}, {}},
    {2000, kNone, kNone, {Caption(Draw::CrossFade, Weight::Fall255, 4, 294, 270, 232, 40)}, {}},
    // 7-9: "f003a" panned to the right in a tall frame
    {4500, {518, 28, 760, 570}, {518, 28, 760, 570},
     {Panned(Weight::Level, 524, 34, kTallW, kTallH, {0, 0, 323, 0}),
      Framed(Draw::Faded, Weight::Rising, 518, 28, kTallFrameW, kTallFrameH)}, {}},
    {4500, {212, 28, 760, 570}, {518, 28, 760, 570},
     {Panned(Weight::Full, 524, 34, kTallW, kTallH, {323, 0, 323, 0}),
      Framed(Draw::Drawn, Weight::Full, 518, 28, kTallFrameW, kTallFrameH),
      Caption(Draw::Blend, Weight::Level, 5, 212, 270, 128, 70)}, {}},
    {4500, {212, 28, 760, 570}, {518, 28, 760, 570},
     {Panned(Weight::Fall255, 524, 34, kTallW, kTallH, {646, 0, 323, 0}),
      Framed(Draw::Faded, Weight::Fall254, 518, 28, kTallFrameW, kTallFrameH),
      Caption(Draw::Blend, Weight::Fall255, 5, 212, 270, 128, 70)},
     {.freeOpening = true, .picture = "bmp\\f003b.bmp", .frame = nullptr, .showStage = true, .cleared = {}, .redraw = {}}},
    // 10-12: "f003b" panned up and left in the tall frame
    {4500, {44, 28, 286, 570}, {44, 28, 286, 570},
     {Framed(Draw::Faded, Weight::Rising, 44, 28, kTallFrameW, kTallFrameH),
      Panned(Weight::Level, 50, 34, kTallW, kTallH, {477, 482, -159, -159})}, {}},
    {4500, {44, 28, 596, 570}, {44, 28, 596, 570},
     {Framed(Draw::Drawn, Weight::Full, 44, 28, kTallFrameW, kTallFrameH),
      Panned(Weight::Full, 50, 34, kTallW, kTallH, {318, 323, -159, -159}),
      Caption(Draw::BlitBlend, Weight::Level, 6, 470, 272, 126, 58)}, {}},
    {4500, {44, 28, 596, 570}, {44, 28, 596, 570},
     {Panned(Weight::Fall254, 50, 34, kTallW, kTallH, {159, 164, -159, -159}),
      Caption(Draw::BlitBlend, Weight::Fall254, 6, 470, 272, 126, 58),
      Framed(Draw::Faded, Weight::Fall254, 44, 28, kTallFrameW, kTallFrameH)},
     {.freeOpening = false, .picture = "bmp\\f003c.bmp", .frame = "bmp\\pro0007a.bmp", .showStage = true, .cleared = {}, .redraw = {}}},
    // 13-15: "f003c" panned right and up in a wide frame
    {4500, {244, 156, 786, 398}, {244, 156, 786, 398},
     {Panned(Weight::Level, 250, 162, kWideW, kWideH, {0, 370, 90, -123}),
      Framed(Draw::Faded, Weight::Rising, 244, 156, kWideFrameW, kWideFrameH)}, {}},
    {4500, {60, 156, 786, 398}, {60, 156, 786, 398},
     {Panned(Weight::Full, 250, 162, kWideW, kWideH, {90, 247, 90, -123}),
      Caption(Draw::Blend, Weight::Level, 7, 60, 234, 130, 96),
      Framed(Draw::Drawn, Weight::Full, 244, 156, kWideFrameW, kWideFrameH)}, {}},
    {4500, {60, 156, 786, 398}, {60, 156, 786, 398},
     {Panned(Weight::Fall255, 250, 162, kWideW, kWideH, {180, 124, 90, -123}),
      Caption(Draw::Blend, Weight::Fall255, 7, 60, 234, 130, 96),
      Framed(Draw::Faded, Weight::Fall254, 244, 156, kWideFrameW, kWideFrameH)},
     {.freeOpening = false, .picture = "bmp\\f003d.bmp", .frame = nullptr, .showStage = true, .cleared = {}, .redraw = {}}},
    // 16-18: "f003d" panned right and down in the wide frame
    {4500, {19, 156, 561, 398}, {19, 156, 561, 398},
     {Panned(Weight::Level, 25, 162, kWideW, kWideH, {0, 0, 90, 123}),
      Framed(Draw::Faded, Weight::Rising, 19, 156, kWideFrameW, kWideFrameH)}, {}},
    {4500, {19, 156, 760, 398}, {19, 156, 760, 398},
     {Panned(Weight::Full, 25, 162, kWideW, kWideH, {90, 123, 90, 123}),
      Framed(Draw::Drawn, Weight::Full, 19, 156, kWideFrameW, kWideFrameH),
      Caption(Draw::Blend, Weight::Level, 8, 590, 250, 170, 64)}, {}},
    {4500, {19, 156, 760, 398}, {19, 156, 760, 398},
     {Panned(Weight::Fall255, 25, 162, kWideW, kWideH, {180, 246, 90, 123}),
      Framed(Draw::Faded, Weight::Fall254, 19, 156, kWideFrameW, kWideFrameH),
      Caption(Draw::Blend, Weight::Fall255, 8, 590, 250, 170, 64)},
     {.freeOpening = false, .picture = "bmp\\f003e.bmp", .frame = "bmp\\pro0011a.bmp", .showStage = true, .cleared = {}, .redraw = {}}},
    // 19-21: "f003e" panned up in the big frame
    {4500, {49, 50, 745, 363}, {49, 50, 745, 363},
     {Panned(Weight::Level, 55, 56, kBigW, kBigH, {0, 470, 0, -123}),
      Framed(Draw::Faded, Weight::Rising, 49, 50, kBigFrameW, kBigFrameH)},
     {.freeOpening = false, .picture = nullptr, .frame = nullptr, .showStage = false,
      .cleared = {49, 50, 745, 502},
      .redraw = {Panned(Weight::Full, 55, 56, kBigW, kBigH, {0, 347, 0, 0}),
                 Framed(Draw::Drawn, Weight::Full, 49, 50, kBigFrameW, kBigFrameH)}}},
    {4500, {49, 50, 745, 518}, {49, 50, 745, 518},
     {Panned(Weight::Full, 55, 56, kBigW, kBigH, {0, 347, 0, -123}),
      Framed(Draw::Drawn, Weight::Full, 49, 50, kBigFrameW, kBigFrameH),
      Caption(Draw::Blend, Weight::Level, 9, 316, 440, 192, 78)}, {}},
    {4500, {49, 50, 745, 518}, {49, 50, 745, 518},
     {Panned(Weight::Fall255, 55, 56, kBigW, kBigH, {0, 224, 0, -123}),
      Framed(Draw::Faded, Weight::Fall254, 49, 50, kBigFrameW, kBigFrameH),
      Caption(Draw::Blend, Weight::Fall255, 9, 316, 440, 192, 78)},
     {.freeOpening = false, .picture = nullptr, .frame = nullptr, .showStage = true, .cleared = {}, .redraw = {}}},
    // 22-24: the last caption
    {2000, {308, 274, 514, 340}, {308, 274, 514, 340}, {Caption(Draw::Blend, Weight::Level, 10, 308, 274, 206, 66)}, {}},
    {3000, {308, 274, 514, 340}, {308, 274, 514, 340}, {Caption(Draw::Blend, Weight::Full, 10, 308, 274, 206, 66)}, {}},
    {3000, {308, 274, 514, 340}, {308, 274, 514, 340},
     {Caption(Draw::Blend, Weight::Fall255, 10, 308, 274, 206, 66)}, {}},
};
// clang-format on

}  // namespace prologue

namespace {

using namespace modes;
using namespace prologue;

constexpr int kEndStep = kWorkingSteps + 1;

bool Empty(const plat::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

int WeightOf(Weight weight, int level) {
  switch (weight) {
    case Weight::Level:
      return level;
    case Weight::Full:
      return 255;
    case Weight::Rising:
      return level - 1;
    case Weight::Fall255:
      return 255 - level;
    case Weight::Fall254:
      return 254 - level;
  }
  return 0;
}

// The panel := the same rectangle of Stage (black).
void ClearPanel(const plat::Rect& r) {
  if (!Empty(r))
    CopyArea(Slot(PictureSlot::Screen), Slot(PictureSlot::Stage), r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void DrawPiece(const Piece& piece, int level, int64_t elapsed, int64_t length) {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* source = Slot(piece.entry);
  const int weight = WeightOf(piece.weight, level);
  const int sx = piece.source.x + static_cast<int>(piece.source.dx * elapsed / length);
  const int sy = piece.source.y + static_cast<int>(piece.source.dy * elapsed / length);
  const Rect part = seq::Area(sx, sy, piece.w, piece.h);
  switch (piece.draw) {
    case Draw::CrossFade:
      if (weight > 0)
        RunTransition(TransitionEffect::CrossFade, screen, source, Slot(PictureSlot::Stage), piece.x, piece.y, 0, 0,
                      piece.w, piece.h, weight, 0);
      break;
    case Draw::Keyed:
      if (source != nullptr) BlitKeyedRect(screen, piece.x, piece.y, source, 0, 0, piece.w, piece.h);
      break;
    case Draw::Blend:
      // A weight of 0 or below must not reach the blend, which would take it as a keyed copy. The blend lays its
      // piece over black: the base is the black Stage, not the screen, whose rectangle at the source position holds
      // the frame and picture of the steps that place their frame near the top-left (20 and 21), which would show
      // as a square of the picture under the caption.
      if (weight > 0 && source != nullptr)
        screen->CopyThenBlend(Slot(PictureSlot::Stage), piece.x, piece.y, source, sx, sy, piece.w, piece.h, weight);
      break;
    case Draw::BlitBlend:
      if (weight > 0 && source != nullptr)
        screen->BlitBlend(source, piece.x, piece.y, seq::Weight(255 - weight), seq::Weight(weight), &part, nullptr,
                          nullptr);
      break;
    case Draw::Faded:
      seq::Faded(screen, source, piece.x, piece.y, weight, &part);
      break;
    case Draw::Drawn:
      seq::Drawn(screen, source, piece.x, piece.y, &part);
      break;
    case Draw::None:
      break;
  }
}

void ApplyEnd(const End& end) {
  if (!Empty(end.cleared)) {
    ClearPanel(end.cleared);
    for (const Piece& piece : end.redraw) DrawPiece(piece, 255, 0, 1);
  }
  if (end.freeOpening) {
    for (int entry : {3, 4, 5, 1}) DeleteSlot(entry);
  }
  if (end.picture != nullptr) seq::LoadEntry(1, end.picture);
  if (end.frame != nullptr) seq::LoadEntry(2, end.frame);
  if (end.freeOpening) Slot(PictureSlot::Stage)->FillRect(0, 0, 800, 600, 0x000000);
  if (end.showStage) seq::ShowOnScreen(Slot(PictureSlot::Stage));
}

// The script's music stopped: its name is forgotten too, so a later PlayBgm of the same track starts it again.
void StopScriptMusic(ScriptEngine& engine) {
  if (musicChannel == nullptr) return;
  DeleteMusicSlot();
  engine.currentBgmName.clear();
  engine.bgmPlaying = 0;
  theApp->bgmName[0] = '\0';
}

void FreeAllEntries() {
  for (int entry = 0; entry < PictureSlot::Screen; ++entry) DeleteSlot(entry);
}

}  // namespace

bool ScriptEngine::RunPrologue() {
  const bool beforeSetUp = modeStep == 0;
  if (CtrlHeld()) modeStep = kEndStep;
  if (modeStep == 0) {
    FreeAllEntries();
    seq::RemakeFilledAndShow(PictureSlot::Stage, 0x000000);
    FullDirty();
    for (const Entry& e : kOpeningEntries) seq::LoadEntry(e.index, e.file);
    StopScriptMusic(*this);
    if (theSettings.bgmOff != 1) {
      musicChannel = new BgmChannel();
      SetBaseDirectory(ResourceDirectories::GetDirectory(ResourceKind::Bgm));
      if (musicChannel->PlayFile(kMusic)) {
        musicChannel->Prepare();
        musicChannel->SetVolume(theSettings.bgmVolume);
        musicChannel->Start(false);
      }
    }
    panTime = NowMs();
    modeStep = 1;
    return true;
  }
  if (modeStep >= 1 && modeStep <= kWorkingSteps) {
    const prologue::Step& step = kSteps[modeStep];
    const seq::StepClock clock = seq::Measure(panTime, step.length, 255, false);
    level = static_cast<uint16_t>(clock.level);
    if (clock.over) {
      ApplyEnd(step.end);
      panTime = NowMs();
      ++modeStep;
      return true;
    }
    if (!Empty(step.dirty)) theApp->dirtyRect = step.dirty;
    ClearPanel(step.cleared);
    for (const Piece& piece : step.pieces) DrawPiece(piece, clock.level, clock.elapsed, step.length);
    return true;
  }
  if (theSettings.progress == 0) theSettings.progress = 1;
  if (beforeSetUp) StopScriptMusic(*this);  // Ctrl in the first frame: the slot still holds the script's music
  DeleteMusicSlot();
  FreeAllEntries();
  seq::RemakeFilledAndShow(PictureSlot::Stage, 0x000000);
  FullDirty();
  return HandBack(*this);
}
