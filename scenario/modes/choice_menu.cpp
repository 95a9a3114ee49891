// AppMode::Choice: the answers as bars over the darkened scene, chosen by the mouse, the arrow keys or the wheel; the
// taken answer goes to the backlog and the settings, and the script goes on at its target.
#include "scenario/modes/choice_menu.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/graphics/sine_table.h"
#include "engine/runtime/cursor_glide.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/crt_random.h"
#include "platform/window.h"
#include "scenario/fixed_field.h"
#include "scenario/message_markup.h"
#include "scenario/modes/message_page.h"
#include "scenario/modes/mode_pictures.h"

int16_t ChoiceSparkles::x[kCount];
int16_t ChoiceSparkles::y[kCount];
uint32_t ChoiceSparkles::angle[kCount];
int16_t ChoiceSparkles::speed[kCount];
int16_t ChoiceSparkles::amplitude[kCount];
int16_t ChoiceSparkles::size[kCount];
uint32_t ChoiceSparkles::lastStep;

namespace {

using namespace modes;
using namespace choicemenu;
using S = ChoiceSparkles;

// Cells of the bar sheet: the plain bar on the left, the highlighted one on the right; front layer on top.
constexpr Rect kPlainFront{0, 0, 507, 71}, kPlainBack{0, 71, 507, 142};
constexpr Rect kLitFront{507, 0, 1014, 71}, kLitBack{507, 71, 1014, 142};
constexpr Rect kSparkleCell{0, 142, 12, 154};
constexpr uint32_t kSparkleStepMs = 28;
// "※　" and "　※" around a taken answer in the backlog.
constexpr char kMarkOpen[] = "\x81\xA6\x81\x40", kMarkClose[] = "\x81\x40\x81\xA6";

uint32_t Fresh(uint32_t now, uint32_t n) { return static_cast<uint32_t>(plat::CrtRandom::Next()) * now * n; }

// Size, amplitude and speed of a sparkle, each from a fresh draw.
void SeedShape(int i, uint32_t now) {
  const uint32_t n = static_cast<uint32_t>(i) + 1;
  S::size[i] = static_cast<int16_t>((Fresh(now, n) & 3u) + 1);
  S::amplitude[i] = static_cast<int16_t>(static_cast<int>(Fresh(now, n) & 31u) - 16);
  S::speed[i] = static_cast<int16_t>(Fresh(now, n) % 3u + 1);
}

void SeedSparkles(uint32_t now) {
  for (int i = 0; i < S::kCount; ++i) {
    const uint32_t n = static_cast<uint32_t>(i) + 1;
    S::x[i] = static_cast<int16_t>(Fresh(now, n) % 497u);
    S::y[i] = static_cast<int16_t>(Fresh(now, n) % 62u);
    SeedShape(i, now);
    S::angle[i] = Fresh(now, n) % 90u;
  }
}

void StepSparkles(uint32_t now) {
  for (int i = 0; i < S::kCount; ++i) {
    S::angle[i] += static_cast<uint32_t>(S::speed[i]);
    if (S::angle[i] >= 180) S::angle[i] = 0;
    S::y[i] = static_cast<int16_t>(S::y[i] - 1);
    if (S::x[i] <= 8 || S::y[i] <= 4 || S::x[i] >= 490) {
      S::y[i] = 62;
      S::x[i] = static_cast<int16_t>(Fresh(now, static_cast<uint32_t>(i) + 1) % 482u + 8);
      SeedShape(i, now);
      S::angle[i] = 0;
    }
  }
}

bool Taken(const ScriptEngine& e, int j) {
  // A set outside the table reads as never taken.
  return e.choiceSet < std::size(theSettings.choiceTaken) && theSettings.choiceTaken[e.choiceSet][j] != 0;
}

// The answer's glyphs, each drawn twice at its place so it stands out dense, stepping by the lead-byte test.
void DrawAnswer(ScriptEngine& e, Picture* screen, int j) {
  if (theTextFont == nullptr || screen == nullptr) return;
  const std::string& text = e.choiceText[j];
  const uint32_t colour = Taken(e, j) ? kTakenText : kPlainText;
  int x = kTextCentre - (e.choiceLength[j] / 2) * kHalfGlyph;
  const int y = BarTop(j) + kTextTopOffset;
  for (size_t i = 0; i < text.size();) {
    const int n = CharacterBytes(text.c_str() + i);
    if (n == 0) break;
    theTextFont->DrawGlyphDense(screen, x, y, text.c_str() + i, colour);
    x += theTextFont->DrawGlyphDense(screen, x, y, text.c_str() + i, colour);
    i += static_cast<size_t>(n);
  }
}

void DrawBarPlain(ScriptEngine& e, Picture* screen, int j) {
  if (screen == nullptr) return;
  screen->BlitAlpha(EnginePictures.choiceBars, kBarLeft, BarTop(j), &kPlainBack, nullptr, nullptr);
  screen->BlitAlpha(EnginePictures.choiceBars, kBarLeft, BarTop(j), &kPlainFront, nullptr, nullptr);
  DrawAnswer(e, screen, j);
}

void RestoreBar(Picture* screen, int j) {
  CopyArea(screen, EnginePictures.workCopy, kBarLeft, BarTop(j), kBarWidth, kBarHeight);
}

void DrawSparkle(Picture* screen, int top, int i) {
  const double s = SinDeg(static_cast<int32_t>(S::angle[i]));
  const int x = kBarLeft + S::x[i] + static_cast<int>(s * S::amplitude[i]);
  const uint32_t v = static_cast<uint32_t>(static_cast<int>(s * 200 + 54));
  const Size scaled{S::size[i], S::size[i]};
  screen->BlitAlphaFaded(EnginePictures.choiceBars, x, top + S::y[i], 0xFFFFFFu - v * 0x010101u, v * 0x010101u,
                         &kSparkleCell, &scaled, nullptr);
}

void DrawBarLit(ScriptEngine& e, Picture* screen, int j) {
  if (screen == nullptr) return;
  const int top = BarTop(j);
  RestoreBar(screen, j);
  screen->BlitAlpha(EnginePictures.choiceBars, kBarLeft, top, &kLitBack, nullptr, nullptr);
  for (int i = 0; i < S::kCount; ++i) DrawSparkle(screen, top, i);
  screen->BlitAlpha(EnginePictures.choiceBars, kBarLeft, top, &kLitFront, nullptr, nullptr);
  DrawAnswer(e, screen, j);
}

int ChoiceCount(const ScriptEngine& e) { return std::clamp<int>(e.choiceCount, 0, 3); }

// The screen darkened by the backdrop, kept as the work copy the bars are restored from, with the plain bars on it.
void SetUp(ScriptEngine& e) {
  if (theTextFont != nullptr) theTextFont->Create(26, FontKind::Mincho);
  const uint32_t now = NowMs();
  SeedSparkles(now);
  Picture* screen = Slot(PictureSlot::Screen);
  delete EnginePictures.workCopy;
  EnginePictures.workCopy = new Picture();
  EnginePictures.workCopy->CreateKeyed(800, 600);
  CopyStage(EnginePictures.workCopy, screen);
  EnginePictures.workCopy->BlitAlpha(EnginePictures.selectBase, 0, 0, nullptr, nullptr, nullptr);
  CopyStage(screen, EnginePictures.workCopy);
  FullDirty();
  for (int j = 0; j < ChoiceCount(e); ++j) {
    DrawBarPlain(e, screen, j);
    e.choiceRects[j] = Rect{kBarLeft, BarTop(j), kBarLeft + kBarWidth, BarTop(j) + kBarHeight};
  }
  e.hoveredChoice = e.previousChoice = 0;
  e.hoveredButton = e.previousButton = 0;
  S::lastStep = now;
  if (theSettings.cursorGlide != 0) {
    e.quickGlideTarget[0] = kGlideX;
    e.quickGlideTarget[1] = kGlideY;
    e.quickGlideStart[0] = static_cast<int16_t>(theMouseState != nullptr ? theMouseState->x : 0);
    e.quickGlideStart[1] = static_cast<int16_t>(theMouseState != nullptr ? theMouseState->y : 0);
    e.modeStep = 6;
  } else {
    e.modeStep = 1;
  }
}

void Glide(ScriptEngine& e) {
  const uint32_t now = NowMs();
  e.level = CursorGlideAngle(now - S::lastStep);
  const bool skipped = CtrlHeld();
  if (e.level < 90 && !skipped) {
    StepCursorGlide(e.hwnd, e.quickGlideStart, e.quickGlideTarget, S::lastStep, now);
    return;
  }
  // The last step of the glide lands a frame short of the bar's middle, which can lie off the bar: finish on it.
  if (!skipped) MoveCursorTo(e.hwnd, e.quickGlideTarget[0], e.quickGlideTarget[1]);
  S::lastStep = now;
  if (theMouseState != nullptr) theMouseState->left = 0;
  e.modeStep = 1;
}

// The window was hidden when the menu began: the first click or Space puts the page back and does nothing else.
void Unhide(ScriptEngine& e) {
  if (!(msgpage::RightClick() || msgpage::LeftClick() || msgpage::SpaceKey())) return;
  msgpage::ClearInputs();
  Picture* screen = Slot(PictureSlot::Screen);
  if (screen != nullptr && ScreenSnapshot != nullptr)
    screen->BlitKeyed(ScreenSnapshot, 0, 0, nullptr, nullptr, nullptr);
  delete ScreenSnapshot;
  ScreenSnapshot = nullptr;
  FullDirty();
  if (e.hwnd != nullptr) e.hwnd->Invalidate(theApp->dirtyRect);
  e.windowHidden = 0;
}

// Up and Down (keys or the wheel) move the selection with wrapping and warp the cursor onto the selected bar.
void MoveByKeys(ScriptEngine& e) {
  KeyState* keys = theKeyState;
  MouseState* mouse = theMouseState;
  const bool up = (keys != nullptr && keys->up != 0) || (mouse != nullptr && mouse->wheel == -1);
  const bool down = (keys != nullptr && keys->down != 0) || (mouse != nullptr && mouse->wheel == 1);
  if (!up && !down) return;
  const int last = ChoiceCount(e);
  const bool byWheel = mouse != nullptr && mouse->wheel != 0;
  // A menu without answers has nothing to select.
  if (last > 0) {
    int h = e.hoveredChoice;
    if (up) {
      h = h == 0 ? 1 : (h == 1 ? last : h - 1);
    } else {
      h = h == 0 ? last : (h == last ? 1 : h + 1);
    }
    e.hoveredChoice = static_cast<uint8_t>(h);
    if (byWheel && plat::host().clock != nullptr) plat::host().clock->SleepMs(300);
    MoveCursorTo(e.hwnd, kBarLeft + 500, BarTop(h - 1) + 30);
  }
  if (keys != nullptr) keys->up = keys->down = 0;
  if (mouse != nullptr) mouse->wheel = 0;
}

void OpenSystemMenu(ScriptEngine& e) {
  msgpage::StopPageSounds();
  delete ScreenSnapshot;
  ScreenSnapshot = new Picture();
  ScreenSnapshot->CreateKeyed(800, 600);
  CopyStage(ScreenSnapshot, Slot(PictureSlot::Screen));
  theApp->returnMode = AppMode::Choice;
  theApp->mode = AppMode::SystemMenu;
  theMouseState->right = 0;
  e.speakerName.clear();
}

void Interact(ScriptEngine& e) {
  Picture* screen = Slot(PictureSlot::Screen);
  const int count = ChoiceCount(e);
  theApp->dirtyRect = Rect{kBarLeft, kBarTop, kBarLeft + kBarWidth, BarTop(std::max(count, 1) - 1) + kBarHeight};
  if (e.windowHidden != 0) {
    Unhide(e);
    return;
  }
  e.previousChoice = e.hoveredChoice;
  e.hoveredChoice = 0;
  const int cx = theMouseState != nullptr ? theMouseState->x : -1;
  const int cy = theMouseState != nullptr ? theMouseState->y : -1;
  for (int j = 0; j < count && e.hoveredChoice == 0; ++j) {
    const Rect& r = e.choiceRects[j];
    if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom) e.hoveredChoice = static_cast<uint8_t>(j + 1);
  }
  MoveByKeys(e);
  if (e.hoveredChoice != e.previousChoice && e.previousChoice != 0) {
    RestoreBar(screen, e.previousChoice - 1);
    DrawBarPlain(e, screen, e.previousChoice - 1);
  }
  const uint32_t now = NowMs();
  if (e.hoveredChoice != 0 && now - S::lastStep > kSparkleStepMs) {
    StepSparkles(now);
    S::lastStep = now;
    DrawBarLit(e, screen, e.hoveredChoice - 1);
  }
  if (msgpage::RightClick()) {
    if (e.replayMode != 0) {
      msgpage::AskToStopReplay(e);
    } else {
      OpenSystemMenu(e);
    }
    return;
  }
  if (msgpage::LeftClick()) {
    theMouseState->left = 0;
    if (e.hoveredChoice != 0) e.modeStep = 2;
  }
}

