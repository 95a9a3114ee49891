// AppMode::QuickSave and AppMode::QuickLoad: the confirmation panel over the darkened game, for slot 00 only. Quick
// save shows the game's thumbnail, the date about to be saved and slot 00's comment (the comment dialog can change
// it); quick load shows slot 00 as the QuickLoad icon last read it. No or a right click returns to the game.
#include <cstring>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/thumbnail.h"
#include "engine/runtime/app.h"
#include "engine/runtime/cursor_glide.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/save_load.h"
#include "scenario/save_slots.h"
#include "scenario/slot_panel.h"

namespace {

constexpr const char* kPressSound = "sys_a002.ogg";

// Slot 00 as the quick-save panel read it, and the comment its Yes writes.
SaveRecord QuickSaveBuffer;
char QuickCommentBuffer[256];

const SaveRecord& QuickLoadRecord() { return *reinterpret_cast<const SaveRecord*>(QuickLoadBuffer); }

uint32_t Since(uint32_t start) { return modes::NowMs() - start; }

void FullScreenDirty() {
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
}

void LoadPanelSheets(const char* panelFile) {
  slots::LoadSlotSheets();
  delete PictureTable[slots::kPanelSheet];
  PictureTable[slots::kPanelSheet] = new Picture();
  PictureTable[slots::kPanelSheet]->Load(panelFile, 0);
}

}  // namespace

void slots::PrefaultQuickSavePanel() { PrefaultShown(QuickSaveBuffer); }

void ScriptEngine::DrawSaveDate(Picture* to, int x, int y, int64_t level) {
  slots::DrawDateBlock(to, x, y, level, slots::StoryDate(*this));
}

void DrawQuickLoadDate(Picture* to, int x, int y, int64_t level) {
  slots::DrawDateBlock(to, x, y, level, slots::DateOfRecord(QuickLoadRecord()));
}

// The slide-in's end: the glide onto the first button when the settings ask for it, else the panel's run.
void ScriptEngine::EnterQuickPanelRun(uint8_t runState, uint8_t glideState) {
  quickButton = quickPreviousButton = 0;
  if (theSettings.cursorGlide != 0 && theMouseState != nullptr) {
    quickGlideTarget[0] = slots::kPanelGlideTarget[0];
    quickGlideTarget[1] = slots::kPanelGlideTarget[1];
    quickGlideStart[0] = static_cast<int16_t>(theMouseState->x);
    quickGlideStart[1] = static_cast<int16_t>(theMouseState->y);
    quickState = glideState;
  } else {
    quickState = runState;
  }
  quickStateStart = modes::NowMs();
}

void ScriptEngine::EnterQuickState(uint8_t state) {
  quickStateStart = modes::NowMs();
  quickState = state;
}

int ScriptEngine::RunQuickPanelFrame(const slots::PanelStyle& style) {
  quickPreviousButton = quickButton;
  const int clicked = slots::RunPanelFrame(style, quickButton);
  if (clicked == 1 || clicked == 2) {
    PlayInterfaceSound(kPressSound);
    EnterQuickState(5);
  } else if (clicked < 0) {
    EnterQuickState(4);
  }
  return clicked;
}

void ScriptEngine::StepQuickGlide() {
  if (!StepCursorGlideOnto(hwnd, quickGlideStart, quickGlideTarget, quickStateStart, modes::NowMs())) return;
  EnterQuickState(3);
  if (theMouseState != nullptr) theMouseState->left = 0;
}

// Both panels' way back to the game: the cross-fade to the screen the panel found, then the story's mode.
void ScriptEngine::LeaveQuickPanel() {
  if (!modes::CrossFadeStep(modes::Slot(slots::kDarkenedClean), modes::Slot(slots::kPanelReturn),
                            Since(quickStateStart), slots::kCloseMs)) {
    return;
  }
  FullScreenDirty();
  slots::FreeScreenEntries();
  quickState = 0;
  slots::RestoreStoryFont(*this);
  if (theApp != nullptr) theApp->mode = theApp->returnMode;
}

