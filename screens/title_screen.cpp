// The title screen, one handler per state in the order a visit runs through them.
#include "screens/title_screen.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/window.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/picture_prediction.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/load_screen.h"
#include "screens/screen_art.h"
#include "screens/settings_screen.h"
#include "screens/widgets/extras_parts.h"

uint8_t titleGlowPhase = 0;
uint32_t titleGlowStart = 0;

namespace {

using modes::NowMs;

// Picture entries of the screen.
constexpr int kWork = 0;        // what the title fades from; after a click the background with the other items
constexpr int kBackground = 1;  // the title art; for the leave sequence "system\title.bmp" (or white)
constexpr int kStrip = 2;       // the item strip: per item a band of 71 rows, labels left, highlights right

constexpr uint32_t kFadeInMs = 1000, kGlowMs = 300, kFlashMs = 500, kTitlePictureMs = 1500, kWhiteMs = 2500;
constexpr uint32_t kWheelPauseMs = 200, kMusicFadeMs = 1200;
constexpr int kBandRows = 71;

Picture* Entry(int index) { return PictureTable[index]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

// After the third ending the title has its own art and music, and no snow.
bool EndingVariant() { return theSettings.endingSeen[2] != 0; }

Rect LabelCell(int n) { return Rect{0, kBandRows * (n - 1) + 15, 252, kBandRows * (n - 1) + 55}; }
Rect BandCell(int n) { return Rect{0, kBandRows * (n - 1), 252, kBandRows * n}; }
Rect HighlightCell(int n) { return Rect{252, kBandRows * (n - 1), 506, kBandRows * n}; }

void CrossFade(Picture* from, Picture* to, int32_t level) {
  RunTransition(TransitionEffect::CrossFade, ScreenPicture(), to, from, 0, 0, 0, 0, 800, 600, level, 0);
}

// One picture drawn stretched to 2a x 2b around the item's centre (400, 355 + 40n).
void DrawGrown(const Rect& cell, int n, int64_t a, int64_t b, int64_t weight) {
  screens::DrawWeightedScaled(ScreenPicture(), Entry(kStrip), cell, static_cast<int>(400 - a),
                              static_cast<int>(355 + 40 * n - b), static_cast<int>(2 * a), static_cast<int>(2 * b),
                              weight);
}

}  // namespace

namespace {
constexpr const char* kMusic = "ama12.ogg";
constexpr const char* kEndingMusic = "ama21.ogg";
}  // namespace

const char* TitleScreen::Music() { return EndingVariant() ? kEndingMusic : kMusic; }

void TitleScreen::PredictMusic(bool bothVariants) {
  if (theSettings.bgmOff == 1) return;
  PredictSound(ResourceKind::Bgm, Music());
  if (bothVariants) PredictSound(ResourceKind::Bgm, EndingVariant() ? kMusic : kEndingMusic);
}

TitleScreen::TitleScreen()
    : itemRects{{330, 380, 470, 420},
                {330, 420, 470, 460},
                {330, 460, 470, 500},
                {330, 500, 470, 540},
                {330, 540, 470, 600}} {
  theApp->dirtyRect = {0, 0, 800, 600};
}

void TitleScreen::Update(plat::Window* window) {
  switch (state) {
    case 0:
      Open();
      break;
    case 1:
      FadeIn();
      break;
    case 2:
      Run(window);
      break;
    case 6:
      FlashSelection();
      break;
    case 3:
      ShowTitlePicture();
      break;
    case 4:
      FadeToWhite();
      break;
    case 5:
      Act(window);
      break;
    default:
      break;  // 10: the window is going
  }
  const bool quiet = EndingVariant() || state == 5 || state == 10 || (state == 4 && hoveredItem == kQuit);
  if (!quiet && theScriptEngine != nullptr) theScriptEngine->DrawSnow(1);
}

// State 0: the game that ran is reset, the settings saved, the art loaded and the music started.
void TitleScreen::Open() {
  for (int slot = 0; slot < 4; ++slot) DeleteEffectSlot(slot);
  theApp->loopSoundName[0] = 0;
  SaveSettings(true);

  ScriptEngine* engine = theScriptEngine;
  App& app = *theApp;
  if (engine != nullptr) std::fill(std::begin(engine->variables), std::end(engine->variables), 0);
  std::memset(app.backlogText, 0, sizeof app.backlogText);
  std::memset(app.backlogSpeaker, 0, sizeof app.backlogSpeaker);
  std::memset(app.backlogVoice, 0, sizeof app.backlogVoice);
  app.backlogCount = 0;
  if (theTextFont != nullptr) theTextFont->Create(26, FontKind::Mincho);
  if (engine != nullptr) {
    engine->modeStep = 0;
    engine->hoveredButton = engine->previousButton = 0;
    engine->bgmPlaying = 1;
    engine->replayMode = engine->autoOn = engine->pageAtOnce = engine->skipOn = engine->balloonPage = 0;
    engine->iconPhase = engine->iconBusy = engine->hoveredIcon = 0;
  }

  const bool ending = EndingVariant();
  // The same files as PicturesToCome names.
  screens::LoadEntry(kBackground, ending ? "system\\title_bg_ed.bmp" : "system\\title_bg.bmp");
  screens::LoadEntry(kStrip, ending ? "system\\title_fonts_ed.bmp" : "system\\title_fonts.bmp");
  // The title's ways on (the start's picture, load, settings, extras): their pictures are decoded while the title is
  // up. After the last ending the start leaves to white and needs no picture.
  static const std::vector<std::string> kWaysOn = {
      "system\\title.bmp",       "system\\load_base.bmp", "system\\load_p02.bmp",  "system\\save_p.bmp",
      "system\\sl_day.bmp",      "system\\page0-9.bmp",   "system\\no0-9.bmp",     "system\\data0-9.bmp",
      "system\\config_base.bmp", "system\\config_p.bmp",  "system\\config_p2.bmp", "system\\0123456789_1.bmp",
      "system\\cg_base.bmp",     "system\\extra_p.bmp",   "system\\sam_cg01.bmp"};
  PictureCache::Shared().Predict(PictureCache::Reader::Screens,
                                 std::span<const std::string>(kWaysOn).subspan(ending ? 1 : 0));
  SettingsScreen::PredictSample();
  LoadScreen::PrefaultPageAhead();
  // The load page writes in Gothic.
  if (theTextFont != nullptr) theTextFont->OpenAhead(FontKind::Gothic);
  screens::CopyWhole(screens::RemakeEntry(kWork), ScreenPicture());

  DeleteMusicSlot();
  if (theSettings.bgmOff != 1) {
    musicChannel = new BgmChannel();
    if (musicChannel->PlayFile(Music())) {
      musicChannel->SetVolume(theSettings.bgmVolume);
      musicChannel->Start(true);
    }
    // Every way back here (the extras, settings and load pages, the story's menu) starts the music again.
    PredictMusic(false);
  }
  // The extras, once an ending has opened them, start music of their own.
  if (std::any_of(std::begin(theSettings.endingSeen), std::end(theSettings.endingSeen),
                  [](auto s) { return s != 0; })) {
    extras::PredictMusicRule();
  }

  if (engine != nullptr) {
    engine->snowArea = {0, 0, 800, 600};
    engine->screenLevel = 0;
    engine->screenEffect = 1;
  }
  stateStart = NowMs();
  state = 1;
  titleGlowPhase = 0;
  titleGlowStart = 0;

  uint8_t sum = 0;  // kept in one byte, as the screen has always counted
  for (uint8_t seen : theSettings.endingSeen) sum = static_cast<uint8_t>(sum + seen);
  endingsSeen = sum;
}

// State 1: the title cross-fades in over what the screen showed, the item labels with it.
void TitleScreen::FadeIn() {
  elapsed = NowMs() - stateStart;
  const StepProgress level = MeasureStep(elapsed, kFadeInMs);
  if (theScriptEngine != nullptr) theScriptEngine->screenLevel = static_cast<int16_t>(level.stored);
  const bool click = theMouseState != nullptr && theMouseState->left != 0;
  if (!level.done && !modes::SkipRequested() && !click) {
    CrossFade(Entry(kWork), Entry(kBackground), level.stored);
    if (level.stored >= 2) {
      for (int n = 1; n <= 5; ++n) {
        if (Locked(static_cast<uint8_t>(n))) {
          const int half = level.stored / 2;
          screens::DrawAlphaWeights(ScreenPicture(), Entry(kStrip), LabelCell(n), 279, 335 + 40 * n, 255 - half, half);
        } else {
          screens::DrawWeighted(ScreenPicture(), Entry(kStrip), LabelCell(n), 279, 335 + 40 * n, level.stored - 1);
        }
      }
    }
    return;
  }
  if (theScriptEngine != nullptr) theScriptEngine->screenLevel = 255;
  if (theMouseState != nullptr) theMouseState->left = 0;
  screens::CopyWhole(ScreenPicture(), Entry(kBackground));
  DrawLabels(ScreenPicture(), 0);
  stateStart = NowMs();
  state = 2;
}

void TitleScreen::DrawLabels(Picture* target, uint8_t except) const {
  for (int n = 1; n <= 5; ++n) {
    if (n == except) continue;
    if (Locked(static_cast<uint8_t>(n))) {
      screens::DrawAlphaWeights(target, Entry(kStrip), LabelCell(n), 279, 335 + 40 * n, 127, 128);
    } else {
      screens::DrawAlpha(target, Entry(kStrip), LabelCell(n), 279, 335 + 40 * n);
    }
  }
}

uint8_t TitleScreen::ItemAbove(uint8_t item) const {
  if (item == 0) return kStart;
  uint8_t up = item == kStart ? kQuit : static_cast<uint8_t>(item - 1);
  if (Locked(up)) up = kSettings;
  return up;
}

uint8_t TitleScreen::ItemBelow(uint8_t item) const {
  if (item == 0) return kQuit;
  uint8_t down = item == kQuit ? kStart : static_cast<uint8_t>(item + 1);
  if (Locked(down)) down = kQuit;
  return down;
}

// State 2: the menu; the hovered item glows, a click on an item chooses it.
void TitleScreen::Run(plat::Window* window) {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return;
  previousItem = hoveredItem;
  hoveredItem = 0;
  for (uint8_t n = 1; n <= 5; ++n) {
    const plat::Rect& r = itemRects[n - 1];
    if (mouse->x >= r.left && mouse->x < r.right && mouse->y >= r.top && mouse->y < r.bottom) {
      hoveredItem = Locked(n) ? 0 : n;
      break;
    }
  }

  // The keys and the wheel move through the items; the cursor follows onto the item.
  KeyState* keys = theKeyState;
  auto step = [&](bool wheel, uint8_t item) {
    hoveredItem = item;
    if (wheel && plat::host().clock != nullptr) plat::host().clock->SleepMs(kWheelPauseMs);
    MoveCursorTo(window, 400, itemRects[hoveredItem - 1].top + 30);
    mouse->wheel = 0;
  };
  if ((keys != nullptr && keys->up != 0) || mouse->wheel == -1) {
    step(mouse->wheel == -1, ItemAbove(hoveredItem));
    if (keys != nullptr) keys->up = 0;
  }
  if ((keys != nullptr && keys->down != 0) || mouse->wheel == 1) {
    step(mouse->wheel == 1, ItemBelow(hoveredItem));
    if (keys != nullptr) keys->down = 0;
  }

  // The menu area and the places the flakes leave are put back from the background.
  screens::CopyArea(ScreenPicture(), Entry(kBackground), 92, 360, 706 - 92 + 1, 600 - 360);
  screens::RestoreUnderFlakes(ScreenPicture(), Entry(kBackground));

  if (hoveredItem != previousItem) {
    titleGlowPhase = hoveredItem == 0 ? 0 : 1;
    if (hoveredItem != 0) titleGlowStart = NowMs();
  }
  if (titleGlowPhase == 1) {
    const int64_t t = static_cast<uint32_t>(NowMs() - titleGlowStart);
    const int64_t a = 95 + 32 * t / kGlowMs, b = 25 + 10 * t / kGlowMs, g = 254 * t / kGlowMs;
    if (a < 127) {
      DrawGrown(HighlightCell(hoveredItem), hoveredItem, a, b, g);
    } else {
      titleGlowPhase = 2;
    }
  }
  if (titleGlowPhase == 2) {
    screens::DrawAlpha(ScreenPicture(), Entry(kStrip), HighlightCell(hoveredItem), 273, 320 + 40 * hoveredItem);
  }
  DrawLabels(ScreenPicture(), 0);

  // A click outside the items is left for whoever looks next.
  if (hoveredItem != 0 && mouse->left != 0) {
    PlayInterfaceSound("TitleD_001.ogg");
    screens::CopyWhole(screens::RemakeEntry(kWork), Entry(kBackground));
    stateStart = NowMs();
    state = 6;
    mouse->left = 0;
  }
}

// State 6: the chosen item grows and fades out over the others.
void TitleScreen::FlashSelection() {
  elapsed = NowMs() - stateStart;
  const StepProgress level = MeasureStep(elapsed, kFlashMs);
  screens::CopyWhole(ScreenPicture(), Entry(kBackground));
  const int n = hoveredItem;
  if (!level.done && !modes::SkipRequested()) {
    const int64_t t = elapsed;
    const int64_t u = 255 - int64_t{level.stored};
    const int64_t a = 166 + 64 * t / kFlashMs, b = 35 + 18 * t / kFlashMs;
    DrawGrown(HighlightCell(n), n, a, b, u);
    DrawGrown(BandCell(n), n, a, b, u);
    for (int other = 1; other <= 5; ++other) {
      if (other == n) continue;
      if (Locked(static_cast<uint8_t>(other))) {
        screens::DrawAlphaWeights(ScreenPicture(), Entry(kStrip), BandCell(other), 279, 320 + 40 * other, 127, 128);
      } else {
        screens::DrawAlpha(ScreenPicture(), Entry(kStrip), BandCell(other), 279, 320 + 40 * other);
      }
    }
    return;
  }
  DrawLabels(Entry(kWork), hoveredItem);
  DrawLabels(ScreenPicture(), hoveredItem);
  if (n == kStart || n == kQuit) {
    if (EndingVariant()) {
      Picture* white = screens::RemakeEntry(kBackground);
      white->image->Fill(0x00FFFFFFu, nullptr);
    } else {
      screens::LoadEntry(kBackground, "system\\title.bmp");
    }
    if (musicChannel != nullptr) {
      musicChannel->FadeOut(kMusicFadeMs);
      if (theScriptEngine != nullptr) theScriptEngine->bgmPlaying = 0;
    }
    // The story's start may open on a movie: it is opened while the title fades.
    if (n == kStart) PredictMovieOfScript("start.s");
    stateStart = NowMs();
    state = 3;
  } else {
    state = 5;
  }
}

// State 3 (start and quit): the title cross-fades to "system\title.bmp", or to white after the last ending.
void TitleScreen::ShowTitlePicture() {
  elapsed = NowMs() - stateStart;
  const StepProgress level = MeasureStep(elapsed, kTitlePictureMs);
  const bool click = theMouseState != nullptr && theMouseState->left != 0;
  if (!level.done && !modes::SkipRequested() && !click) {
    CrossFade(Entry(kWork), Entry(kBackground), level.stored);
    return;
  }
  screens::CopyWhole(ScreenPicture(), Entry(kBackground));
  if (Entry(kWork) != nullptr) Entry(kWork)->image->Fill(0x00FFFFFFu, nullptr);
  if (theMouseState != nullptr) theMouseState->left = 0;
  stateStart = NowMs();
  state = 4;
}

// State 4: then to white.
void TitleScreen::FadeToWhite() {
  elapsed = NowMs() - stateStart;
  const StepProgress level = MeasureStep(elapsed, kWhiteMs);
  const bool click = theMouseState != nullptr && theMouseState->left != 0;
  if (!level.done && !modes::SkipRequested() && !click) {
    CrossFade(Entry(kBackground), Entry(kWork), level.stored);
    return;
  }
  screens::CopyWhole(ScreenPicture(), Entry(kWork));
  if (theMouseState != nullptr) theMouseState->left = 0;
  state = 5;
}

// State 5: the chosen item acts. A new mode leaves the state at 0 for a later visit; quit ends the program.
void TitleScreen::Act(plat::Window* window) {
  for (int i = 1; i <= 5; ++i) screens::FreeEntry(i);
  ScriptEngine* engine = theScriptEngine;
  switch (hoveredItem) {
    case kStart: {
      DeleteEffectSlot(kInterfaceSoundSlot);
      const bool hadMusic = musicChannel != nullptr;
      DeleteMusicSlot();
      if (hadMusic && engine != nullptr) engine->currentBgmName.clear();
      state = 0;
      if (engine == nullptr) break;
      engine->replayMode = 0;
      engine->openedInGame = 0;
      // A start script that cannot be loaded has shown its box and left the title to open again.
      if (engine->LoadScript("start.s") != nullptr) theApp->mode = AppMode::Script;
      engine->screenEffect = 0;
      if (theMouseState != nullptr) theMouseState->left = 0;
      break;
    }
    case kLoad:
      state = 0;
      if (engine != nullptr) {
        engine->screenEffect = 0;
        engine->openedInGame = 0;
      }
      theApp->mode = AppMode::Load;  // the title music keeps playing
      break;
    case kSettings:
      state = 0;
      if (engine != nullptr) engine->openedInGame = 0;
      theApp->mode = AppMode::Settings;
      break;
    case kExtras:
      state = 0;
      if (engine != nullptr) {
        engine->screenEffect = 0;
        engine->replayMode = 1;
      }
      theApp->mode = AppMode::CgGallery;
      break;
    case kQuit:
      state = 10;
      DeleteMusicSlot();
      // Carried out after this frame: nothing is freed under the running handler.
      if (window != nullptr) window->RequestDestroy();
      break;
    default:
      break;
  }
}

std::vector<std::string> TitleScreen::PicturesOfBothVariants() {
  return {"system\\title_bg_ed.bmp", "system\\title_fonts_ed.bmp", "system\\title_bg.bmp", "system\\title_fonts.bmp"};
}

std::vector<std::string> TitleScreen::PicturesToCome() {
  const bool ending = EndingVariant();
  return {ending ? "system\\title_bg_ed.bmp" : "system\\title_bg.bmp",
          ending ? "system\\title_fonts_ed.bmp" : "system\\title_fonts.bmp"};
}
