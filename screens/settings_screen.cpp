// The settings screen's main page: composing, the fades, the sliders with their live volumes and speed preview, the
// option pairs, the button presses and the close that applies the volumes.
#include "screens/settings_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/sine_table.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/display_mode.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/menu_drawing.h"
#include "screens/screen_art.h"
#include "screens/settings_screen_parts.h"

using namespace settings_parts;

namespace {

// Effect slot 3 holds the slider's sample channel. The constructor creates it, RestartSliderSample
// replays it and Close deletes it.
constexpr int kSampleSlot = 3;
constexpr const char* kSampleSound = "sys_e002.ogg";
constexpr const char* kDefaultsSound = "sys_010.ogg";
constexpr const char* kButtonSound = "sys_a002.ogg";
constexpr const char* kOptionSound = "sys_f003.ogg";

// Button areas restored before a redraw, and where their cells go.
constexpr plat::Rect kButtonAreas[3] = {{674, 60, 800, 140}, {686, 494, 790, 546}, {686, 534, 790, 586}};
// Index i is button i + 1: the defaults button, then the two lower buttons. The hover and glow
// cells of button 1 are the same cell.
constexpr Cell kButtonNormal[3] = {{4, 0, 126, 80}, {0, 80, 104, 52}, {104, 80, 104, 52}};
constexpr Cell kButtonHover[3] = {{134, 0, 126, 80}, {0, 132, 104, 52}, {104, 132, 104, 52}};
constexpr Cell kButtonGlow[3] = {{134, 0, 126, 80}, {0, 184, 104, 52}, {104, 184, 104, 52}};
constexpr int kButtonX[3] = {674, 686, 686}, kButtonY[3] = {60, 494, 534};

constexpr plat::Rect kVoiceControlArea{446, 531, 576, 579};
constexpr Cell kVoiceControlHover{0, 236, 130, 48}, kVoiceControlGlow{130, 236, 130, 48};

constexpr Cell kVolumeKnob{208, 100, 15, 15}, kSpeedKnob{208, 115, 15, 15}, kHoverKnob{223, 100, 15, 15};
constexpr Cell kPreviewDot{208, 130, 13, 7}, kOptionMark{208, 80, 30, 20}, kHoverMark{238, 80, 20, 20};

// The option pairs: controls 2p + 4 (value 0) and 2p + 5 (value 1).
struct OptionPair {
  // The setting is read and written as a single byte at this offset from the start of theSettings.
  size_t field;  // offset in SettingsData
  int markX, step, markY;
  plat::Rect band;
};
// The pair is chosen by (control - 4) / 2. For example, control 14 gives pair 5 (fullScreen) and
// control 12 gives pair 4 (skipWaits). The mark is drawn at markX + step * value, so skipMode at 1
// puts it at 128 + 141 = 269.
constexpr OptionPair kPairs[8] = {
    {offsetof(SettingsData, skipMode), 128, 141, 376, {128, 375, 348, 395}},
    {offsetof(SettingsData, cursorGlide), 114, 141, 504, {114, 504, 348, 524}},
    {offsetof(SettingsData, skipLayerAnimations), 533, 88, 135, {533, 135, 653, 155}},
    {offsetof(SettingsData, skipScreenEffects), 533, 88, 169, {533, 169, 653, 189}},
    {offsetof(SettingsData, skipWaits), 533, 88, 203, {533, 203, 653, 223}},
    {offsetof(SettingsData, fullScreen), 463, 142, 333, {463, 333, 635, 353}},
    {offsetof(SettingsData, voiceGroupAOff), 403, 77, 501, {403, 501, 510, 521}},
    {offsetof(SettingsData, voiceGroupBOff), 565, 74, 501, {565, 501, 672, 521}},
};
uint8_t& PairField(const OptionPair& pair) { return reinterpret_cast<uint8_t*>(&theSettings)[pair.field]; }
bool IsOption(int control) { return control >= 4 && control <= 19; }
// Controls 4 and 5 are pair 0 with values 0 and 1, controls 6 and 7 are pair 1, and so on up to 18
// and 19.
const OptionPair& PairOf(int control) { return kPairs[(control - 4) / 2]; }
uint8_t ValueOf(int control) { return static_cast<uint8_t>((control - 4) % 2); }
// Controls 1 and 2 are the SE and BGM volumes, and 3 and 21 are the two speeds. Controls 4-19 are
// option marks and 20 opens the voice page.
bool IsSlider(int control) { return control == 1 || control == 2 || control == 3 || control == 21; }

Picture* Entry(int i) { return PictureTable[i]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }
Picture* Parts() { return Entry(SettingsScreen::kParts); }

// The rectangle is passed to menu::Restore as left, top, right, bottom.
void RestoreArea(Picture* to, int from, const plat::Rect& r) {
  menu::Restore(to, Entry(from), r.left, r.top, r.right, r.bottom);
}

// The slider's value field, and the knob's top-left for a value.
uint8_t& SliderValue(int control) {
  switch (control) {
    case 1:
      return theSettings.seVolume;
    case 2:
      return theSettings.bgmVolume;
    case 3:
      return theSettings.textSpeed;
    default:
      return theSettings.autoSpeed;
  }
}
// A value from 0 to 100 spreads over 201 pixels. Value 50 gives an offset of 50 * 201 / 100 = 100,
// so a volume knob sits at x 180 and a speed knob at x 171.
int KnobX(int control, int value) {
  const int64_t offset = int64_t{value} * 201 / 100;
  return static_cast<int>((control <= 2 ? 80 : 71) + offset);
}

void PlayClick(const char* name) { PlayInterfaceSound(name); }

// Only slots 0 and 1 are changed. The sample in slot 3 gets its volume when it is restarted.
void SetEffectVolumes(int v) {
  for (int slot : {0, 1}) {
    if (effectChannels[slot] != nullptr) effectChannels[slot]->SetVolume(v);
  }
}
// The music volume is changed only while the engine reports BGM playing.
void SetLiveMusicVolume(int v) {
  if (musicChannel != nullptr && theScriptEngine != nullptr && theScriptEngine->bgmPlaying != 0) {
    musicChannel->SetVolume(v);
  }
}

// The picture faded to when leaving: the game under the screen, or black from the title.
void MakeLeavePicture() {
  // The composed page entry is reused as the fade target. It is overwritten here, so the page
  // built by ComposePage is gone once leaving starts.
  Picture* target = menu::CopyScreenInto(SettingsScreen::kComposedPage);
  if (theScriptEngine != nullptr && theScriptEngine->openedInGame != 0 && ScreenSnapshot != nullptr) {
    screens::CopyWhole(target, ScreenSnapshot);
  } else {
    target->FillRect(0, 0, plat::kScreenWidth, plat::kScreenHeight, 0);
  }
}

}  // namespace

