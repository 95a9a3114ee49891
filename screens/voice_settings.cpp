// The settings screen's voice page: a volume slider and a sample button for each of the 18 characters, with its own
// defaults, OK and cancel. It runs in the settings screen's object and goes back to the main page when it closes.
#include <algorithm>

#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"
#include "screens/menu_drawing.h"
#include "screens/screen_art.h"
#include "screens/settings_screen.h"
#include "screens/settings_screen_parts.h"

using namespace settings_parts;

// The sample file for character k is at index k, 1-18. Index 0 is never used, because every caller
// passes k of at least 1.
const char* const VoiceSampleTable[19] = {
    "",           "che001.ogg", "che002.ogg", "che003.ogg", "che004.ogg", "che005.ogg", "che006.ogg",
    "che007.ogg", "che008.ogg", "che009.ogg", "che010.ogg", "che011.ogg", "che012.ogg", "che013.ogg",
    "che014.ogg", "che015.ogg", "che016.ogg", "che017.ogg", "che018.ogg",
};

bool VoiceSampleSilenced(int k) {
  // Characters 13-17 follow the group B switch. All others, including 18, follow group A; for
  // example, k = 18 checks voiceGroupAOff.
  const bool groupB = k >= 13 && k <= 17;
  return groupB ? theSettings.voiceGroupBOff != 0 : theSettings.voiceGroupAOff != 0;
}

