// The logo screen, one handler per state in the order they run.
#include "screens/logo_screen.h"

#include <algorithm>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/transition.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "platform/host.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/screen_art.h"
#include "screens/title_screen.h"

namespace {

using modes::NowMs;

// Picture entries of the screen.
constexpr int kShown = 0;        // the screen when the mode began; the logos' last frame is laid into it
constexpr int kWarning = 1;      // "system\warning.bmp"
constexpr int kWarningText = 2;  // "system\warningtext.bmp"
constexpr int kWarningDone = 3;  // entry 1 with the warning text laid in
constexpr int kLogo1 = 5;        // "system\logo_01.bmp", 330x220
constexpr int kLogo2 = 6;        // "system\logo_02.bmp", 590x560

constexpr uint32_t kLogoMs = 10000, kLogoFadeMs = 5000, kCrossFadeMs = 5000, kTextInMs = 2000, kHoldMs = 3000,
                   kTextOutMs = 1000;
constexpr int kTextX = 190, kTextY = 198;

Picture* Entry(int index) { return PictureTable[index]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

Rect Whole(const Picture* p) { return Rect{0, 0, p != nullptr ? p->Width() : 0, p != nullptr ? p->Height() : 0}; }

void DrawWarningText(int64_t weight) {
  screens::DrawWeighted(ScreenPicture(), Entry(kWarningText), Whole(Entry(kWarningText)), kTextX, kTextY, weight);
}

void SetScreenLevel(int32_t level) {
  if (theScriptEngine != nullptr) theScriptEngine->screenLevel = static_cast<int16_t>(level);
}

}  // namespace

LogoScreen::LogoScreen() { theApp->dirtyRect = {0, 0, 800, 600}; }

void LogoScreen::Update(plat::Window*) {
  const bool skipWaits = theScriptEngine != nullptr && theScriptEngine->skipWaits != 0;
  if (theMouseState != nullptr && (theMouseState->ctrl != 0 || skipWaits || theMouseState->left != 0)) {
    theMouseState->left = 0;
    state = 5;
  } else if (skipWaits) {
    state = 5;
  }
  switch (state) {
    case 0:
      LoadPictures();
      break;
    case 1:
      ShowLogos();
      break;
    case 2:
      ShowWarning();
      break;
    case 3:
      HoldWarning();
      break;
    case 4:
      HideWarning();
      break;
    case 5:
      Finish();
      break;
    default:
      break;  // the second notice sequence is never reached
  }
  if (state != 0 && logosDone == 1 && theScriptEngine != nullptr) theScriptEngine->DrawSnow(1);
}

// State 0: every picture in its entry, the clock started on the logos.
void LogoScreen::LoadPictures() {
  screens::LoadEntry(kLogo1, "system\\logo_01.bmp");
  screens::LoadEntry(kLogo2, "system\\logo_02.bmp");
  screens::CopyWhole(screens::RemakeEntry(kShown), ScreenPicture());
  screens::LoadEntry(kWarning, "system\\warning.bmp");
  screens::LoadEntry(kWarningText, "system\\warningtext.bmp");
  screens::CopyWhole(screens::RemakeEntry(kWarningDone), Entry(kWarning));
  if (theScriptEngine != nullptr) theScriptEngine->snowArea = {0, 0, 800, 600};
  // The title comes after the logos: its pictures are decoded while they play, and the movie library the title's
  // start plays the opening with is loaded.
  PictureCache::Shared().Predict(PictureCache::Reader::Screens, TitleScreen::PicturesToCome());
  TitleScreen::PredictMusic(false);
  StageSettings();  // written as the title opens
  if (const auto& prepare = plat::host().prepareMovies) res::WorkerPool::Shared().Post(prepare);
  SetScreenLevel(0);
  stateStart = NowMs();
  state = 1;
  logosDone = 0;
}

// State 1: ten seconds of logos (logo 2 sliding into place, both fading in over five), then a cross-fade to the
// warning background.
void LogoScreen::ShowLogos() {
  elapsed = NowMs() - stateStart;
  if (logosDone == 0) {
    const int64_t t = elapsed;
    const auto weight = static_cast<int32_t>(std::min<int64_t>(t * 254 / kLogoFadeMs, 254));
    SetScreenLevel(weight);
    const int64_t p = t * 40 / kLogoMs;
    if (p < 40) {
      const int slide = static_cast<int>(p);
      screens::CopyArea(ScreenPicture(), Entry(kShown), 0, 40, 590, 560);
      screens::DrawWeighted(ScreenPicture(), Entry(kLogo2), Rect{40 - slide, 40 - slide, 590, 560}, 0, 80 - slide,
                            weight);
      screens::DrawWeighted(ScreenPicture(), Entry(kLogo1), Whole(Entry(kLogo1)), 240, 170, weight);
    } else {
      screens::DrawWeighted(Entry(kShown), Entry(kLogo2), Whole(Entry(kLogo2)), 0, 40, weight);
      screens::DrawWeighted(Entry(kShown), Entry(kLogo1), Whole(Entry(kLogo1)), 240, 170, weight);
      stateStart = NowMs();
      logosDone = 1;
    }
    return;
  }
  const StepProgress level = MeasureStep(elapsed, kCrossFadeMs);
  SetScreenLevel(level.stored);
  if (!level.done && !modes::SkipRequested()) {
    RunTransition(TransitionEffect::CrossFade, ScreenPicture(), Entry(kWarning), Entry(kShown), 0, 0, 0, 0, 800, 600,
                  level.stored, 0);
    return;
  }
  SetScreenLevel(255);
  screens::CopyWhole(ScreenPicture(), Entry(kWarning));
  stateStart = NowMs();
  state = 2;
}

// State 2: the warning text fades in over the background, then is laid into entry 3.
void LogoScreen::ShowWarning() {
  elapsed = NowMs() - stateStart;
  const StepProgress level = MeasureStep(elapsed, kTextInMs);
  SetScreenLevel(level.stored);
  if (!level.done) {
    screens::CopyWhole(ScreenPicture(), Entry(kWarning));
    DrawWarningText(level.stored);
    return;
  }
  screens::DrawAlpha(Entry(kWarningDone), Entry(kWarningText), Whole(Entry(kWarningText)), kTextX, kTextY);
  screens::CopyWhole(ScreenPicture(), Entry(kWarningDone));
  SetScreenLevel(255);
  stateStart = NowMs();
  state = 3;
}

// State 3: the finished warning held; only the places the flakes leave are restored.
void LogoScreen::HoldWarning() {
  elapsed = NowMs() - stateStart;
  screens::RestoreUnderFlakes(ScreenPicture(), Entry(kWarningDone));
  if (elapsed > kHoldMs || modes::SkipRequested()) {
    stateStart = NowMs();
    state = 4;
  }
}

// State 4: the warning text fades out.
void LogoScreen::HideWarning() {
  elapsed = NowMs() - stateStart;
  const StepProgress level = MeasureStep(elapsed, kTextOutMs);
  if (!level.done) {
    screens::CopyWhole(ScreenPicture(), Entry(kWarning));
    DrawWarningText(255 - int64_t{level.stored});
    return;
  }
  screens::CopyWhole(ScreenPicture(), Entry(kWarning));
  SetScreenLevel(255);
  state = 5;
}

// State 5: the pictures go (entry 0 stays for the title to fade from) and the title follows.
void LogoScreen::Finish() {
  for (int i = 1; i <= 6; ++i) screens::FreeEntry(i);
  state = 0;
  theApp->mode = AppMode::Title;
}