namespace settings_parts {

// Cells are always taken from the kParts sheet and drawn by alpha.
void Draw(Picture* to, const Cell& cell, int x, int y) {
  if (to != nullptr) BlitAlphaRect(to, x, y, Parts(), cell.x, cell.y, cell.w, cell.h);
}

// Digits are laid out in three columns: hundreds at x100, tens at x100 + pitch, ones at x100 + 2 *
// pitch. For example, 42 with x100 295 and pitch 7 draws '4' at 302 and '2' at 309, while 7 draws
// only '7' at 309. Digit d is taken from sheet x cellW * d.
void DrawDigits(Picture* to, Picture* sheet, int value, int cellW, int cellH, int x100, int pitch, int y) {
  if (to == nullptr) return;
  auto digit = [&](int d, int x) { BlitAlphaRect(to, x, y, sheet, cellW * d, 0, cellW, cellH); };
  if (value == 100) {
    digit(1, x100);
    digit(0, x100 + pitch);
    digit(0, x100 + 2 * pitch);
    return;
  }
  // A damaged value's tens fall outside the sheet and draw nothing.
  if (value / 10 != 0) digit(value / 10, x100 + pitch);
  digit(value % 10, x100 + 2 * pitch);
}

}  // namespace settings_parts

// All rectangles are left, top, right, bottom. buttonRects serve the hit tests, while kButtonAreas
// and the cells serve the drawing.
SettingsScreen::SettingsScreen() {
  buttonRects[0] = {680, 80, 800, 126};
  buttonRects[1] = {700, 506, 776, 534};
  buttonRects[2] = {700, 548, 776, 576};
  // Entry i belongs to control i + 1. The last entry is the auto speed slider, control 21.
  static constexpr plat::Rect kControls[21] = {
      {87, 149, 290, 164},  {87, 188, 290, 203},  {70, 312, 283, 327},  {129, 383, 149, 403}, {270, 383, 290, 403},
      {115, 510, 135, 530}, {257, 510, 277, 530}, {535, 138, 555, 158}, {622, 138, 642, 158}, {535, 172, 555, 192},
      {622, 172, 642, 192}, {535, 206, 555, 226}, {622, 206, 642, 226}, {464, 338, 484, 358}, {606, 338, 626, 358},
      {404, 506, 424, 526}, {481, 506, 501, 526}, {566, 507, 586, 527}, {640, 507, 660, 527}, {455, 545, 570, 565},
      {70, 345, 283, 360}};
  std::copy(std::begin(kControls), std::end(kControls), controlRects);
  static constexpr int32_t kColumns[3] = {71, 274, 477}, kRows[6] = {176, 246, 313, 380, 448, 517},
                           kSampleColumns[3] = {161, 366, 586};
  std::copy(std::begin(kColumns), std::end(kColumns), voiceColumnX);
  std::copy(std::begin(kRows), std::end(kRows), voiceRowY);
  std::copy(std::begin(kSampleColumns), std::end(kSampleColumns), sampleColumnX);

  // Anything still in the slot is deleted first, so the new channel replaces it rather than
  // joining it.
  DeleteEffectSlot(kSampleSlot);
  SeChannel* sample = effectChannels[kSampleSlot] = new SeChannel();
  if (sample->PlayFile(kSampleSound)) sample->Prepare();
  // A dragX of 0 means no drag position has been recorded yet, so the first press only records
  // where the pointer is.
  dragX = 0;
  // The settings are saved as the screen opens, so that a right click or button 3 can put them
  // back with RestoreValues.
  SaveValues();
}

