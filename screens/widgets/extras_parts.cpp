/*
 * Supplies the shared pieces of the gallery, scene list and music room, all driven by each
 * screen's own picture entries. One table of four tab looks feeds drawing, hit testing, hover
 * repainting and clicks, so a tab's rectangles and target mode live in one place. The music
 * helpers keep the playing track and the script engine's recorded name in step, so a later check
 * can skip restarting the same music. The timed helpers take a start time in milliseconds, draw
 * one frame per call from the elapsed time and return true once done or skipped; the caller keeps
 * the start and advances its own state.
 */
#include "screens/widgets/extras_parts.h"

#include <utility>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/sine_table.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/name_compare.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/menu_drawing.h"
#include "screens/screen_art.h"
#include "screens/title_screen.h"

namespace extras {
namespace {

using plat::Rect;

// One tab: `rect` is the hit area, `lit` and `normal` are cells of the parts sheet, drawX/drawY is
// where a cell goes, and the area is what is restored from the clean base before redrawing.
struct TabLook {
  Rect rect;
  Rect lit;     // selected or hovered
  Rect normal;  // empty for tab 4, whose normal look is part of the base picture
  int drawX, drawY;
  int areaW, areaH;  // restored from (left - 3, top - 2)
  AppMode leadsTo;
};
// For example, tab 1 restores a 74 x 26 area from (12, 78), then draws its cell at (15, 80). Tab
// 4's normal look comes from the clean base alone, so its `normal` cell is empty.
constexpr TabLook kTabs[kTabCount] = {
    {{15, 80, 89, 106}, {0, 128, 74, 154}, {0, 154, 74, 180}, 15, 80, 74, 26, AppMode::CgGallery},
    {{90, 80, 174, 106}, {74, 128, 158, 154}, {74, 154, 158, 180}, 90, 80, 84, 26, AppMode::SceneReplay},
    {{174, 80, 286, 106}, {158, 128, 270, 154}, {158, 154, 270, 180}, 174, 80, 112, 26, AppMode::MusicRoom},
    {{730, 90, 780, 108}, {324, 0, 380, 22}, {0, 0, 0, 0}, 727, 88, 56, 22, AppMode::Title},
};

void RestoreTabArea(Picture* screen, Picture* clean, const TabLook& t) {
  screens::CopyArea(screen, clean, t.rect.left - 3, t.rect.top - 2, t.areaW, t.areaH);
}

}  // namespace

// Out-of-range tabs give an empty rectangle instead of reading past the table.
Rect TabRect(int tab) { return tab >= 1 && tab <= kTabCount ? kTabs[tab - 1].rect : Rect{}; }

void DrawTabBar(Picture* target, Picture* parts, int selected) {
  // Tab 4 is not drawn here: its normal look is part of the base picture.
  for (int tab = 1; tab <= 3; ++tab) {
    const TabLook& t = kTabs[tab - 1];
    screens::DrawAlpha(target, parts, tab == selected ? t.lit : t.normal, t.drawX, t.drawY);
  }
}

int HitTab(int x, int y, int self) {
  for (int tab = 1; tab <= kTabCount; ++tab) {
    // Tabs are tested in order and the first hit wins. The screen's own tab reports 0, so hovering
    // or clicking it does nothing.
    if (menu::PtInRect(kTabs[tab - 1].rect, x, y)) return tab == self ? 0 : tab;
  }
  return 0;
}

void ShowTabHover(Picture* screen, Picture* clean, Picture* parts, int previous, int hovered) {
  // When nothing changed there is nothing to repaint. This also keeps the title tab's music
  // prediction from being repeated every frame.
  if (previous == hovered) return;
  if (previous >= 1 && previous <= kTabCount) {
    const TabLook& t = kTabs[previous - 1];
    RestoreTabArea(screen, clean, t);
    // Tab 4 gets no normal cell, because restoring its area already shows its normal look.
    if (previous != 4) screens::DrawAlpha(screen, parts, t.normal, t.drawX, t.drawY);
  }
  if (hovered >= 1 && hovered <= kTabCount) {
    const TabLook& t = kTabs[hovered - 1];
    RestoreTabArea(screen, clean, t);
    screens::DrawAlpha(screen, parts, t.lit, t.drawX, t.drawY);
    // The title starts its music as it opens: the extras' own predictions may have pushed it out since.
    if (t.leadsTo == AppMode::Title) TitleScreen::PredictMusic(false);
  }
}

std::vector<std::string> PicturesToCome() {
  // Each screen's base and sheets as its Open loads them; the gallery opens on its first page.
  return {"system\\cg_base.bmp",    "system\\extra_p.bmp",      "system\\sam_cg01.bmp",   "system\\page0-9.bmp",
          "system\\scene_base.bmp", "system\\sam_scene01.bmp",  "system\\music_base.bmp", "system\\music_drop.bmp",
          "system\\music_bar.bmp",  "system\\music_name_02.bmp"};
}

// The caller's own files go first, then the extras pictures, then the title's, all in one Predict
// call.
void PredictTabPictures(std::vector<std::string> first) {
  std::vector<std::string> files = std::move(first);
  for (std::string& file : PicturesToCome()) files.push_back(std::move(file));
  for (std::string& file : TitleScreen::PicturesToCome()) files.push_back(std::move(file));
  PictureCache::Shared().Predict(PictureCache::Reader::Screens, files);
}

bool ClickTab(int tab) {
  if (tab < 1 || tab > kTabCount) return false;
  // Tab 4 only plays its sound and returns true; the mode stays as it is until the caller has run
  // FlashTitleTab.
  if (tab == 4) {
    PlayInterfaceSound("sys_010.ogg");
    return true;
  }
  PlayInterfaceSound("sys_a002.ogg");
  if (theApp != nullptr) theApp->mode = kTabs[tab - 1].leadsTo;
  return false;
}

void StopMusic() { DeleteMusicSlot(); }

void ApplyMusicRule() {
  ScriptEngine* engine = theScriptEngine;
  // If the recorded music already matches the extras music (case ignored), it is left playing
  // untouched. An empty name never matches.
  if (engine != nullptr && !engine->currentBgmName.empty() && EqualsIgnoringCase(engine->currentBgmName, kExtrasMusic))
    return;
  StopMusic();
  // Music is started only when bgmOff is not 1. The name is still recorded below, so the next call
  // also returns early.
  if (theSettings.bgmOff != 1) {
    musicChannel = new BgmChannel();
    if (musicChannel->PlayFile(kExtrasMusic)) {
      musicChannel->SetVolume(theSettings.bgmVolume);
      musicChannel->Start(true);
    }
  }
  if (engine != nullptr) engine->currentBgmName = kExtrasMusic;
}

void PredictMusicRule() {
  ScriptEngine* engine = theScriptEngine;
  if (engine != nullptr && !engine->currentBgmName.empty() && EqualsIgnoringCase(engine->currentBgmName, kExtrasMusic))
    return;
  if (theSettings.bgmOff != 1) PredictSound(ResourceKind::Bgm, kExtrasMusic);
}

void StartTrack(std::string_view name) {
  // Any nonzero bgmOff leaves everything as it is, including the recorded name.
  if (theSettings.bgmOff != 0) return;
  StopMusic();
  musicChannel = new BgmChannel();
  if (musicChannel->PlayFile(name)) {
    musicChannel->Prepare();
    musicChannel->SetVolume(theSettings.bgmVolume);
    musicChannel->Start(true);
  }
  if (theScriptEngine != nullptr) theScriptEngine->currentBgmName = std::string(name);
}

Rect GridSlotRect(int k) {
  // Column and row come from k. For example, k = 7 gives c = 2 and r = 1, which is the rectangle
  // (328, 232)-(470, 338).
  const int c = k % 5, r = k / 5;
  return Rect{158 * c + 12, 118 * r + 114, 158 * c + 154, 118 * r + 220};
}

void DrawGrid(Picture* target, Picture* parts, Picture* thumbnails, int count, const uint8_t* seen, int hovered) {
  if (target == nullptr) return;
  constexpr Rect kFrame{162, 0, 324, 128};  // the hovered frame is the glow cell (0, 0, 162, 128)
  for (int k = 0; k < count; ++k) {
    const int c = k % 5, r = k / 5;
    // `hovered` is 1-based while k is 0-based. The glow cell is added with weight 200 at one pixel
    // left of and below the plain frame's spot.
    if (k + 1 == hovered) {
      if (parts != nullptr) PixelBlender().AddAlpha(target, 158 * c + 3, 118 * r + 104, parts, 0, 0, 162, 128, 200);
    } else {
      screens::DrawAlpha(target, parts, kFrame, 158 * c + 4, 118 * r + 103);
    }
    if (seen[k] != 0) {
      // The thumbnail sheet is laid out in the same grid as the screen. Slot 7 takes the cell
      // (284, 106)-(426, 212).
      const Rect cell{kThumbW * c, kThumbH * r, kThumbW * (c + 1), kThumbH * (r + 1)};
      screens::DrawAlpha(target, thumbnails, cell, 158 * c + 12, 118 * r + 114);
    }
  }
}

void DrawDigit(Picture* target, Picture* digits, int64_t digit, int x, int y) {
  // A digit from a damaged sum lies outside the sheet and draws nothing; the bound only keeps 8 x digit in range.
  if (digit < 0 || digit > 1000) return;
  const int d = static_cast<int>(digit);
  // Each digit is 8 pixels wide on the sheet, so kSlash (10) reads x 80-88.
  screens::DrawAlpha(target, digits, Rect{8 * d, 0, 8 * d + 8, 11}, x, y);
}

bool FlashTitleTab(Picture* screen, Picture* clean, Picture* parts, uint32_t start) {
  // The tab area is restored every frame, so each frame's glow replaces the last instead of piling
  // up.
  const StepProgress t = MeasureStep(modes::NowMs() - start, 300, 180);
  if (t.done || modes::SkipRequested()) return true;
  const TabLook& tab = kTabs[3];
  RestoreTabArea(screen, clean, tab);
  // The step level goes through SinDeg and is scaled by 254. Frames where this is 0 or less only
  // restore the tab.
  const int64_t glow = static_cast<int64_t>(SinDeg(t.stored) * 254);
  if (glow > 0 && parts != nullptr && screen != nullptr)
    PixelBlender().AddAlpha(screen, tab.drawX, tab.drawY, parts, 324, 0, 56, 22, static_cast<int>(glow));
  return false;
}

bool ExitFade(Picture* screen, Picture* composed, Picture* parts, uint32_t start) {
  const StepProgress level = MeasureStep(modes::NowMs() - start, 500);
  ScriptEngine* engine = theScriptEngine;
  // The composed page is copied first each frame, so the parts sheet is blended at (190, 198) over
  // a clean page with a weight of 255 minus the level.
  screens::CopyWhole(screen, composed);
  if (level.done || modes::SkipRequested()) {
    // Pins the script engine's screen level at 255 whether the fade ended or was skipped.
    if (engine != nullptr) engine->screenLevel = 255;
    return true;
  }
  if (engine != nullptr) engine->screenLevel = static_cast<int16_t>(level.stored);
  if (parts != nullptr) {
    const Rect whole{0, 0, parts->Width(), parts->Height()};
    screens::DrawWeighted(screen, parts, whole, 190, 198, 255 - int64_t{level.stored});
  }
  return false;
}

bool CrossFadeStep(Picture* from, Picture* to, uint32_t start, uint32_t durationMs) {
  const uint32_t elapsed = modes::NowMs() - start;
  if (theScriptEngine != nullptr) {
    // The level goes into the script engine before the picture step, using the same elapsed time
    // that the step uses.
    theScriptEngine->screenLevel = static_cast<int16_t>(MeasureStep(elapsed, durationMs).stored);
  }
  return modes::CrossFadeStep(from, to, elapsed, durationMs);
}

}  // namespace extras
