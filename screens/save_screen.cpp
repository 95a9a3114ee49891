/*
 * Runs the save screen on top of the shared slot-page base. Update gives each frame to
 * RunSharedState first and handles its own states only when that returns false. A slot click
 * copies the slot's comment into CommentBuffer and CommentBackup and opens the panel. The panel's
 * save button stages the file, and the press ends in CommitChoice, which writes the save or, on
 * cancel, puts the backed-up comment back into the record. Every SaveScreen uses the one page
 * buffer made from LastingZeroedPages, and Close stores the page and font before returning the App
 * to returnMode.
 */
#include "screens/save_screen.h"

#include <cstring>
#include <new>

#include "engine/graphics/picture.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/cursor_glide.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/text/text_font.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "scenario/save_load.h"
#include "scenario/script_engine.h"

char CommentBuffer[256];
char CommentBackup[256];

namespace {

// 21 MB of record bytes, kept apart from the program's static data (see plat::LastingZeroedPages).
slots::PageBuffer& SavePageBuffer = *new (plat::LastingZeroedPages(sizeof(slots::PageBuffer))) slots::PageBuffer;

constexpr const char* kSlotSound = "sys_g004.ogg";
constexpr const char* kPressSound = "sys_a002.ogg";
// Handed to RunSharedState and EnterPanel; 12 is none of the states Update's switch handles
// itself.
constexpr uint8_t kGlideState = 12;

}  // namespace

const SlotPageStyle SaveScreen::kStyle = {
    "system\\save_base.bmp", "system\\save_p02.bmp", false, 30, false, true, true, true,
    &SettingsData::savePage, slots::kSavePanel};

SaveScreen::SaveScreen() : SlotPageScreen(kStyle, SavePageBuffer) {}

void SaveScreen::PrefaultPageAhead() {
  // The prefault runs on a pool thread, so the caller does not wait on the page buffer.
  res::WorkerPool::Shared().Post([] { slots::PrefaultPage(SavePageBuffer); });
}

slots::SlotDate SaveScreen::CurrentDate() const {
  // Without a script engine the panel gets a default-made date.
  return theScriptEngine != nullptr ? slots::StoryDate(*theScriptEngine) : slots::SlotDate{};
}

void SaveScreen::Update(plat::Window* window) {
  if (RunSharedState(window, kGlideState)) return;
  switch (state) {
    case 0:
      Open();
      break;
    case 3:
      if (RunPageState(window, 4)) ClickSlot();
      break;
    case 5:
      Close();
      break;
    case 7:
      if (slots::SlideInStep(Elapsed(), CurrentDate())) EnterPanel(kGlideState);
      break;
    case 8:
      RunPanel();
      break;
    case 10:
      if (slots::PressStep(kStyle.panel, panelButton, Elapsed(), CurrentDate())) CommitChoice();
      break;
    default:
      break;
  }
}

void SaveScreen::Open() {
  ComposePage();
  slots::MakeThumbnail(slots::kThumbnail, ScreenSnapshot);
  state = 1;
  Restart();
}

void SaveScreen::ClickSlot() {
  const int index = hoveredSlot - 1;
  PlayInterfaceSound(kSlotSound);
  slots::SetUpPanel(page == 0 && index == 0, true);
  if (theScriptEngine != nullptr) StampSaveDate(theScriptEngine->saveDate);
  // The panel's comment is drawn in a 14-point font; Close brings back the story font.
  if (theTextFont != nullptr) theTextFont->Create(14, FontKind::Gothic);
  const SaveRecord& record = pageBuffer().records[index];
  slots::CopyComment(CommentBuffer, record.comment, sizeof record.comment);
  // Taken here as well as when the dialog opens: a panel cancelled without the dialog puts back this comment.
  slots::CopyComment(CommentBackup, record.comment, sizeof record.comment);
  slots::DrawPanelComment(CommentBuffer, sizeof CommentBuffer);
  panelButton = 0;
  state = 6;
  if (theMouseState != nullptr) theMouseState->left = 0;
}

void SaveScreen::RunPanel() {
  // Button 3 opens the comment dialog and the panel stays in state 8; 1 and 2 go on to the press
  // in state 10; a negative result leaves through state 9.
  const int clicked = slots::RunPanelFrame(kStyle.panel, panelButton);
  if (clicked == 3) {
    EditComment();
  } else if (clicked > 0) {
    PlayInterfaceSound(kPressSound);
    // The save's file is written during the press and put in place at its end.
    if (clicked == 1) StageSave(slots::SlotNumber(page, hoveredSlot - 1), CommentBuffer);
    Restart();
    state = 10;
  } else if (clicked < 0) {
    Restart();
    state = 9;
  }
}

void SaveScreen::EditComment() {
  SaveRecord& record = pageBuffer().records[hoveredSlot - 1];
  slots::CopyComment(CommentBackup, record.comment, sizeof record.comment);
  // Because the backup is retaken just before the dialog, a later cancel puts back the comment as
  // it stood at that moment.
  if (slots::RunCommentDialog(CommentBuffer) != plat::PromptResult::Ok) return;
  // A comment typed with a leading blank is saved as typed, but the field keeps showing the old one.
  if (CommentBuffer[0] == ' ') return;
  std::memset(record.comment, 0, sizeof record.comment);
  // The record is zeroed first, so a comment shorter than the old one leaves no old bytes behind;
  // at most 255 bytes are copied.
  std::memcpy(record.comment, CommentBuffer, strnlen(CommentBuffer, sizeof CommentBuffer - 1));
  slots::ShowNewComment(CommentBuffer, sizeof CommentBuffer);
}

void SaveScreen::CommitChoice() {
  const int index = hoveredSlot - 1;
  SaveRecord& record = pageBuffer().records[index];
  if (panelButton == 1) {
    // A failed write keeps the old file; the screen goes on to its closing fade all the same.
    SaveToSlot(slots::SlotNumber(page, index), CommentBuffer);
    // The saved slot is redrawn into the panel's return entry so the page shows the new save.
    slots::ComposeSlot(PictureTable[slots::kPanelReturn], pageBuffer(), page, index);
  } else if (panelButton == 2) {
    std::memcpy(record.comment, CommentBackup, sizeof record.comment);
    // The backup is cleared once it has been used.
    std::memset(CommentBackup, 0, sizeof CommentBackup);
  }
  state = 9;
  Restart();
}

void SaveScreen::Close() {
  state = 0;
  theSettings.savePage = static_cast<uint8_t>(page);
  if (theScriptEngine != nullptr) {
    slots::RestoreStoryFont(*theScriptEngine);
  } else if (theTextFont != nullptr) {
    theTextFont->Create(26, FontKind::Mincho);
  }
  slots::FreeScreenEntries();
  if (theApp != nullptr) theApp->mode = theApp->returnMode;
}