void SettingsScreen::PredictSample() { PredictSound(ResourceKind::Se, kSampleSound); }

void SettingsScreen::SaveValues() {
  const auto* block = reinterpret_cast<const uint8_t*>(&theSettings);
  // Two byte ranges of SettingsData are stored back to back: 25 bytes from textSpeed and 9 bytes
  // from skipWaits. RestoreValues copies them back at the same offsets.
  std::memcpy(savedValues, block + offsetof(SettingsData, textSpeed), 25);
  std::memcpy(savedValues + 25, block + offsetof(SettingsData, skipWaits), 9);
}

void SettingsScreen::RestoreValues() {
  auto* block = reinterpret_cast<uint8_t*>(&theSettings);
  std::memcpy(block + offsetof(SettingsData, textSpeed), savedValues, 25);
  std::memcpy(block + offsetof(SettingsData, skipWaits), savedValues + 25, 9);
  // The engine keeps its own skipWaits, so it has to be refreshed here, as PressOption does.
  if (theScriptEngine != nullptr) theScriptEngine->skipWaits = theSettings.skipWaits;
}

// The main flow is 0 → 1 → 3. Leaving runs 4 → 5, a press runs 8 → 9, and the voice page uses
// 10-16. Any other state does nothing.
void SettingsScreen::Update(plat::Window* window) {
  window_ = window;
  switch (state) {
    case 0:
      Open();
      break;
    case 1:
      FadeIn();
      break;
    case 3:
      Run();
      break;
    case 4:
      FadeOut();
      break;
    case 5:
      Close();
      break;
    case 8:
      AnimateButton();
      break;
    case 9:
      FinishButton();
      break;
    case 10:
      OpenVoiceSettings();
      break;
    case 11:
      VoiceFadeIn();
      break;
    case 12:
      RunVoiceSettings();
      break;
    case 13:
      VoiceFadeOut();
      break;
    case 14:
      CloseVoiceSettings();
      break;
    case 15:
      AnimateVoiceButton();
      break;
    case 16:
      FinishVoiceButton();
      break;
    default:
      break;
  }
}

