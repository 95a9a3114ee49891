// The settings screen over whatever was shown: four sliders, eight option pairs, the way to the voice page and the
// defaults, OK and cancel buttons; and, in the same object, the voice page with a volume and a sample per character.
// Every change goes into the settings at once; cancel puts back what was found when the screen opened.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "screens/screen.h"

class Picture;

// The sample voice of each voice-page character, entry 0 empty.
extern const char* const VoiceSampleTable[19];

// Whether the sample of character k (1-18) is silenced by its voice group's switch.
bool VoiceSampleSilenced(int k);

class SettingsScreen final : public Screen {
 public:
  SettingsScreen();
  ~SettingsScreen() override = default;

  void Update(plat::Window* window) override;

  // The sample sound the page opens with, opened ahead on the pool (from where the page is reached).
  static void PredictSample();

  // The three buttons in their normal cells, the knobs of the four sliders, the eight option marks and the volume
  // digits, all from the current settings.
  void DrawControls(Picture* target);

  // The page composed from the pictures already in their entries: Open after its loads, and the voice page's opening
  // after its own (kept apart so that a benchmark can leave the file reads out).
  void ComposePage();
  void ComposeVoicePage();

  // Picture table entries of the main page and of the voice page.
  static constexpr int kCleanPage = 19, kComposedPage = 20, kBase = 21, kOldScreen = 23, kPanels = 24, kParts = 25,
                       kBaseOnly = 26, kDigits = 27;
  static constexpr int kVoiceOld = 30, kVoiceBase = 31, kVoicePage = 32, kVoiceClean = 33, kVoiceDigits = 34;

  static constexpr int kSavedBytes = 34;

  uint8_t hoveredButton = 0;
  uint8_t previousButton = 0;
  uint8_t hoveredControl = 0;
  uint8_t previousControl = 0;
  uint32_t stateStart = 0;
  uint8_t playingSample = 0;
  int32_t previewPos = 0;
  uint32_t previewTick = 0;
  plat::Rect buttonRects[3] = {};
  int16_t dragX = 0;
  plat::Rect controlRects[21] = {};
  int32_t voiceColumnX[3] = {};
  int32_t voiceRowY[6] = {};
  int32_t sampleColumnX[3] = {};
  uint16_t previewLevel = 0;
  plat::Rect voiceButtonRects[21] = {};
  plat::Rect voiceSliderRects[18] = {};
  uint32_t lastSampleStart = 0;
  uint8_t savedValues[kSavedBytes] = {};

 private:
  // Main page (states 0-9).
  void Open();
  void FadeIn();
  void Run();
  void FadeOut();
  void Close();
  void AnimateButton();
  void FinishButton();

  // Voice page (states 10-16).
  void OpenVoiceSettings();
  void VoiceFadeIn();
  void RunVoiceSettings();
  void VoiceFadeOut();
  void CloseVoiceSettings();
  void AnimateVoiceButton();
  void FinishVoiceButton();

  void SaveValues();
  void RestoreValues();
  void BeginLeaving();
  // Restarts the sample in effect slot 3 when the pointer moved and more than 100 ms have passed.
  void RestartSliderSample(int x);
  void DrawButton(int button, int look);  // look: 0 normal, 1 hover
  void HoverControl(int control, bool hovered);
  void PressSlider(int control, int x);
  void PressOption(int control);
  void DrawSpeedPreview(int control);
  void DrawPressedButton(int64_t level);

  void DrawVoiceCharacter(Picture* target, int k, bool hoveredKnob);
  void DrawVoiceButton(Picture* target, int button, int look);  // look: 0 normal, 1 hover
  void RedrawVoicePage();
  void StopSample();

  plat::Window* window_ = nullptr;
};