// "※　" + answer + "　※", the answer cut at a character boundary so the row keeps its closing mark and its zero.
std::string BacklogLine(const std::string& answer) {
  constexpr size_t kRoom = 255 - (sizeof kMarkOpen - 1) - (sizeof kMarkClose - 1);
  size_t n = 0;
  while (n < answer.size()) {
    const int w = CharacterBytes(answer.c_str() + n);
    if (w == 0 || n + static_cast<size_t>(w) > kRoom) break;
    n += static_cast<size_t>(w);
  }
  return kMarkOpen + answer.substr(0, n) + kMarkClose;
}

void AddBacklogLine(const std::string& answer) {
  App& app = *theApp;
  const int row = app.NewBacklogRow();
  std::memset(app.backlogSpeaker[row], 0, sizeof app.backlogSpeaker[row]);
  std::memset(app.backlogVoice[row], 0, sizeof app.backlogVoice[row]);
  CopyField(app.backlogText[row], BacklogLine(answer));
  app.backlogCount += 1;
}

void LeaveMenu(ScriptEngine& e) {
  FullDirty();
  e.windowShown = 0;
  CopyStage(Slot(PictureSlot::Screen), Slot(PictureSlot::Stage));
  delete EnginePictures.workCopy;
  EnginePictures.workCopy = nullptr;
}

}  // namespace

bool ScriptEngine::RunChoiceMenu() {
  switch (modeStep) {
    case 0:
      SetUp(*this);
      break;
    case 6:
      Glide(*this);
      break;
    case 1:
      Interact(*this);
      break;
    case 2: {
      const int h = std::clamp<int>(hoveredChoice, 1, 3);
      // A target outside the script stops it before anything is recorded.
      if (!JumpTo(choiceTarget[h - 1], static_cast<size_t>(std::max(ProgramOffset(), 0)))) {
        LeaveMenu(*this);
        modeStep = 0;
        return true;
      }
      AddBacklogLine(choiceText[h - 1]);
      if (choiceSet < std::size(theSettings.choiceTaken)) theSettings.choiceTaken[choiceSet][h - 1] = 1;
      LeaveMenu(*this);
      modeStep = 3;
      break;
    }
    case 3:
      if (theMouseState != nullptr) theMouseState->left = 0;
      theApp->mode = AppMode::Script;
      modeStep = 0;
      break;
    default:
      modeStep = 0;
      break;
  }
  return true;
}