// This draws every mark that depends on the settings (buttons, knobs, option marks and volume
// digits) over a page that already holds the base and panels.
void SettingsScreen::DrawControls(Picture* target) {
  if (target == nullptr) return;
  // Button 1 is drawn here from cell {0, 0, 130, 80} at (670, 60), not from kButtonNormal[0].
  Draw(target, {0, 0, 130, 80}, 670, 60);
  Draw(target, kButtonNormal[1], kButtonX[1], kButtonY[1]);
  Draw(target, kButtonNormal[2], kButtonX[2], kButtonY[2]);
  for (int control : {1, 2, 3, 21}) {
    Draw(target, control <= 2 ? kVolumeKnob : kSpeedKnob, KnobX(control, SliderValue(control)),
         controlRects[control - 1].top);
  }
  for (const OptionPair& pair : kPairs) {
    Draw(target, kOptionMark, pair.markX + pair.step * PairField(pair), pair.markY);
  }
  DrawDigits(target, Entry(kDigits), theSettings.seVolume, 10, 12, 295, 7, 151);
  DrawDigits(target, Entry(kDigits), theSettings.bgmVolume, 10, 12, 295, 7, 191);
}

void SettingsScreen::Open() {
  screens::LoadEntry(kBase, "system\\config_base.bmp");
  screens::LoadEntry(kPanels, "system\\config_p.bmp");
  screens::LoadEntry(kParts, "system\\config_p2.bmp");
  screens::LoadEntry(kDigits, "system\\0123456789_1.bmp");
  // The voice page's pictures, decoded while the first page is up.
  static const std::vector<std::string> kVoicePage = {"system\\VoiceCharBase.bmp", "system\\0123456789_2.bmp"};
  // The voice page's pictures are only requested from the cache here. Nothing in this method draws
  // them.
  PictureCache::Shared().Predict(PictureCache::Reader::Screens, kVoicePage);
  ComposePage();
}

// Four pictures are built here. kOldScreen is the start of the fade-in. kCleanPage holds the base
// and panels without controls, for hover restores. kBaseOnly holds the base alone, for the
// defaults redraw. kComposedPage is the finished page.
void SettingsScreen::ComposePage() {
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  Picture* composed = menu::CopyScreenInto(kComposedPage);
  Picture* base = Entry(kBase);
  Picture* old = menu::CopyScreenInto(kOldScreen);
  Picture* clean = menu::CopyScreenInto(kCleanPage);
  // kOldScreen and kCleanPage start as copies of kComposedPage, taken before the base is blended
  // onto it.
  screens::CopyWhole(old, composed);
  screens::CopyWhole(clean, composed);
  Picture* panels = Entry(kPanels);
  if (base != nullptr) {
    composed->BlitAlpha(base, 0, 0, nullptr, nullptr, nullptr);
    clean->BlitAlpha(base, 0, 0, nullptr, nullptr, nullptr);
  }
  // This copy is taken after the base but before the panels and controls. The defaults button
  // rebuilds the page from it.
  screens::CopyWhole(menu::CopyScreenInto(kBaseOnly), composed);
  for (int k = 0; k < 6; ++k) {
    // The six panels fill two columns of three rows. Panel k comes from sheet x 328 * k. For
    // example, k = 4 lands at (346, 254).
    const int x = 10 + 336 * (k / 3), y = 82 + 172 * (k % 3);
    BlitAlphaRect(clean, x, y, panels, 328 * k, 0, 328, 163);
    BlitAlphaRect(composed, x, y, panels, 328 * k, 0, 328, 163);
  }
  DrawControls(composed);
  // Hover is cleared so that the first Run sees no change and redraws nothing left over.
  hoveredButton = previousButton = 0;
  stateStart = modes::NowMs();
  state = 1;
}