namespace {

constexpr const char* kButtonSound = "sys_a002.ogg";

// Each Cell is x, y, w, h in the parts sheet. The three page buttons (defaults, OK, cancel) each
// have a normal, hover and glow look; the glow of the first button is one pixel wider than its
// normal look.
constexpr Cell kKnob{232, 130, 11, 10}, kHoverKnob{243, 130, 11, 10};
constexpr Cell kSample{208, 140, 80, 30}, kHoverSample{208, 170, 80, 30};
constexpr Cell kPageButtons{0, 284, 296, 30};
constexpr Cell kPageNormal[3] = {{0, 284, 123, 34}, {123, 284, 86, 34}, {209, 284, 86, 34}};
constexpr Cell kPageHover[3] = {{0, 318, 123, 34}, {123, 318, 86, 34}, {209, 318, 86, 34}};
constexpr Cell kPageGlow[3] = {{0, 352, 124, 34}, {123, 352, 86, 34}, {209, 352, 86, 34}};
// All three page buttons share row kPageY. kPageButtons draws them as one strip starting at
// kPageX[0].
constexpr int kPageX[3] = {362, 485, 571}, kPageY = 544;

Picture* Entry(int i) { return PictureTable[i]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

}  // namespace

void SettingsScreen::StopSample() { DeleteVoiceSlot(); }

// Knob and digits of character k, drawn over its band of the clean page.
void SettingsScreen::DrawVoiceCharacter(Picture* target, int k, bool hoveredKnob) {
  if (target == nullptr) return;
  // Characters run down columns of six: k = 8 gives column 1, row 1.
  const int c = (k - 1) / 6, r = (k - 1) % 6;
  const int cx = voiceColumnX[c], ry = voiceRowY[r];
  const int v = theSettings.voiceVolumes[k - 1];
  // The restored band covers the whole knob travel (cx to cx + 128, plus the knob's width) and the
  // digits at cx + 141. The old knob and number vanish before the new ones are drawn.
  menu::Restore(target, Entry(kVoiceClean), cx - 6, ry - 2, cx + 164, ry + 11);
  // Volume 0-100 maps to 0-128 pixels: v = 50 puts the knob at cx + 64.
  Draw(target, hoveredKnob ? kHoverKnob : kKnob, static_cast<int>(cx + int64_t{v} * 128 / 100), ry);
  DrawDigits(target, Entry(kVoiceDigits), v, 8, 9, cx + 141, 6, 177 + 68 * r);
}

void SettingsScreen::DrawVoiceButton(Picture* target, int button, int look) {
  if (target == nullptr) return;
  // Buttons 1-18 are sample buttons; 19-21 are the page buttons, indexed 0-2.
  if (button <= 18) {
    const int c = (button - 1) / 6, r = (button - 1) % 6;
    const int x = sampleColumnX[c], y = 141 + 68 * r;
    menu::Restore(target, Entry(kVoiceClean), x, y, x + kSample.w, y + kSample.h);
    Draw(target, look == 0 ? kSample : kHoverSample, x, y);
    return;
  }
  const int i = button - 19;
  // The area restored is glow-sized, so a glow left by AnimateVoiceButton is cleared along with
  // the old look.
  menu::Restore(target, Entry(kVoiceClean), kPageX[i], kPageY, kPageX[i] + kPageGlow[i].w, kPageY + kPageGlow[i].h);
  Draw(target, look == 0 ? kPageNormal[i] : kPageHover[i], kPageX[i], kPageY);
}

// Every knob, sample button and digit, and the page buttons together, over the clean page.
void SettingsScreen::RedrawVoicePage() {
  Picture* screen = ScreenPicture();
  screens::CopyWhole(screen, Entry(kVoiceClean));
  for (int k = 1; k <= 18; ++k) {
    DrawVoiceCharacter(screen, k, false);
    const int c = (k - 1) / 6, r = (k - 1) % 6;
    Draw(screen, kSample, sampleColumnX[c], 141 + 68 * r);
  }
  Draw(screen, kPageButtons, kPageX[0], kPageY);
}

void SettingsScreen::OpenVoiceSettings() {
  screens::LoadEntry(kVoiceBase, "system\\VoiceCharBase.bmp");
  screens::LoadEntry(kVoiceDigits, "system\\0123456789_2.bmp");
  ComposeVoicePage();
}

void SettingsScreen::ComposeVoicePage() {
  // The current screen is saved as kVoiceOld, the start of the fade-in and the target of the
  // fade-out.
  menu::CopyScreenInto(kVoiceOld);
  Picture* page = menu::CopyScreenInto(kVoicePage);
  screens::CopyWhole(page, Entry(kBaseOnly));
  if (Picture* base = Entry(kVoiceBase)) page->BlitAlpha(base, 10, 82, nullptr, nullptr, nullptr);
  // kVoiceClean is captured after the base art but before any knob, button or digit. It is what
  // every partial redraw restores from.
  screens::CopyWhole(menu::CopyScreenInto(kVoiceClean), page);
  for (int k = 1; k <= 18; ++k) {
    const int c = (k - 1) / 6, r = (k - 1) % 6;
    const int cx = voiceColumnX[c], ry = voiceRowY[r], sx = sampleColumnX[c];
    Draw(page, kKnob, static_cast<int>(cx + int64_t{theSettings.voiceVolumes[k - 1]} * 128 / 100), ry);
    Draw(page, kSample, sx, 141 + 68 * r);
    // Hit rectangles are stored at k - 1. The slider band runs cx + 4 to cx + 134, a 130-pixel
    // band for the 128-pixel value range.
    voiceButtonRects[k - 1] = {sx, 141 + 68 * r, sx + 80, 171 + 68 * r};
    voiceSliderRects[k - 1] = {cx + 4, ry, cx + 134, ry + 10};
  }
  // Entries 18-20 are the page buttons, which RectAt reports as 19-21.
  voiceButtonRects[18] = {371, 551, 479, 570};
  voiceButtonRects[19] = {492, 550, 564, 570};
  voiceButtonRects[20] = {578, 550, 650, 570};
  Draw(page, kPageButtons, kPageX[0], kPageY);
  for (int k = 1; k <= 18; ++k) {
    const int c = (k - 1) / 6, r = (k - 1) % 6;
    DrawDigits(page, Entry(kVoiceDigits), theSettings.voiceVolumes[k - 1], 8, 9, voiceColumnX[c] + 141, 6,
               177 + 68 * r);
  }
  // Hover bytes are zeroed so the first frame cannot repaint a button from the main page's
  // numbering.
  hoveredButton = previousButton = hoveredControl = previousControl = 0;
  dragX = 0;
  playingSample = 0;
  stateStart = modes::NowMs();
  // VoiceFadeIn moves state 11 to 12 once the 500 ms cross-fade from kVoiceOld to kVoicePage ends.
  state = 11;
}

void SettingsScreen::VoiceFadeIn() {
  if (modes::CrossFadeStep(Entry(kVoiceOld), Entry(kVoicePage), modes::NowMs() - stateStart, 500)) state = 12;
}

void SettingsScreen::RunVoiceSettings() {
  // Last frame's hover is saved before the early return, so a frame without a mouse sees no
  // change.
  previousButton = hoveredButton;
  previousControl = hoveredControl;
  if (theMouseState == nullptr) return;
  MouseState& mouse = *theMouseState;
  Picture* screen = ScreenPicture();

  hoveredButton = static_cast<uint8_t>(menu::RectAt(voiceButtonRects, 21, mouse.x, mouse.y));
  hoveredControl = static_cast<uint8_t>(menu::RectAt(voiceSliderRects, 18, mouse.x, mouse.y));

  if (hoveredButton != previousButton) {
    if (previousButton != 0) DrawVoiceButton(screen, previousButton, 0);
    if (hoveredButton != 0) DrawVoiceButton(screen, hoveredButton, 1);
  }

  // A page-button click starts its glow (state 15) and ends the frame, so nothing else reacts to
  // the same press.
  if (hoveredButton >= 19 && mouse.left != 0) {
    PlayInterfaceSound(kButtonSound);
    mouse.left = 0;
    stateStart = modes::NowMs();
    state = 15;
    return;
  }

  if (hoveredButton >= 1 && hoveredButton <= 18 && mouse.left != 0) {
    const int k = hoveredButton;
    if (!VoiceSampleSilenced(k)) {
      // playingSample records which character the channel belongs to, so a drag on that
      // character's slider can change the live volume.
      playingSample = static_cast<uint8_t>(k);
      // Any sample already playing is deleted before the new channel is made, so at most one
      // plays.
      StopSample();
      voiceChannel = new VoiceChannel();
      if (voiceChannel->PlayFile(VoiceSampleTable[k])) {
        voiceChannel->Prepare();
        voiceChannel->SetVolume(theSettings.voiceVolumes[k - 1]);
        voiceChannel->Start(false);
      }
    }
    // The press is consumed even when the sample is silenced.
    mouse.left = 0;
  }

  // The hover band is the drag band, which covers the digits: they are drawn again with the knob.
  if (hoveredControl != previousControl) {
    if (previousControl != 0) DrawVoiceCharacter(screen, previousControl, false);
    if (hoveredControl != 0) DrawVoiceCharacter(screen, hoveredControl, true);
  }

  if (hoveredControl != 0 && mouse.left != 0) {
    const int k = hoveredControl;
    const int c = (k - 1) / 6, r = (k - 1) % 6;
    const int cx = voiceColumnX[c], ry = voiceRowY[r];
    // Unlike the buttons, the slider leaves mouse.left set, so holding the button keeps the knob
    // following the mouse.
    RestartSliderSample(mouse.x);
    menu::Restore(screen, Entry(kVoiceClean), cx - 6, ry - 2, cx + 164, ry + 11);
    Draw(screen, kHoverKnob, mouse.x - 4, ry);
    // Inverse of the knob mapping: mouse.x = cx + 68 gives (64 × 100) / 128 = 50. Positions left
    // of cx + 4 clamp to 0 and those far right clamp to 100.
    const int64_t v = (int64_t{mouse.x} - cx - 4) * 100 / 128;
    theSettings.voiceVolumes[k - 1] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 100));
    if (voiceChannel != nullptr && playingSample == k) voiceChannel->SetVolume(theSettings.voiceVolumes[k - 1]);
    DrawDigits(screen, Entry(kVoiceDigits), theSettings.voiceVolumes[k - 1], 8, 9, cx + 141, 6, 177 + 68 * r);
  }

  if (mouse.right != 0) {
    StopSample();
    // A right click acts like cancel without the glow: volumes return from savedValues entries
    // 7-24, and the screen as shown becomes kVoicePage, so the fade-out starts from it.
    std::copy(savedValues + 7, savedValues + 25, theSettings.voiceVolumes);
    mouse.right = 0;
    screens::CopyWhole(Entry(kVoicePage), screen);
    state = 13;
    stateStart = modes::NowMs();
  }
}

