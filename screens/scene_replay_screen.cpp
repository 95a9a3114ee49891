// The scene list, one handler per state.
#include "screens/scene_replay_screen.h"

#include <algorithm>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "screens/screen_art.h"
#include "screens/widgets/extras_parts.h"

const std::array<const char*, 16> SceneScriptTable = {
    "",
    "0220-02-06.s",
    "0217-02-12H.s",
    "0220-02-12H.s",
    "0210-12-01H.s",
    "0216-05-03H.s",
    "0207-13-03H.s",
    "0208-13-01H.s",
    "0210-03-01H.s",
    "0214-05-00.s",
    "0215-10-02H.s",
    "0216-04-03H.s",
    "0217-01-05H.s",
    "0210-10-00.s",
    "0207-13-01H.s",
    "0215-08-03H.s",
};

namespace {

using modes::NowMs;
using plat::Rect;

constexpr int kBefore = 0;    // the screen on entry; black while a scene is chosen
constexpr int kComposed = 1;  // "system\scene_base.bmp" with the list; the screen while a scene is chosen
constexpr int kParts = 2;     // "system\extra_p.bmp"
constexpr int kClean = 3;     // the base before anything was drawn into it
constexpr int kThumbs = 4;    // "system\sam_scene01.bmp"
constexpr int kDigits = 5;    // "system\page0-9.bmp"

Picture* Entry(int index) { return PictureTable[index]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

void SeenRow(uint8_t (&seen)[SceneReplayScreen::kScenes]) {
  for (int k = 0; k < SceneReplayScreen::kScenes; ++k) seen[k] = theSettings.sceneSeen[k] != 0 ? 1 : 0;
}

}  // namespace

bool SceneReplayScreen::Seen(int k) { return k >= 0 && k < kScenes && theSettings.sceneSeen[k] != 0; }

void SceneReplayScreen::Update(plat::Window*) {
  switch (state) {
    case 0:
      Open();
      break;
    case 1:
      FadeIn();
      break;
    case 2:
      Run();
      break;
    case 3:
      StartReplay();
      break;
    case 4:
      Leave();
      break;
    case 5:
      FlashButton();
      break;
    default:
      break;
  }
}

// State 0: the list composed into its base, and the extras music.
void SceneReplayScreen::Open() {
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, 800, 600};
  screens::CopyWhole(screens::RemakeEntry(kBefore), ScreenPicture());
  Picture* composed = screens::LoadEntry(kComposed, "system\\scene_base.bmp");
  Picture* parts = screens::LoadEntry(kParts, "system\\extra_p.bmp");
  screens::CopyWhole(screens::RemakeEntry(kClean), composed);
  screens::LoadEntry(kThumbs, "system\\sam_scene01.bmp");
  Picture* digits = screens::LoadEntry(kDigits, "system\\page0-9.bmp");
  extras::PredictTabPictures();

  uint8_t seen[kScenes];
  SeenRow(seen);
  extras::DrawGrid(composed, parts, Entry(kThumbs), kScenes, seen, 0);
  for (int k = 0; k < kScenes; ++k) sceneRects[k] = extras::GridSlotRect(k);

  extras::DrawTabBar(composed, parts, 2);
  for (int t = 0; t < 4; ++t) tabRects[t] = extras::TabRect(t + 1);
  extras::DrawDigit(composed, digits, 1, 755, 30);
  extras::DrawDigit(composed, digits, 1, 772, 30);
  const int count = static_cast<int>(std::count(std::begin(seen), std::end(seen), 1));
  if (count >= 10) extras::DrawDigit(composed, digits, count / 10, 738, 62);
  extras::DrawDigit(composed, digits, count % 10, 746, 62);
  extras::DrawDigit(composed, digits, 1, 764, 62);
  extras::DrawDigit(composed, digits, 5, 769, 62);

  if (theScriptEngine != nullptr) theScriptEngine->snowArea = {0, 0, 800, 600};
  extras::ApplyMusicRule();
  stepStart = NowMs();
  state = 1;
}

void SceneReplayScreen::FadeIn() {
  if (extras::CrossFadeStep(Entry(kBefore), Entry(kComposed), stepStart, 1000)) state = 2;
}

// State 2: hover of the seen scenes and the tabs; a seen scene is chosen with a click.
void SceneReplayScreen::Run() {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return;
  previousScene = hoveredScene;
  previousTab = hoveredTab;
  const int x = mouse->x, y = mouse->y;
  hoveredScene = 0;
  for (int k = 0; k < kScenes; ++k) {
    const Rect& r = sceneRects[k];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
      hoveredScene = Seen(k) ? static_cast<uint8_t>(k + 1) : 0;
      break;
    }
  }
  hoveredTab = static_cast<uint8_t>(extras::HitTab(x, y, 2));

  Picture* screen = ScreenPicture();
  if (hoveredScene != previousScene) {
    uint8_t seen[kScenes];
    SeenRow(seen);
    screens::CopyArea(screen, Entry(kClean), 0, 103, 800, 497);
    extras::DrawGrid(screen, Entry(kParts), Entry(kThumbs), kScenes, seen, hoveredScene);
    if (hoveredScene != 0) hoverSoundPending = 1;
  }
  extras::ShowTabHover(screen, Entry(kClean), Entry(kParts), previousTab, hoveredTab);
  if (hoverSoundPending != 0) {
    PlayInterfaceSound("sys_g004.ogg");
    hoverSoundPending = 0;
  }

  if (hoveredScene != 0 && mouse->left != 0) {
    mouse->left = 0;
    PlayInterfaceSound("sys_g004.ogg");
    Picture* black = screens::RemakeEntry(kBefore);
    black->image->Fill(0, nullptr);
    screens::CopyWhole(screens::RemakeEntry(kComposed), screen);
    stepStart = NowMs();
    state = 3;
  }
  // The tab's click is not cleared: it lasts only while the button is held.
  if (hoveredTab != 0 && mouse->left != 0) {
    if (extras::ClickTab(hoveredTab)) {
      stepStart = NowMs();
      state = 5;
    }
  }
  if (mouse->right != 0) {
    mouse->right = 0;
    state = 4;
  }
}

// State 3: 500 ms to black, then the scene's script runs in the story; a script that cannot be loaded leaves its box
// and the list, which opens again.
void SceneReplayScreen::StartReplay() {
  if (!extras::CrossFadeStep(Entry(kComposed), Entry(kBefore), stepStart, 500)) return;
  ScriptEngine* engine = theScriptEngine;
  if (engine != nullptr) engine->screenLevel = 255;
  if (musicChannel != nullptr) {
    extras::StopMusic();
    if (engine != nullptr) engine->currentBgmName.clear();
  }
  state = 0;
  if (engine == nullptr || hoveredScene < 1 || hoveredScene > kScenes) return;
  if (engine->LoadScript(SceneScriptTable[hoveredScene]) != nullptr && theApp != nullptr) {
    theApp->mode = AppMode::Script;
    // Every way out of a replay comes back to this list and its music: decoded while the scene plays.
    extras::PredictMusicRule();
  }
}

// State 4: to the title.
void SceneReplayScreen::Leave() {
  for (int i = 1; i <= 6; ++i) screens::FreeEntry(i);
  state = 0;
  if (theApp != nullptr) theApp->mode = AppMode::Title;
}

// State 5: the title tab glows, then the list leaves.
void SceneReplayScreen::FlashButton() {
  if (!extras::FlashTitleTab(ScreenPicture(), Entry(kClean), Entry(kParts), stepStart)) return;
  if (hoveredTab == 4) state = 4;
  stepStart = NowMs();
}