void SettingsScreen::FadeIn() {
  // The fade runs for 800 ms from stateStart. Only when CrossFadeStep reports it finished does the
  // screen move to state 3.
  if (!modes::CrossFadeStep(Entry(kOldScreen), Entry(kComposedPage), modes::NowMs() - stateStart, 800)) return;
  stateStart = modes::NowMs();
  state = 3;
}

// A look of 0 draws the normal cell and any other value the hover cell, over the area restored
// from kCleanPage.
void SettingsScreen::DrawButton(int button, int look) {
  Picture* screen = ScreenPicture();
  const int i = button - 1;
  RestoreArea(screen, kCleanPage, kButtonAreas[i]);
  Draw(screen, look == 0 ? kButtonNormal[i] : kButtonHover[i], kButtonX[i], kButtonY[i]);
}

void SettingsScreen::HoverControl(int control, bool hovered) {
  Picture* screen = ScreenPicture();
  const plat::Rect& r = controlRects[control - 1];
  if (control == 1 || control == 2) {
    // The restore runs from 10 pixels left of the track to 210 right of it, so a knob at either
    // end of the range is covered.
    menu::Restore(screen, Entry(kCleanPage), r.left - 10, r.top, r.left + 210, r.top + 16);
    // The digits are not drawn again: they are blended, and a second pass over them would darken them.
    Draw(screen, hovered ? kHoverKnob : kVolumeKnob, KnobX(control, SliderValue(control)), r.top);
  } else if (control == 3 || control == 21) {
    if (hovered) return;  // the preview draws the hovered knob
    menu::Restore(screen, Entry(kCleanPage), 71, r.top, 291, r.top + 25);
    Draw(screen, kSpeedKnob, KnobX(control, SliderValue(control)), r.top);
  } else if (IsOption(control)) {
    // The mark that is already selected is left alone, so hovering on and off it never erases it.
    if (PairField(PairOf(control)) == ValueOf(control)) return;
    // Controls 4 and 5 restore and draw from y 381, two pixels above their hit rectangles.
    const int top = control <= 5 ? 381 : r.top;
    menu::Restore(screen, Entry(kCleanPage), r.left, top, r.left + 20, top + 20);
    if (hovered) Draw(screen, kHoverMark, r.left, top);
  } else if (control == 20) {
    RestoreArea(screen, kCleanPage, kVoiceControlArea);
    if (hovered) Draw(screen, kVoiceControlHover, kVoiceControlArea.left, kVoiceControlArea.top);
  }
}

// A sample is replayed only when the pointer has moved since the last call and more than 100 ms
// have passed since the last start. This keeps a drag from restarting it every frame. The unsigned
// subtraction still works when the clock wraps.
void SettingsScreen::RestartSliderSample(int x) {
  if (dragX == 0) {
    dragX = static_cast<int16_t>(x);
    return;
  }
  if (x == dragX) return;
  const uint32_t now = modes::NowMs();
  if (now - lastSampleStart > 100) {
    if (SeChannel* sample = effectChannels[kSampleSlot]) {
      sample->SetVolume(theSettings.seVolume);
      sample->Start(false);
    }
    lastSampleStart = now;
  }
  dragX = static_cast<int16_t>(x);
}

