// The script check screen's states: 0 build the grid, 1 fade in, 2 the grid (hover, start, marks), 3 fade out to
// black, 4 start the chosen script or go to the title.
#include "screens/debug_script_screen.h"

#include <algorithm>

#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "scenario/commands/command_support.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/script_name_table.h"

namespace {

using modes::NowMs;

// Picture entries: 0 is the screen as it was when a fade began and the fade's source, 1 the fade's
// target (the background at first, then a fresh entry used as black for the fade out), 2 the
// background with every name drawn for the fade in, and 3 the bare background that cells and the
// grid are restored from.
constexpr int kFadeSource = 0, kTarget = 1, kGrid = 2, kClean = 3;
constexpr int kScreen = PictureSlot::Screen;
constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kRed = 0xFF0000;

// "チェックをＯＮにしますか？", "チェックをＯＦＦにしますか？", "確認！？"
constexpr const char* kMarkQuestion =
    "\x83\x60\x83\x46\x83\x62\x83\x4e\x82\xf0\x82\x6e\x82\x6d\x82\xc9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
constexpr const char* kUnmarkQuestion =
    "\x83\x60\x83\x46\x83\x62\x83\x4e\x82\xf0\x82\x6e\x82\x65\x82\x65\x82\xc9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
constexpr const char* kConfirmCaption = "\x8a\x6d\x94\x46\x81\x49\x81\x48";

// Valid script numbers run from 1 to kScriptNameCount, so 0 (no cell) and kLeaveToTitle both fail,
// which makes SetMark, DrawName and RestoreCell ignore them.
bool IsScript(int32_t i) { return i >= 1 && i <= kScriptNameCount; }

// Scripts are numbered from 1 but the settings array from 0; there is no range check here, so
// callers pass only valid script numbers.
bool Marked(int script) { return theSettings.scriptChecked[script - 1] == 1; }

void SetMark(int script, uint8_t value) {
  if (IsScript(script)) theSettings.scriptChecked[script - 1] = value;
}

// Without a dialog service this answers false, so no mark is changed.
bool Ask(const char* question) {
  plat::Dialogs* dialogs = plat::host().dialogs;
  return dialogs != nullptr &&
         dialogs->Show(question, kConfirmCaption, plat::BoxKind::OkCancelQuestion, true) == plat::BoxAnswer::Ok;
}

void MakeFont(int height) {
  if (theTextFont != nullptr) theTextFont->Create(height, FontKind::Mincho);
}

void CopyScreenToEntry0() {
  if (PictureTable[PictureSlot::Stage] == nullptr) modes::RemakeSlot(PictureSlot::Stage);
  modes::CopyStage(PictureTable[PictureSlot::Stage], PictureTable[kScreen]);
}

}  // namespace

DebugScriptScreen::DebugScriptScreen() { MakeFont(26); }

