#include "screens/load_screen.h"

#include <new>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/cursor_glide.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/text/text_font.h"
#include "platform/memory.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/save_load.h"
#include "scenario/script_engine.h"

namespace {

// 21 MB of record bytes, kept apart from the program's static data (see plat::LastingZeroedPages).
slots::PageBuffer& LoadPageBuffer = *new (plat::LastingZeroedPages(sizeof(slots::PageBuffer))) slots::PageBuffer;

constexpr const char* kSlotSound = "sys_g004.ogg";
constexpr const char* kPressSound = "sys_a002.ogg";
constexpr uint8_t kGlideState = 14;

bool OpenedInGame() { return theScriptEngine != nullptr && theScriptEngine->openedInGame != 0; }

}  // namespace

const SlotPageStyle LoadScreen::kStyle = {
    "system\\load_base.bmp", "system\\load_p02.bmp", true, 31, true, false, false, false,
    &SettingsData::loadPage, slots::kLoadPanel};

LoadScreen::LoadScreen() : SlotPageScreen(kStyle, LoadPageBuffer) {}

void LoadScreen::PrefaultPageAhead() {
  res::WorkerPool::Shared().Post([] { slots::PrefaultPage(LoadPageBuffer); });
}

// The date block of the chosen record.
slots::SlotDate LoadScreen::DialogDate() const {
  const int index = hoveredSlot >= 1 && hoveredSlot <= 10 ? hoveredSlot - 1 : 0;
  return slots::DateOfRecord(pageBuffer().records[index]);
}

void LoadScreen::Update(plat::Window* window) {
  if (RunSharedState(window, kGlideState)) return;
  switch (state) {
    case 0:
      ComposePage();
      state = 1;
      Restart();
      break;
    case 3:
      // From the title there is no game to fade back to.
      if (RunPageState(window, OpenedInGame() ? 4 : 5)) ClickSlot();
      break;
    case 5:
      Leave();
      break;
    case 7:
      if (!slots::SlideInStep(Elapsed(), DialogDate())) break;
      hoveredButton = 0;
      EnterPanel(kGlideState);
      break;
    case 8:
      RunDialog();
      break;
    case 10:
      if (slots::PressStep(kStyle.panel, dialogButton, Elapsed(), DialogDate())) LoadSelected();
      break;
    case 12:
      if (modes::CrossFadeStep(PictureTable[slots::kDarkenedClean], PictureTable[PictureSlot::BaseFrame], Elapsed(),
                               slots::kLoadFadeMs)) {
        for (int i = slots::kPanelReturn; i <= slots::kDarkenedClean; ++i) {
          delete PictureTable[i];
          PictureTable[i] = nullptr;
        }
        Restart();
        state = 13;
      }
      break;
    case 13:
      FinishLoad();
      break;
    default:
      break;
  }
}

void LoadScreen::ClickSlot() {
  const int index = hoveredSlot - 1;
  if (theMouseState != nullptr) theMouseState->left = 0;
  // An empty slot (no file, or a short one) cannot be chosen.
  if (!slots::ReadSlot(pageBuffer(), index, slots::SlotNumber(page, index))) return;
  // The pictures a Yes would load are decoded while the panel is up.
  PictureCache::Shared().Predict(PictureCache::Reader::SaveLoad, PicturesOfSlot(slots::SlotNumber(page, index)));
  PredictSoundsOfSlot(slots::SlotNumber(page, index));
  ReadSlotAhead(slots::SlotNumber(page, index));
  PlayInterfaceSound(kSlotSound);
  slots::SetUpPanel(page == 0 && index == 0, false);
  const SaveRecord& record = pageBuffer().records[index];
  slots::MakeThumbnail(slots::kThumbnail, record);
  slots::DrawPanelComment(record.comment, sizeof record.comment);
  dialogButton = 0;
  Restart();
  state = 6;
}

void LoadScreen::RunDialog() {
  const int clicked = slots::RunPanelFrame(kStyle.panel, dialogButton);
  if (clicked > 0) {
    PlayInterfaceSound(kPressSound);
    Restart();
    state = 10;
  } else if (clicked < 0) {
    Restart();
    state = 9;
  }
}

void LoadScreen::LoadSelected() {
  const int index = hoveredSlot - 1;
  // Yes reads the file again: only a whole record that passes the check stops anything or is applied; a refusal is
  // told in a box and the page stays.
  if (dialogButton == 1 && BeginChosenLoad(slots::SlotNumber(page, index))) {
    if (Picture* screen = PictureTable[PictureSlot::Screen]; screen != nullptr && PictureTable[slots::kDarkenedClean]) {
      screen->BlitKeyed(PictureTable[slots::kDarkenedClean], 0, 0, nullptr, nullptr, nullptr);
    }
    state = 12;
  } else {
    state = 9;
  }
  Restart();
}

void LoadScreen::Leave() {
  state = 0;
  slots::FreeScreenEntries();
  if (theApp == nullptr) return;
  if (OpenedInGame()) {
    slots::RestoreStoryFont(*theScriptEngine);
    theApp->mode = theApp->returnMode;
  } else {
    theApp->mode = AppMode::Title;
  }
}