void SettingsScreen::PressSlider(int control, int px) {
  Picture* screen = ScreenPicture();
  const plat::Rect& r = controlRects[control - 1];
  RestartSliderSample(px);
  menu::Restore(screen, Entry(kCleanPage), r.left - 10, r.top, r.left + 238, r.top + 16);
  // This is the inverse of KnobX. For example, a pointer at x 188 on a volume slider gives (188 -
  // 87) * 100 / 201 = 50. A pointer left of the track gives a negative value, which is clamped to
  // 0.
  const int64_t raw = (int64_t{px} - (control <= 2 ? 87 : 78)) * 100 / 201;
  if (control <= 2) {
    // The knob follows the pointer itself, offset by 7 to center the 15-pixel cell, rather than
    // snapping to KnobX.
    Draw(screen, kHoverKnob, px - 7, r.top);
    const auto v = static_cast<uint8_t>(std::clamp<int64_t>(raw, 0, 100));
    SliderValue(control) = v;
    if (control == 1) {
      // The new volume is applied at once, so the sound changes while dragging.
      SetEffectVolumes(v);
    } else {
      SetLiveMusicVolume(v);
    }
    DrawDigits(screen, Entry(kDigits), v, 10, 12, 295, 7, control == 1 ? 151 : 191);
  } else {
    // A speed slider only stores its value. DrawSpeedPreview draws its knob later in the same Run.
    SliderValue(control) = static_cast<uint8_t>(std::clamp<int64_t>(raw, 0, 100));
  }
}

void SettingsScreen::PressOption(int control) {
  Picture* screen = ScreenPicture();
  PlayClick(kOptionSound);
  const OptionPair& pair = PairOf(control);
  const uint8_t value = ValueOf(control);
  // Restoring the pair's whole band erases the old mark before the new one is drawn.
  RestoreArea(screen, kCleanPage, pair.band);
  if (control == 14 || control == 15) {
    // Only a choice that changes the mode switches the display.
    if (PairField(pair) != value && theDisplayMode != nullptr) theDisplayMode->ToggleFullScreen(window_);
  }
  PairField(pair) = value;
  // Controls 12 and 13 form the skipWaits pair, whose copy in the engine is kept in step.
  if ((control == 12 || control == 13) && theScriptEngine != nullptr) theScriptEngine->skipWaits = value;
  Draw(screen, kOptionMark, pair.markX + pair.step * value, pair.markY);
}

void SettingsScreen::DrawSpeedPreview(int control) {
  Picture* screen = ScreenPicture();
  const int top = controlRects[control - 1].top;
  menu::Restore(screen, Entry(kCleanPage), 71, top, 291, top + 25);
  // A level of 0 skips the dot altogether, which happens at both ends of the run.
  if (screen != nullptr && previewLevel > 0) {
    PixelBlender().MultiplyAlpha(screen, 80 + previewPos, top + 4, Parts(), kPreviewDot.x, kPreviewDot.y, kPreviewDot.w,
                                 kPreviewDot.h, previewLevel);
  }
  const uint8_t value = SliderValue(control);
  Draw(screen, kHoverKnob, KnobX(control, value), top);
  const uint32_t now = modes::NowMs();
  if (now - previewTick > 16) {
    // Each tick of more than 16 ms moves the dot by value / 8 + 1 pixels, so 1 at value 0 and 13
    // at value 100. Past 194 it wraps to 0.
    previewPos += value / 8 + 1;
    previewTick = now;
    if (previewPos > 194) previewPos = 0;
    // The angle is an integer, 0 to 180 over the run. At position 97 the level is sin 90° * 640,
    // clamped to 255. At position 5 the angle is 4°, giving about 44, so the dot fades in and out
    // near the ends.
    const double level = SinDeg(previewPos * 180 / 194) * 640;
    previewLevel = static_cast<uint16_t>(std::clamp(static_cast<int>(level), 0, 255));
  }
}