bool ScriptEngine::RunQuickSave() {
  switch (quickState) {
    case 0: {
      FullScreenDirty();
      slots::MakeThumbnail(slots::kThumbnail, ScreenSnapshot);
      LoadPanelSheets("system\\save_p02.bmp");
      slots::SetUpPanel(true, true);
      StampSaveDate(saveDate);
      if (theTextFont != nullptr) theTextFont->Create(14, FontKind::Gothic);
      std::memset(QuickCommentBuffer, 0, sizeof QuickCommentBuffer);
      slots::TakeShown(QuickSaveBuffer);
      if (ReadSlotShown(slots::kQuickSaveSlot, QuickSaveBuffer) == SlotRead::Read) {
        slots::CopyComment(QuickCommentBuffer, QuickSaveBuffer.comment, sizeof QuickSaveBuffer.comment);
        slots::DrawPanelComment(QuickCommentBuffer, sizeof QuickCommentBuffer);
      }
      EnterQuickState(1);
      break;
    }
    case 1:
      if (slots::DarkenStep(Since(quickStateStart))) EnterQuickState(2);
      break;
    case 2:
      if (slots::SlideInStep(Since(quickStateStart), slots::StoryDate(*this))) EnterQuickPanelRun(3, 6);
      break;
    case 3: {
      const int clicked = RunQuickPanelFrame(slots::kSavePanel);
      if (clicked == 1) {
        // The save's file is written during the press and put in place at its end.
        StageSave(slots::kQuickSaveSlot, QuickCommentBuffer);
      } else if (clicked == 3 && slots::RunCommentDialog(QuickCommentBuffer) == plat::PromptResult::Ok &&
                 QuickCommentBuffer[0] != ' ') {
        slots::ShowNewComment(QuickCommentBuffer, sizeof QuickCommentBuffer);
      }
      break;
    }
    case 4:
      LeaveQuickPanel();
      break;
    case 5:
      if (slots::PressStep(slots::kSavePanel, quickButton, Since(quickStateStart), slots::StoryDate(*this))) {
        // A failed write keeps the old file; the panel goes back to the game all the same.
        if (quickButton == 1) SaveToSlot(slots::kQuickSaveSlot, QuickCommentBuffer);
        EnterQuickState(4);
      }
      break;
    case 6:
      StepQuickGlide();
      break;
    default:
      break;
  }
  return true;
}

bool ScriptEngine::RunQuickLoad() {
  switch (quickState) {
    case 0:
      // The pictures a Yes would load are decoded while the panel is up.
      PictureCache::Shared().Predict(PictureCache::Reader::SaveLoad, PicturesOfSlot(slots::kQuickSaveSlot));
      PredictSoundsOfSlot(slots::kQuickSaveSlot);
      ReadSlotAhead(slots::kQuickSaveSlot);
      FullScreenDirty();
      LoadPanelSheets("system\\load_p02.bmp");
      slots::SetUpPanel(true, false);
      slots::MakeThumbnail(slots::kThumbnail, QuickLoadRecord());
      if (theTextFont != nullptr) theTextFont->Create(14, FontKind::Gothic);
      slots::DrawPanelComment(QuickLoadRecord().comment, sizeof QuickLoadRecord().comment);
      if (theMouseState != nullptr) theMouseState->left = 0;
      EnterQuickState(1);
      break;
    case 1:
      if (slots::DarkenStep(Since(quickStateStart))) EnterQuickState(2);
      break;
    case 2:
      if (slots::SlideInStep(Since(quickStateStart), slots::DateOfRecord(QuickLoadRecord()))) {
        EnterQuickPanelRun(3, 8);
      }
      break;
    case 3:
      RunQuickPanelFrame(slots::kQuickLoadPanel);
      break;
    case 4:
      LeaveQuickPanel();
      break;
    case 5:
      if (!slots::PressStep(slots::kQuickLoadPanel, quickButton, Since(quickStateStart),
                            slots::DateOfRecord(QuickLoadRecord()))) {
        break;
      }
      // Yes reads slot 00 again; only a whole record that passes the check is applied, else a box says why and it
      // acts as No.
      if (quickButton == 1 && BeginChosenLoad(slots::kQuickSaveSlot)) {
        modes::CopyStage(modes::Slot(PictureSlot::Screen), modes::Slot(slots::kDarkenedClean));
        quickState = 6;
      } else if (theApp != nullptr && theApp->mode != AppMode::QuickLoad) {
        // The script that passed the check could not be read again: the story has stopped with its box.
        slots::FreeScreenEntries();
        quickState = 0;
      } else {
        quickState = 4;
      }
      quickStateStart = modes::NowMs();
      break;
    case 6:
      if (modes::CrossFadeStep(modes::Slot(slots::kDarkenedClean), modes::Slot(PictureSlot::BaseFrame),
                               Since(quickStateStart), slots::kLoadFadeMs)) {
        slots::FreeScreenEntries();
        EnterQuickState(7);
      }
      break;
    case 7:
      FinishLoad();
      quickState = 0;
      break;
    case 8:
      StepQuickGlide();
      break;
    default:
      break;
  }
  return true;
}
