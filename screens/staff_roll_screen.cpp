// The staff roll's states in the order they run: 0 start, 6 and 7 pauses, 1 fade-in, 2 scroll, 3 last wait,
// 4 fade to black; 5 is the skip. Every level is measured in 64 bits, so a stalled frame ends a step instead of
// wrapping it back to its start.
#include "screens/staff_roll_screen.h"

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/commands/command_support.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/title_screen.h"

namespace {

using modes::NowMs;

constexpr const char* kMusic = "ama22.ogg";
constexpr int kBackground = 1, kStrip = 2;

Picture* Entry(int index) { return PictureTable[index]; }

// Entry 0 (the stage, which lives with the window) takes a copy of the screen; it is made only if it is missing.
void CopyScreenToEntry0() {
  if (PictureTable[PictureSlot::Stage] == nullptr) modes::RemakeSlot(PictureSlot::Stage);
  modes::CopyStage(PictureTable[PictureSlot::Stage], PictureTable[PictureSlot::Screen]);
}

void ClearMusicName() {
  if (theScriptEngine != nullptr) theScriptEngine->currentBgmName.clear();
  if (theApp != nullptr) commands::CopyField(theApp->bgmName, "");
}

bool Ctrl() { return theMouseState != nullptr && theMouseState->ctrl != 0; }

}  // namespace

void StaffRollScreen::Restart() {
  stateStart = NowMs();
  elapsed = 0;
}

void StaffRollScreen::Start() {
  theApp->dirtyRect = {0, 0, 800, 600};
  CopyScreenToEntry0();
  Picture* background = modes::RemakeSlot(kBackground);
  background->Load("system\\staff_roll_bg.bmp", 0);  // a missing file leaves it black
  modes::DeleteSlot(kStrip);
  PictureTable[kStrip] = new Picture();
  PictureTable[kStrip]->Load("system\\staff_roll_font.bmp", 0);
  // The title follows the roll, in the variant the script's ending flag will choose: both are decoded while the names
  // scroll.
  PictureCache::Shared().Predict(PictureCache::Reader::Screens, TitleScreen::PicturesOfBothVariants());
  TitleScreen::PredictMusic(true);
  DeleteMusicSlot();
  if (theSettings.bgmOff != 1) {
    musicChannel = new BgmChannel();
    if (musicChannel->PlayFile(kMusic)) {
      musicChannel->SetVolume(theSettings.bgmVolume);
      musicChannel->Start(false);
    }
  }
  // The name follows the music whether or not it plays, so the App's copy reports it as the story's does.
  if (theScriptEngine != nullptr) theScriptEngine->currentBgmName = kMusic;
  commands::CopyField(theApp->bgmName, kMusic);
  state = 6;
  Restart();
}

void StaffRollScreen::Scroll() {
  Picture* screen = Entry(PictureSlot::Screen);
  const StepProgress p = MeasureStep(NowMs() - stateStart, kScrollMs, kScrollEnd);
  elapsed = static_cast<uint32_t>(p.stored);
  // The column is restored in the end frame too, so the strip's last row leaves the screen.
  modes::CopyArea(screen, Entry(kBackground), kStripLeft, 0, kStripWidth, 600);
  if (!p.done) {
    const int pos = p.stored;
    if (pos < 600) {
      BlitAlphaRect(screen, kStripLeft, 600 - pos, Entry(kStrip), 0, 0, kStripWidth, pos);
    } else if (pos <= kStripRows) {
      BlitAlphaRect(screen, kStripLeft, 0, Entry(kStrip), 0, pos - 600, kStripWidth, 600);
    } else {
      BlitAlphaRect(screen, kStripLeft, 0, Entry(kStrip), 0, pos - 600, kStripWidth, kScrollEnd - pos);
    }
    return;
  }
  if (musicChannel != nullptr) {
    musicChannel->FadeOut(kLastWaitMs);
    if (theScriptEngine != nullptr) theScriptEngine->bgmPlaying = 0;
  }
  Restart();
  state = 3;
}

void StaffRollScreen::WaitEnd() {
  const StepProgress p = MeasureStep(NowMs() - stateStart, kLastWaitMs);
  elapsed = static_cast<uint32_t>(std::min<int64_t>(int64_t{NowMs() - stateStart}, kLastWaitMs));
  const bool left = theMouseState != nullptr && theMouseState->left != 0;
  if (!p.done && !left) return;
  DeleteMusicSlot();
  ClearMusicName();
  CopyScreenToEntry0();
  modes::RemakeSlot(kBackground);
  if (theMouseState != nullptr) theMouseState->left = 0;
  Restart();
  state = 4;
}

void StaffRollScreen::FadeToBlack() {
  const StepProgress p = MeasureStep(NowMs() - stateStart, kFadeOutMs);
  const bool skip = Ctrl() || (theScriptEngine != nullptr && theScriptEngine->skipWaits != 0);
  if (!p.done && !skip) {
    RunTransition(TransitionEffect::CrossFade, Entry(PictureSlot::Screen), Entry(kBackground),
                  Entry(PictureSlot::Stage), 0, 0, 0, 0, 800, 600, p.stored, 0);
    return;
  }
  if (theMouseState != nullptr) theMouseState->ctrl = 0;
  modes::CopyStage(Entry(PictureSlot::Screen), Entry(kBackground));
  CopyScreenToEntry0();
  theApp->mode = AppMode::Script;
}

void StaffRollScreen::Abort() {
  for (int i = 1; i <= 4; ++i) modes::DeleteSlot(i);
  if (Picture* screen = Entry(PictureSlot::Screen)) screen->FillRect(0, 0, 800, 600, 0);
  theApp->dirtyRect = {0, 0, 800, 600};
  theApp->mode = AppMode::Script;
}

void StaffRollScreen::PredictMusic() {
  if (theSettings.bgmOff != 1) PredictSound(ResourceKind::Bgm, kMusic);
}

void StaffRollScreen::Update(plat::Window*) {
  if (theApp == nullptr) return;
  MouseState* mouse = theMouseState;
  const bool endingSeen = theSettings.endingSeen[0] != 0 || theSettings.endingSeen[1] != 0;
  if (endingSeen && mouse != nullptr && (mouse->right != 0 || mouse->ctrl != 0)) {
    mouse->right = 0;
    mouse->ctrl = 0;
    state = 5;
  }
  switch (state) {
    case 0:
      Start();
      break;
    case 6:
    case 7: {
      const uint32_t duration = state == 6 ? kPauseMs : kSecondPauseMs;
      if (MeasureStep(NowMs() - stateStart, duration).done) {
        state = state == 6 ? 7 : 1;
        Restart();
      }
      break;
    }
    case 1: {
      const StepProgress p = MeasureStep(NowMs() - stateStart, kFadeInMs);
      if (!p.done) {
        RunTransition(TransitionEffect::InterlacedFade, Entry(PictureSlot::Screen), Entry(kBackground),
                      Entry(PictureSlot::Stage), 0, 0, 0, 0, 800, 600, p.stored, 0);
        break;
      }
      // Ctrl held through the fade must not reach the scroll's frames as a fresh skip or a stop.
      if (mouse != nullptr) mouse->ctrl = 0;
      modes::CopyStage(Entry(PictureSlot::Screen), Entry(kBackground));
      Restart();
      state = 2;
      break;
    }
    case 2:
      Scroll();
      break;
    case 3:
      WaitEnd();
      break;
    case 4:
      FadeToBlack();
      break;
    case 5:
      Abort();
      break;
    default:
      break;
  }
}