void SettingsScreen::Run() {
  // The previous hover is saved before the early return, so a frame without mouse state still ages
  // it.
  previousButton = hoveredButton;
  previousControl = hoveredControl;
  if (theMouseState == nullptr) return;
  MouseState& mouse = *theMouseState;
  Picture* screen = ScreenPicture();

  hoveredButton = static_cast<uint8_t>(menu::RectAt(buttonRects, 3, mouse.x, mouse.y));
  hoveredControl = static_cast<uint8_t>(menu::RectAt(controlRects, 21, mouse.x, mouse.y));

  if (hoveredButton != previousButton) {
    if (previousButton != 0) DrawButton(previousButton, 0);
    if (hoveredButton != 0) DrawButton(hoveredButton, 1);
  }
  // The buttons are checked before the controls, and a click on one returns at once.
  if (hoveredButton != 0 && mouse.left != 0) {
    PlayClick(hoveredButton == 1 ? kDefaultsSound : kButtonSound);
    stateStart = modes::NowMs();
    state = 8;
    // A click is consumed so the next frame does not see it again. Sliders never consume it, which
    // is what lets a held button keep dragging.
    mouse.left = 0;
    return;
  }

  if (hoveredControl != previousControl) {
    if (previousControl != 0) HoverControl(previousControl, false);
    if (hoveredControl != 0) HoverControl(hoveredControl, true);
  }

  if (IsSlider(hoveredControl)) {
    // The button stays down: holding it drags.
    if (mouse.left != 0) PressSlider(hoveredControl, mouse.x);
  } else if (mouse.left != 0) {
    if (IsOption(hoveredControl)) {
      PressOption(hoveredControl);
    } else if (hoveredControl == 20) {
      PlayClick(kButtonSound);
      stateStart = modes::NowMs();
      state = 8;
    }
    mouse.left = 0;
    return;
  }

  if (hoveredControl == 3 || hoveredControl == 21) DrawSpeedPreview(hoveredControl);

  // A right click cancels: the saved settings come back, then the fade goes from the current
  // screen to the leave picture.
  if (mouse.right != 0) {
    RestoreValues();
    MakeLeavePicture();
    menu::CopyScreenInto(kOldScreen);
    mouse.right = 0;
    stateStart = modes::NowMs();
    state = 4;
  }
  (void)screen;
}

// Buttons 2 and 3 leave through here, with the same fade as a right click.
void SettingsScreen::BeginLeaving() {
  menu::CopyScreenInto(kOldScreen);
  MakeLeavePicture();
  if (theMouseState != nullptr) theMouseState->right = 0;
  stateStart = modes::NowMs();
  state = 4;
}

void SettingsScreen::FadeOut() {
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  // The title that follows writes the settings as it opens: their file is written during the fade.
  if (theScriptEngine == nullptr || theScriptEngine->openedInGame == 0) StageSettings();
  // The fade takes 750 ms and ends in state 5.
  if (modes::CrossFadeStep(Entry(kOldScreen), Entry(kComposedPage), modes::NowMs() - stateStart, 750)) state = 5;
}

void SettingsScreen::Close() {
  // Close re-applies the volumes from theSettings to the live channels, because a drag may have
  // changed them before a cancel restored the values. It frees entries 20-47 and the sample slot.
  // Setting the mode then causes the screen's deletion at the end of the frame.
  state = 0;
  SetEffectVolumes(theSettings.seVolume);
  SetLiveMusicVolume(theSettings.bgmVolume);
  menu::FreeEntries(20, 47);
  DeleteEffectSlot(kSampleSlot);
  if (theApp == nullptr) return;
  const bool inGame = theScriptEngine != nullptr && theScriptEngine->openedInGame != 0;
  theApp->mode = inGame ? theApp->returnMode : AppMode::Title;
}

// A nonzero hoveredButton draws that button's glow. Button 3 uses an alpha add with the level
// clamped to 255, and the others use menu::AddGlow with the raw level. Otherwise the voice
// control's glow is drawn.
void SettingsScreen::DrawPressedButton(int64_t level) {
  Picture* screen = ScreenPicture();
  if (hoveredButton != 0) {
    const int i = hoveredButton - 1;
    RestoreArea(screen, kComposedPage, kButtonAreas[i]);
    Draw(screen, kButtonHover[i], kButtonX[i], kButtonY[i]);
    if (level <= 0 || screen == nullptr) return;
    const Cell& glow = kButtonGlow[i];
    if (hoveredButton == 3) {
      PixelBlender().AddAlphaScaled(screen, kButtonX[i], kButtonY[i], glow.w, glow.h, Parts(), glow.x, glow.y, glow.w,
                                    glow.h, static_cast<int>(std::min<int64_t>(level, 255)));
    } else {
      menu::AddGlow(screen, kButtonX[i], kButtonY[i], Parts(), glow.x, glow.y, glow.w, glow.h, level);
    }
    return;
  }
  RestoreArea(screen, kComposedPage, kVoiceControlArea);
  if (level <= 0 || screen == nullptr) return;
  PixelBlender().AddAlphaScaled(screen, kVoiceControlArea.left, kVoiceControlArea.top, kVoiceControlGlow.w,
                                kVoiceControlGlow.h, Parts(), kVoiceControlGlow.x, kVoiceControlGlow.y,
                                kVoiceControlGlow.w, kVoiceControlGlow.h,
                                static_cast<int>(std::min<int64_t>(level, 255)));
}