// Cells are half-open, so a shared edge belongs to one cell only: the point (100, 0) is in script
// 2's cell, whose left edge is 100, not in script 1's.
int DebugScriptScreen::HitTest() const {
  if (theMouseState == nullptr) return 0;
  const int x = theMouseState->x, y = theMouseState->y;
  for (int i = 1; i <= kScriptNameCount; ++i) {
    const plat::Rect& r = cellRects[i - 1];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return 0;
}

// The name of script i at its cell, one byte a character, each glyph drawn twice at its place.
void DebugScriptScreen::DrawName(int script, uint32_t colour, int target) {
  if (!IsScript(script) || theTextFont == nullptr) return;
  Picture* picture = PictureTable[target];
  const plat::Rect& cell = cellRects[script - 1];
  int x = cell.left + 2;
  for (char c : ScriptNameTable()[script]) {
    const char one[2] = {c, 0};
    theTextFont->DrawGlyph(picture, x, cell.top + 2, one, colour);
    // Only the second draw's returned advance moves the pen to the next glyph.
    x += theTextFont->DrawGlyph(picture, x, cell.top + 2, one, colour);
  }
}

// Copies the cell's patch of the bare background back onto the screen, erasing its name before it
// is drawn again in another colour.
void DebugScriptScreen::RestoreCell(int script) {
  if (!IsScript(script)) return;
  const plat::Rect& r = cellRects[script - 1];
  modes::CopyArea(PictureTable[kScreen], PictureTable[kClean], r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// After a mark changes, the whole screen is restored from the bare background and every name is
// redrawn, so the changed name takes its new colour.
void DebugScriptScreen::RedrawGrid() {
  modes::CopyStage(PictureTable[kScreen], PictureTable[kClean]);
  for (int i = 1; i <= kScriptNameCount; ++i) DrawName(i, Marked(i) ? kYellow : kWhite, kScreen);
}

// Before the grid is built, the window skin is reloaded and its keyed composite rebuilt, and the
// engine's text counters and pen are zeroed.
void DebugScriptScreen::Open() {
  if (ScriptEngine* engine = theScriptEngine) {
    engine->windowStyle = 0;
    delete EnginePictures.windowSkin;
    EnginePictures.windowSkin = new Picture();
    EnginePictures.windowSkin->Load("system\\window.bmp", 0);
    delete EnginePictures.windowComposite;
    EnginePictures.windowComposite = new Picture();
    EnginePictures.windowComposite->CreateKeyed(EnginePictures.windowSkin->Width(),
                                                EnginePictures.windowSkin->Height());
    EnginePictures.windowComposite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
    engine->modeStep = 0;
    engine->speakerLength = 0;
    engine->textIndex = 0;
    engine->lineBytes = 0;
    engine->lineCount = 0;
    engine->penX = 0;
    engine->penY = 0;
  }
  theApp->dirtyRect = {0, 0, 800, 600};
  CopyScreenToEntry0();
  Picture* background = modes::RemakeSlot(kTarget);
  background->Load("system\\scene_Dug.bmp", 0);
  modes::CopyStage(modes::RemakeSlot(kGrid), background);
  modes::CopyStage(modes::RemakeSlot(kClean), background);
  for (int i = 1; i <= kScriptNameCount; ++i) {
    // Eight columns are filled row by row: script 10 is at column 1, row 1, giving {100, 17, 200,
    // 34}. 266 scripts fill 34 rows, 578 pixels, which fits the 600-pixel screen.
    const int c = (i - 1) % kColumns, r = (i - 1) / kColumns;
    cellRects[i - 1] = {kCellWidth * c, kCellHeight * r, kCellWidth * c + kCellWidth, kCellHeight * r + kCellHeight};
  }
  // Names use a 14-pixel font; the constructor and Leave set 26.
  MakeFont(14);
  for (int i = 1; i <= kScriptNameCount; ++i) DrawName(i, Marked(i) ? kYellow : kWhite, kGrid);
  if (ScriptEngine* engine = theScriptEngine) {
    engine->screenEffect = 0;
    DeleteMusicSlot();
    engine->currentBgmName.clear();
  }
  commands::CopyField(theApp->bgmName, "");
  stateStart = NowMs();
  state = 1;
}

void DebugScriptScreen::FadeIn() {
  const StepProgress p = MeasureStep(NowMs() - stateStart, kFadeInMs);
  if (!p.done && !modes::SkipRequested()) {
    RunTransition(TransitionEffect::CrossFade, PictureTable[kScreen], PictureTable[kGrid], PictureTable[kFadeSource], 0,
                  0, 0, 0, 800, 600, p.stored, 0);
    return;
  }
  // Ctrl is cleared so that it is not still set as the grid takes over.
  if (theMouseState != nullptr) theMouseState->ctrl = 0;
  modes::CopyStage(PictureTable[kScreen], PictureTable[kGrid]);
  state = 2;
}

void DebugScriptScreen::StartFadeOut() {
  modes::RemakeSlot(kTarget);  // black
  CopyScreenToEntry0();
  stateStart = NowMs();
  state = 3;
}

void DebugScriptScreen::Grid(plat::Window*) {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return;
  previousScript = hoveredScript;
  hoveredScript = HitTest();
  // A left click on a cell turns on replay mode and starts the fade out. The button is cleared so
  // that the next frame does not take it again, while the rest of this frame still runs.
  if (mouse->left != 0 && IsScript(hoveredScript)) {
    if (theScriptEngine != nullptr) theScriptEngine->replayMode = 1;
    mouse->left = 0;
    StartFadeOut();
  }
  // Only cells are redrawn: 0 (no cell) has none.
  if (hoveredScript != previousScript) {
    RestoreCell(previousScript);
    if (IsScript(previousScript)) DrawName(previousScript, Marked(previousScript) ? kYellow : kWhite, kScreen);
    RestoreCell(hoveredScript);
    DrawName(hoveredScript, kRed, kScreen);
  }
  // A right click outside the grid sends the screen to the title, and on a cell asks whether to
  // mark it.
  if (mouse->right != 0) {
    if (!IsScript(hoveredScript)) {
      // 282 lies beyond the last script, so Leave treats it as no script and returns to the title.
      hoveredScript = kLeaveToTitle;
      StartFadeOut();
    } else if (Ask(kMarkQuestion)) {
      SetMark(hoveredScript, 1);
      RedrawGrid();
    }
    mouse->right = 0;
  }
  if (mouse->middle != 0) {
    if (IsScript(hoveredScript) && Ask(kUnmarkQuestion)) {
      SetMark(hoveredScript, 0);
      RedrawGrid();
      // Unmarking writes the settings straight away.
      SaveSettings();
    }
    mouse->middle = 0;
  }
}

void DebugScriptScreen::FadeOut() {
  const uint32_t now = NowMs();
  const StepProgress p = MeasureStep(now - stateStart, kFadeOutMs);
  // Elapsed time is capped at the fade's length: 2000 ms after the start gives 1500.
  elapsed = static_cast<uint32_t>(std::min<int64_t>(int64_t{now - stateStart}, kFadeOutMs));
  if (!p.done && !modes::SkipRequested()) {
    RunTransition(TransitionEffect::CrossFade, PictureTable[kScreen], PictureTable[kTarget], PictureTable[kFadeSource],
                  0, 0, 0, 0, 800, 600, p.stored, 0);
    return;
  }
  state = 4;
}

void DebugScriptScreen::Leave() {
  MakeFont(26);
  // Entries 1 to 3 are freed while entry 0 is kept.
  for (int i = 1; i <= 3; ++i) modes::DeleteSlot(i);
  if (!IsScript(hoveredScript)) {
    theApp->mode = AppMode::Title;
    return;
  }
  modes::CopyStage(PictureTable[PictureSlot::Stage], modes::RemakeSlot(kTarget));
  // A script that cannot be opened has shown its box and sent the App to the scene list already.
  if (theScriptEngine == nullptr) {
    theApp->mode = AppMode::Title;
  } else if (theScriptEngine->LoadScript(ScriptNameTable()[hoveredScript]) != nullptr) {
    theApp->mode = AppMode::Script;
  }
}

// Without an App nothing runs, and unknown states do nothing.
void DebugScriptScreen::Update(plat::Window* window) {
  if (theApp == nullptr) return;
  switch (state) {
    case 0:
      Open();
      break;
    case 1:
      FadeIn();
      break;
    case 2:
      Grid(window);
      break;
    case 3:
      FadeOut();
      break;
    case 4:
      Leave();
      break;
    default:
      break;
  }
}