void SettingsScreen::AnimateVoiceButton() {
  // The glow builds with the level over 200 ms, then FinishVoiceButton takes it down over 300 ms.
  // A skip jumps straight to the next state.
  const StepProgress level = MeasureStep(modes::NowMs() - stateStart, 200);
  // The clamp keeps i a valid page-button index even if the hover byte changed.
  const int i = std::clamp(hoveredButton - 19, 0, 2);
  if (!level.done && !modes::SkipRequested()) {
    Picture* screen = ScreenPicture();
    // The button is redrawn normal each frame, so the added glow does not build up across frames.
    DrawVoiceButton(screen, i + 19, 0);
    menu::AddGlow(screen, kPageX[i], kPageY, Entry(kParts), kPageGlow[i].x, kPageGlow[i].y, kPageGlow[i].w,
                  kPageGlow[i].h, level.stored);
    return;
  }
  stateStart = modes::NowMs();
  state = 16;
}

void SettingsScreen::FinishVoiceButton() {
  const StepProgress level = MeasureStep(modes::NowMs() - stateStart, 300);
  const int i = std::clamp(hoveredButton - 19, 0, 2);
  Picture* screen = ScreenPicture();
  if (!level.done && !modes::SkipRequested()) {
    DrawVoiceButton(screen, i + 19, 0);
    menu::AddGlow(screen, kPageX[i], kPageY, Entry(kParts), kPageGlow[i].x, kPageGlow[i].y, kPageGlow[i].w,
                  kPageGlow[i].h, 255 - level.stored);
    return;
  }
  if (i == 0) {
    // Defaults: every volume is set to 50 and the page is redrawn, and the screen stays open in
    // state 12.
    std::fill(std::begin(theSettings.voiceVolumes), std::end(theSettings.voiceVolumes), uint8_t{50});
    RedrawVoicePage();
    state = 12;
  } else {
    // OK and cancel remove the glow before the screen is captured as kVoicePage, the start of the
    // fade-out to kVoiceOld.
    DrawVoiceButton(screen, i + 19, 0);
    if (theMouseState != nullptr) theMouseState->right = 0;
    screens::CopyWhole(Entry(kVoicePage), screen);
    state = 13;
    StopSample();
    // Only cancel (i = 2) puts back the saved volumes; OK keeps the edited ones.
    if (i == 2) std::copy(savedValues + 7, savedValues + 25, theSettings.voiceVolumes);
  }
  stateStart = modes::NowMs();
}

void SettingsScreen::VoiceFadeOut() {
  if (modes::CrossFadeStep(Entry(kVoicePage), Entry(kVoiceOld), modes::NowMs() - stateStart, 500)) state = 14;
}

void SettingsScreen::CloseVoiceSettings() {
  menu::FreeEntries(kVoiceOld, kVoiceDigits);
  // The page's hover bytes index its own 21 buttons and 18 sliders; the main page must not read them.
  hoveredButton = previousButton = hoveredControl = previousControl = 0;
  // State 3 hands control back to the settings screen's main page.
  state = 3;
}