void SettingsScreen::AnimateButton() {
  const bool voiceControl = hoveredButton == 0;
  // The glow rises over 200 ms, to 255 for a button or 128 for the voice control. A skip request
  // ends it early.
  const StepProgress level = MeasureStep(modes::NowMs() - stateStart, 200, voiceControl ? 128 : 255);
  if (!level.done && !modes::SkipRequested()) {
    DrawPressedButton(level.stored);
    return;
  }
  stateStart = modes::NowMs();
  state = 9;
}

void SettingsScreen::FinishButton() {
  const bool voiceControl = hoveredButton == 0;
  const int32_t top = voiceControl ? 128 : 255;
  // The glow falls from top to 0, over 200 ms for a button or 100 ms for the voice control.
  const StepProgress level = MeasureStep(modes::NowMs() - stateStart, voiceControl ? 100 : 200, top);
  if (!level.done && !modes::SkipRequested()) {
    DrawPressedButton(top - level.stored);
    return;
  }
  Picture* screen = ScreenPicture();
  switch (hoveredButton) {
    case 1: {
      // Defaults sets the volumes and speeds to 50 and every voice volume to 50, and sets the
      // listed options to 0. The screen then stays open in state 3.
      theSettings.textSpeed = theSettings.bgmVolume = theSettings.seVolume = theSettings.autoSpeed = 50;
      std::fill(std::begin(theSettings.voiceVolumes), std::end(theSettings.voiceVolumes), uint8_t{50});
      theSettings.skipMode = theSettings.spareOption = theSettings.voiceGroupBOff = theSettings.voiceGroupAOff = 0;
      theSettings.skipWaits = theSettings.skipScreenEffects = theSettings.skipLayerAnimations = 0;
      theSettings.bgmOff = theSettings.seOff = theSettings.voiceOff = theSettings.cursorGlide = 0;
      theSettings.autoMode = 0;
      if (theScriptEngine != nullptr) theScriptEngine->skipWaits = 0;
      // The whole page is redrawn from kBaseOnly with its panels and controls. Button 1 is given
      // its hover cell because the pointer is still over it.
      screens::CopyWhole(screen, Entry(kBaseOnly));
      for (int k = 0; k < 6; ++k) {
        BlitAlphaRect(screen, 10 + 336 * (k / 3), 82 + 172 * (k % 3), Entry(kPanels), 328 * k, 0, 328, 163);
      }
      DrawControls(screen);
      Draw(screen, kButtonHover[0], kButtonX[0], kButtonY[0]);
      stateStart = modes::NowMs();
      state = 3;
      break;
    }
    case 2:
    case 3:
      Draw(screen, kButtonNormal[hoveredButton - 1], kButtonX[hoveredButton - 1], kButtonY[hoveredButton - 1]);
      BeginLeaving();
      // Button 3 restores the saved values after leaving has begun, so it discards the changes,
      // while button 2 keeps them.
      if (hoveredButton == 3) RestoreValues();
      break;
    default:
      // With no button hovered, the press was on the voice control, so the screen moves on to open
      // the voice page.
      RestoreArea(screen, kComposedPage, kVoiceControlArea);
      stateStart = modes::NowMs();
      state = 10;
      break;
  }
}
