// The settings screen and its voice page through the real program: slider and option values, the digits, the live
// volumes and the slider sample, defaults and cancel, the display switch, the fades and presses over the manual
// clock, the voice groups and samples, and the speed preview.
#include "screens/settings_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/display_mode.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_channel.h"
#include "scenario/script_engine.h"
#include "screen_sheets.h"
#include "support/sound_render.h"

namespace {

using namespace screentest;

// Open sets this as the return mode. A screen opened from play leaves into it, while one opened
// from the title goes to the title, so the test reads theApp->mode to see which way it left.
constexpr AppMode kStory = AppMode::Unused7;  // a mode that runs nothing, standing for the story
// The colours of the grey live screen, the snapshot picture, the config_p panel and the voice
// page's base sheet.
constexpr uint32_t kScreenColour = 0x808080, kSnapshotColour = 0x406080, kPanel = 0x304050, kVoiceBase = 0x503050;
// Parts sheet cells.
constexpr uint32_t kDefaults = 0x10A010, kDefaultsLit = 0x20B020, kOkButton = 0x30C030, kOkLit = 0x40D040,
                   kCancelButton = 0xC03030, kCancelLit = 0xD04040, kVoiceControlLit = 0x3030C0, kVolumeKnob = 0x0000F0,
                   kSpeedKnob = 0x00F0F0, kHoverKnob = 0xF0F000, kMark = 0xF000F0, kHoverMark = 0x80F080,
                   kVoiceKnob = 0x0060F0, kVoiceKnobLit = 0xF06000, kSample = 0x606000, kSampleLit = 0xA0A000;
// The three page buttons of PartsPixel's lowest block, normal and lit; the buttons are indexed by
// column.
constexpr uint32_t kPageNormal[3] = {0x500000, 0x005000, 0x000050}, kPageLit[3] = {0x900000, 0x009000, 0x000090};
// White at half alpha, so it lightens what lies under it without hiding it.
constexpr uint32_t kGlow = 0x80FFFFFFu;
// The digit is in the red byte: 0 gives 0x1000AA and 9 gives 0xA000AA.
uint32_t Digit1(int d) { return uint32_t(0x10 + 0x10 * d) << 16 | 0x0000AA; }
// The digit is in the blue byte: 5 gives 0xAA0060.
uint32_t Digit2(int d) { return 0xAA0000u | uint32_t(0x10 + 0x10 * d); }

// Half-open: the left and top edges belong to the rectangle, the right and bottom edges do not.
bool In(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

// The first rectangle that holds the point gives its colour. Columns 130-133 between the two
// defaults cells stay clear. In the OK and cancel block the split is at column 104; rows 80-131
// are normal, 132-183 lit and 184-235 glow.
uint32_t PartsPixel(int x, int y) {
  if (In(x, y, 0, 0, 130, 80)) return Opaque(kDefaults);
  if (In(x, y, 134, 0, 260, 80)) return Opaque(kDefaultsLit);
  if (In(x, y, 0, 80, 208, 236)) {
    const bool ok = x < 104;
    if (y < 132) return Opaque(ok ? kOkButton : kCancelButton);
    if (y < 184) return Opaque(ok ? kOkLit : kCancelLit);
    return kGlow;
  }
  if (In(x, y, 0, 236, 130, 284)) return Opaque(kVoiceControlLit);
  if (In(x, y, 130, 236, 260, 284)) return kGlow;
  if (In(x, y, 208, 80, 238, 99)) return Opaque(kMark);  // its last row (99) stays clear
  if (In(x, y, 238, 80, 258, 100)) return Opaque(kHoverMark);
  if (In(x, y, 208, 100, 223, 115)) return Opaque(kVolumeKnob);
  if (In(x, y, 208, 115, 223, 130)) return Opaque(kSpeedKnob);
  if (In(x, y, 223, 100, 238, 115)) return Opaque(kHoverKnob);
  // The preview dot is opaque black, so drawing it darkens the panel where it lies.
  if (In(x, y, 208, 130, 221, 137)) return 0xFF000000u;  // preview dot
  if (In(x, y, 232, 130, 243, 140)) return Opaque(kVoiceKnob);
  if (In(x, y, 243, 130, 254, 140)) return Opaque(kVoiceKnobLit);
  if (In(x, y, 208, 140, 288, 170)) return Opaque(kSample);
  if (In(x, y, 208, 170, 288, 200)) return Opaque(kSampleLit);
  // The three page buttons split at columns 123 and 209. Rows 284-317 are normal, 318-351 lit and
  // 352-385 glow.
  if (In(x, y, 0, 284, 295, 386)) {
    const int b = x < 123 ? 0 : x < 209 ? 1 : 2;
    if (y < 318) return Opaque(kPageNormal[b]);
    if (y < 352) return Opaque(kPageLit[b]);
    return kGlow;
  }
  return kClear;
}

// Digit d of the first sheet lies in columns 10d to 10d+6, with three clear columns after it. The
// second sheet uses cells 8 columns wide with 6 coloured. So on the screen, places 7 apart on the
// main page and 6 apart on the voice page each show one cell.
void WriteSettingsSheets(harness::ProgramHarness& h) {
  h.WriteGameFile("system/config_base.bmp", Bmp32(800, 600, [](int, int) { return 0x80000000u; }));
  h.WriteGameFile("system/config_p.bmp", Bmp32(1968, 163, [](int, int) { return Opaque(kPanel); }));
  h.WriteGameFile("system/config_p2.bmp", Bmp32(296, 386, PartsPixel));
  h.WriteGameFile("system/0123456789_1.bmp",
                  Bmp32(100, 12, [](int x, int) { return x % 10 < 7 ? Opaque(Digit1(x / 10)) : kClear; }));
  h.WriteGameFile("system/0123456789_2.bmp",
                  Bmp32(80, 9, [](int x, int) { return x % 8 < 6 ? Opaque(Digit2(x / 8)) : kClear; }));
  h.WriteGameFile("system/VoiceCharBase.bmp", Bmp32(780, 500, [](int, int) { return Opaque(kVoiceBase); }));
}

// Slider rectangles' tops and the option pairs as the page lays them out.
constexpr int kSliderTop[22] = {0, 149, 188, 312, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 345};
// One pair of option controls that writes 0 or 1 into a single byte of theSettings.
struct PairLayout {
  int first;           // the control writing 0
  int x0, y0, x1, y1;  // control rectangles' top-left
  // The byte of theSettings that the pair writes.
  uint8_t SettingsData::*field;
  // The mark for value v is drawn at x = markX + step * v, y = markY. For the first pair, value 1
  // puts it at x 269.
  int markX, step, markY;
};
// Eight pairs, controls 4 to 19; a pair's second control is first + 1.
const PairLayout kPairs[] = {
    {4, 129, 383, 270, 383, &SettingsData::skipMode, 128, 141, 376},
    {6, 115, 510, 257, 510, &SettingsData::cursorGlide, 114, 141, 504},
    {8, 535, 138, 622, 138, &SettingsData::skipLayerAnimations, 533, 88, 135},
    {10, 535, 172, 622, 172, &SettingsData::skipScreenEffects, 533, 88, 169},
    {12, 535, 206, 622, 206, &SettingsData::skipWaits, 533, 88, 203},
    {14, 464, 338, 606, 338, &SettingsData::fullScreen, 463, 142, 333},
    {16, 404, 506, 481, 506, &SettingsData::voiceGroupAOff, 403, 77, 501},
    {18, 566, 507, 640, 507, &SettingsData::voiceGroupBOff, 565, 74, 501},
};

// Character k's slider: its column's x and its row's y.
constexpr int kColumnX[3] = {71, 274, 477}, kRowY[6] = {176, 246, 313, 380, 448, 517},
              kSampleColumnX[3] = {161, 366, 586};
// Sliders fill columns of six: k = 8 is in column 1 (x 274) and row 1 (y 246).
int Cx(int k) { return kColumnX[(k - 1) / 6]; }
int Ry(int k) { return kRowY[(k - 1) % 6]; }
// Sample k's click point sits 40 right of its column's x and 15 below its row's top: k = 8 gives
// (406, 224).
int SampleX(int k) { return kSampleColumnX[(k - 1) / 6] + 40; }
int SampleY(int k) { return 141 + 68 * ((k - 1) % 6) + 15; }

// Gives 1 for a missing channel or buffer instead of reading through null, so a check against an
// expected volume fails and does not crash.
int32_t VolumeOf(SoundChannel* channel) {
  return channel != nullptr && channel->Buffer() != nullptr ? channel->Buffer()->GetVolume() : 1;
}

// gtest builds a new fixture for each test, so each test gets its own harness and game folder, and
// the sheets and sounds go in before Start.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSettingsSheets(h);
    h.WriteGameFile("se/.keep", {});
    int hz = 500;
    // hz is raised before each use, so these four tones are 600, 700, 800 and 900 Hz.
    for (const char* name : {"sys_010.ogg", "sys_a002.ogg", "sys_f003.ogg", "tone.ogg"}) {
      ASSERT_TRUE(WriteTone(h, std::string("se/") + name, hz += 100, 100)) << name;
    }
    ASSERT_TRUE(WriteTone(h, "se/sys_e002.ogg", 900, 40));
    ASSERT_TRUE(WriteTone(h, "bgm/music.ogg", 300, 100));
    // Quiet dialogs stop a dialog from holding up the frames.
    h.host().dialogs.quiet = true;
    ASSERT_EQ(h.Start(), StartResult::Running);
    // Puts the pointer in the corner and runs one frame before any test opens the screen.
    h.MouseMove(5, 5);
    h.Frame();
  }
  void TearDown() override {
    // The channels are globals, so they are deleted here; nothing is released once the program has
    // stopped.
    if (h.Running()) ReleaseChannels();
  }

  // Voice k gets 200 + 40k Hz, so 240 to 920 Hz, under the name VoiceSampleTable gives it. A
  // failed ASSERT here leaves only this helper.
  void WriteVoices() {
    h.WriteGameFile("voice/.keep", {});
    for (int k = 1; k <= 18; ++k)
      ASSERT_TRUE(WriteTone(h, "voice/" + std::string(VoiceSampleTable[k]), 200 + 40 * k, 80));
  }

  // Opened over a grey screen, from the title unless from play.
  void Open(bool fromPlay = false) {
    // No frame runs here; the caller steps frames until the screen reaches the state it wants.
    PictureTable[PictureSlot::Screen]->FillRect(0, 0, 800, 600, kScreenColour);
    // The old snapshot is deleted before the new one replaces it, so each Open leaves one snapshot
    // owned through ScreenSnapshot.
    delete ScreenSnapshot;
    ScreenSnapshot = FilledPicture(kSnapshotColour);
    // This flag decides the way out: the snapshot and kStory, or black and the title.
    theScriptEngine->openedInGame = fromPlay ? 1 : 0;
    theApp->returnMode = kStory;
    theApp->mode = AppMode::Settings;
  }
  void OpenAndRun(bool fromPlay = false) {
    Open(fromPlay);
    // State 3 is where the page takes clicks; the tests below act from there.
    ASSERT_TRUE(RunTo(3));
  }

  SettingsScreen* Screen() {
    // Null when the slot is empty or holds some other screen, so State can give -1 before the
    // screen exists and after it is gone.
    return dynamic_cast<SettingsScreen*>(theApp->screens[static_cast<int>(AppMode::Settings)]);
  }
  int State() { return Screen() != nullptr ? Screen()->state : -1; }
  uint32_t Px(int x, int y) { return h.ScreenPixel(x, y); }

  // The state is checked before each frame, so nothing runs if it is already reached. It gives up
  // after limit frames of ms each (200 of 50 ms by default) or when the program stops.
  bool RunTo(int state, uint32_t ms = 50, int limit = 200) {
    for (int i = 0; i < limit && h.Running(); ++i) {
      if (State() == state) return true;
      h.Frame(ms);
    }
    return State() == state;
  }
  bool RunToMode(AppMode mode, uint32_t ms = 50, int limit = 200) {
    for (int i = 0; i < limit && h.Running(); ++i) {
      if (theApp->mode == mode) return true;
      h.Frame(ms);
    }
    return theApp->mode == mode;
  }
  // One pass with the clock set to `ms` (the quiet modes' 1 ms sleep moves it on after each pass).
  void PassAt(uint32_t ms) {
    h.host().clock.Set(ms);
    h.Frame(0);
  }
  uint32_t Now() { return h.host().clock.NowMs(); }
  // The frame after the move lets the hover be seen before the press. The two frames after the
  // click let the press and release be handled before the caller checks.
  void ClickAt(int x, int y, int button = 1) {
    h.MouseMove(x, y);
    h.Frame(20);
    h.Click(x, y, button);
    h.Frame(20);
    h.Frame(20);
  }
  // Press at x on a slider row y, drag through the further xs, release.
  void Drag(int y, std::initializer_list<int> xs, uint32_t ms = 20) {
    // Only the first x gets a press, after a frame that shows the hover there. Each x is followed
    // by a frame, and the release comes at the last x. Drag(155, {188, 150}) presses at 188 and
    // releases at 150. With one x, the press and release are at the same point.
    bool first = true;
    for (int x : xs) {
      if (first) {
        h.MouseMove(x, y);
        h.Frame(ms);
        h.ButtonDown(x, y);
        first = false;
      } else {
        h.MouseMove(x, y);
      }
      h.Frame(ms);
    }
    // The last x of the list; an empty list has no last element.
    h.ButtonUp(*(xs.end() - 1), y);
    h.Frame(ms);
  }
  void OpenVoicePage() {
    // Goes through the voice page's opening states to its running state 12.
    ClickAt(510, 555);
    ASSERT_TRUE(RunTo(12));
  }

  // Two effect slots and the music channel all play at volume 50 before the screen opens, so any
  // later volume can be traced to a slider or to the close.
  void StartChannels() {
    for (int slot : {0, 1}) {
      effectChannels[slot] = new SeChannel();
      ASSERT_TRUE(effectChannels[slot]->PlayFile("tone.ogg"));
      effectChannels[slot]->SetVolume(50);
    }
    musicChannel = new BgmChannel();
    ASSERT_TRUE(musicChannel->PlayFile("music.ogg"));
    musicChannel->SetVolume(50);
  }
  // Every effect slot, including the sample's slot 3, plus the music and voice channels are
  // deleted and set to null. That leaves no channel behind for the next test's program.
  static void ReleaseChannels() {
    for (SeChannel*& c : effectChannels) {
      delete c;
      c = nullptr;
    }
    delete musicChannel;
    musicChannel = nullptr;
    delete voiceChannel;
    voiceChannel = nullptr;
  }

  mvtest::ShellHarness h;
};

TEST_F(Settings, SlidersGiveTheirValuesAtBothEnds) {
  OpenAndRun();
  struct Case {
    int control, px;
    uint8_t SettingsData::*field;
    int value;
  };
  const Case cases[] = {
      {1, 87, &SettingsData::seVolume, 0},      {1, 289, &SettingsData::seVolume, 100},
      {2, 188, &SettingsData::bgmVolume, 50},   {3, 70, &SettingsData::textSpeed, 0},
      {3, 77, &SettingsData::textSpeed, 0},     {3, 282, &SettingsData::textSpeed, 100},
      {21, 70, &SettingsData::autoSpeed, 0},    {21, 77, &SettingsData::autoSpeed, 0},
      {21, 282, &SettingsData::autoSpeed, 100}, {21, 180, &SettingsData::autoSpeed, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control << " at x " << c.px);
    // Seeded with 33, a value no case expects, so a drag that writes nothing shows up as a
    // failure.
    theSettings.*c.field = 33;
    // Five rows into the slider's rectangle.
    Drag(kSliderTop[c.control] + 5, {c.px});
    EXPECT_EQ(theSettings.*c.field, c.value);
  }
}

TEST_F(Settings, EachOptionPairWritesItsFieldAndMovesItsMark) {
  OpenAndRun();
  for (const PairLayout& p : kPairs) {
    for (int value : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "control " << p.first + value);
      // Ten pixels into the control's rectangle. Value 1 is clicked first, so the click on 0 also
      // proves the mark moves back.
      ClickAt((value ? p.x1 : p.x0) + 10, (value ? p.y1 : p.y0) + 10);
      EXPECT_EQ(theSettings.*p.field, value);
      // The mark is looked for 15 right and 10 below the corner of its place, inside the mark
      // cell's colour.
      EXPECT_EQ(Px(p.markX + p.step * value + 15, p.markY + 10), kMark);
      EXPECT_NE(Px(p.markX + p.step * (1 - value) + 15, p.markY + 10), kMark);
      EXPECT_EQ(State(), 3);
    }
  }
  EXPECT_EQ(theScriptEngine->skipWaits, 0);
}

TEST_F(Settings, VolumeDigitsInBothSheets) {
  WriteVoices();
  OpenAndRun();
  struct Case {
    int value, px;
    int tens, units;  // the digit expected at each place, -1 none; 100 shows 1, 0, 0
  };
  // Each value is dragged to on slider 1's row. 100 also draws a hundreds digit at x 298.
  const Case cases[] = {{0, 87, -1, 0}, {7, 102, -1, 7}, {50, 188, 5, 0}, {100, 289, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Drag(155, {c.px});
    ASSERT_EQ(theSettings.seVolume, c.value);
    // Where no digit is drawn, the panel colour shows through.
    EXPECT_EQ(Px(298, 155), c.value == 100 ? Digit1(1) : kPanel);
    EXPECT_EQ(Px(305, 155), c.tens < 0 ? kPanel : Digit1(c.tens));
    EXPECT_EQ(Px(312, 155), Digit1(c.units));
  }
  OpenVoicePage();
  // y is the digit row for slider k = 8.
  const int k = 8, cx = Cx(k), y = 177 + 68 * ((k - 1) % 6);
  const Case voice[] = {{0, cx + 4, -1, 0}, {7, cx + 13, -1, 7}, {50, cx + 68, 5, 0}, {100, cx + 133, 0, 0}};
  for (const Case& c : voice) {
    SCOPED_TRACE(testing::Message() << "voice " << c.value);
    Drag(Ry(k) + 5, {c.px});
    ASSERT_EQ(theSettings.voiceVolumes[k - 1], c.value);
    // The voice page's places sit at cx + 143, 149 and 155, 6 apart to match the second sheet's
    // cells.
    EXPECT_EQ(Px(cx + 143, y + 4), c.value == 100 ? Digit2(1) : kVoiceBase);
    EXPECT_EQ(Px(cx + 149, y + 4), c.tens < 0 ? kVoiceBase : Digit2(c.tens));
    EXPECT_EQ(Px(cx + 155, y + 4), Digit2(c.units));
  }
}

// Hovering a volume slider restores its band and draws its knob, nothing more: the band's last columns cut into the
// hundreds digit, and the digits are not drawn again over themselves.
TEST_F(Settings, HoveringAVolumeSliderLeavesItsDigitsAlone) {
  OpenAndRun();
  for (int control : {1, 2}) {
    SCOPED_TRACE(control);
    const int y = kSliderTop[control] + 6;  // a row of the slider and of its digits
    Drag(y, {289});
    ASSERT_EQ(control == 1 ? theSettings.seVolume : theSettings.bgmVolume, 100);
    // The pointer goes to a point off every slider first, so the hover below starts from an
    // unhovered page.
    h.MouseMove(400, 590);
    h.Frame(20);
    EXPECT_EQ(Px(296, y), kPanel) << "leaving restores the band over the digit's first columns";
    h.MouseMove(150, y);
    h.Frame(20);
    EXPECT_EQ(Px(296, y), kPanel) << "hovering draws no digit";
    EXPECT_EQ(Px(298, y), Digit1(1));
    EXPECT_EQ(Px(305, y), Digit1(0));
    EXPECT_EQ(Px(312, y), Digit1(0));
  }
}

TEST_F(Settings, DamagedVolumesDrawNoStrayDigitsAndTheChannelKeepsItsVolume) {
  StartChannels();
  // Values above 100 are stored before the screen opens.
  theSettings.seVolume = 250;
  theSettings.textSpeed = 200;
  OpenAndRun();
  // For 250 the tens value is 25, which has no cell in the ten-cell sheet.
  EXPECT_EQ(Px(305, 155), kPanel) << "the tens 25 lie outside the sheet";
  EXPECT_EQ(Px(312, 155), Digit1(0));
  // The OK button; after it the page leaves to the title.
  ClickAt(738, 520);
  ASSERT_TRUE(RunToMode(AppMode::Title));
  // The channel keeps the 50 StartChannels gave it.
  EXPECT_EQ(VolumeOf(effectChannels[0]), VolumeToHundredthsDb(50)) << "a volume above 100 is refused";
}

TEST_F(Settings, SliderOneSetsBothEffectSlotsLiveAndSliderTwoTheMusicOnlyWhilePlaying) {
  StartChannels();
  // With no script music playing, slider 2 changes only the setting and not the music channel.
  theScriptEngine->bgmPlaying = 0;
  OpenAndRun();
  // The press at 188 and the drag to 150 leave 31, the value at x 150.
  Drag(155, {188, 150});
  EXPECT_EQ(theSettings.seVolume, 31);
  EXPECT_EQ(VolumeOf(effectChannels[0]), VolumeToHundredthsDb(31));
  EXPECT_EQ(VolumeOf(effectChannels[1]), VolumeToHundredthsDb(31));
  Drag(195, {250});
  EXPECT_EQ(theSettings.bgmVolume, 81);
  EXPECT_EQ(VolumeOf(musicChannel), VolumeToHundredthsDb(50)) << "no script music plays";
  theScriptEngine->bgmPlaying = 1;
  Drag(195, {120});
  EXPECT_EQ(theSettings.bgmVolume, 16);
  EXPECT_EQ(VolumeOf(musicChannel), VolumeToHundredthsDb(16));
  // Something else moves the volumes; the close puts the settings' back.
  effectChannels[0]->SetVolume(90);
  effectChannels[1]->SetVolume(90);
  musicChannel->SetVolume(90);
  // OK. Before it the three channels were set to 90 behind the screen's back.
  ClickAt(738, 520);
  ASSERT_TRUE(RunToMode(AppMode::Title));
  EXPECT_EQ(VolumeOf(effectChannels[0]), VolumeToHundredthsDb(31));
  EXPECT_EQ(VolumeOf(effectChannels[1]), VolumeToHundredthsDb(31));
  EXPECT_EQ(VolumeOf(musicChannel), VolumeToHundredthsDb(16));
  EXPECT_EQ(effectChannels[3], nullptr) << "the sample's slot is emptied";
}

TEST_F(Settings, TheSliderSampleRestartsOnlyOnMovementAndMoreThan100MsApart) {
  OpenAndRun();
  // The sample slot exists as soon as the page runs, before any drag.
  ASSERT_NE(effectChannels[3], nullptr);
  // Counts as playing only while slot 3's buffer is playing.
  auto playing = [] { return effectChannels[3]->Buffer() != nullptr && effectChannels[3]->Buffer()->IsPlaying(); };
  const int y = 155;
  const uint32_t a = Now();
  h.MouseMove(100, y);
  PassAt(a);
  h.ButtonDown(100, y);
  PassAt(a + 20);  // the first press only notes x
  EXPECT_FALSE(playing());
  h.MouseMove(110, y);
  PassAt(a + 40);
  EXPECT_TRUE(playing());
  // Each sound is rendered until it is silent, so a check below sees only a start made by its own
  // step.
  mvtest::RenderSoundUntilSilent(1000);
  struct Step {
    int x;
    uint32_t at;  // ms after the start at a + 40
    bool starts;
  };
  // A sample starts only when x has moved and more than 100 ms have passed since the last start.
  // The 130s do not move; 140 at 101 ms starts; 150 comes just 100 ms after that and does not; 160
  // at 101 ms after it does.
  const Step steps[] = {{120, 20, false}, {130, 80, false},  {130, 100, false}, {130, 101, false},  // unmoved
                        {140, 101, true}, {150, 201, false},                                        // 100 after
                        {160, 202, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "x " << s.x << " at " << s.at);
    h.MouseMove(s.x, y);
    PassAt(a + 40 + s.at);
    EXPECT_EQ(playing(), s.starts);
    mvtest::RenderSoundUntilSilent(1000);
  }
  // The button is released so none stays held when the test ends.
  h.ButtonUp(160, y);
  h.Frame(20);
}

TEST_F(Settings, DefaultsTouchOnlyTheOptionsAndCancelRestoresTheOpeningValues) {
  StartChannels();
  SettingsData& s = theSettings;
  // Every field gets a value that differs from the defaults, so each reset can be seen.
  s.textSpeed = 10, s.skipMode = 1, s.spareOption = 1, s.bgmVolume = 30, s.seVolume = 20, s.voiceGroupBOff = 1;
  s.voiceGroupAOff = 1;
  for (int i = 0; i < 18; ++i) s.voiceVolumes[i] = uint8_t(i * 5);
  s.progress = 2, s.skipScreenEffects = 1, s.skipLayerAnimations = 1, s.bgmOff = 1, s.seOff = 1, s.voiceOff = 1;
  s.cursorGlide = 1, s.autoSpeed = 90, s.autoMode = 1, s.savePage = 3, s.loadPage = 4;
  s.choiceTaken[5][1] = 1, s.sceneSeen[2] = 1, s.endingSeen[0] = 1, s.cgSeen[1][2][3] = 1, s.messageRead[100] = 1;
  effectChannels[0]->SetVolume(20);
  const SettingsData before = s;
  OpenAndRun();
  // The defaults button; the page redraws and is back in state 3.
  ClickAt(740, 100);
  ASSERT_TRUE(RunTo(3));
  for (uint8_t v : {s.textSpeed, s.bgmVolume, s.seVolume, s.autoSpeed}) EXPECT_EQ(v, 50);
  for (uint8_t v : s.voiceVolumes) EXPECT_EQ(v, 50);
  for (uint8_t v : {s.skipMode, s.spareOption, s.voiceGroupBOff, s.voiceGroupAOff, s.skipWaits, s.skipScreenEffects,
                    s.skipLayerAnimations, s.bgmOff, s.seOff, s.voiceOff, s.cursorGlide, s.autoMode}) {
    EXPECT_EQ(v, 0);
  }
  // The progress byte is compared alone; defaults leave it as it was.
  EXPECT_EQ(std::memcmp(&s.progress, &before.progress, 1), 0);
  // Every byte from savePage to the end of SettingsData is the same after defaults.
  EXPECT_EQ(std::memcmp(&s.savePage, &before.savePage, sizeof(SettingsData) - offsetof(SettingsData, savePage)), 0)
      << "pages and flags stay";
  EXPECT_EQ(VolumeOf(effectChannels[0]), VolumeToHundredthsDb(20)) << "no channel changes before the close";
  EXPECT_EQ(Px(712, 100), kDefaultsLit) << "the page is redrawn with the button lit";
  EXPECT_EQ(Px(310, 155), Digit1(0)) << "and the default volume shows";
  ClickAt(738, 560);  // cancel
  ASSERT_TRUE(RunToMode(AppMode::Title));
  // Cancel puts back the whole struct as it was when the screen opened, byte for byte, including
  // what defaults changed.
  EXPECT_EQ(std::memcmp(&s, &before, sizeof(SettingsData)), 0);
  EXPECT_EQ(VolumeOf(effectChannels[0]), VolumeToHundredthsDb(20));
}

TEST_F(Settings, AChosenDisplayModeStaysThroughCancel) {
  OpenAndRun();
  // Ten pixels into pair 14's value-1 control.
  ClickAt(616, 348);  // full screen
  EXPECT_EQ(theSettings.fullScreen, 1);
  EXPECT_EQ(theDisplayMode->fullScreen, 1);
  ClickAt(616, 348);  // the selected option again: no switch back
  EXPECT_EQ(theDisplayMode->fullScreen, 1);
  // A right click leaves as a cancel does, yet full screen stays on both in the settings and in
  // the display mode.
  ClickAt(400, 300, 2);
  ASSERT_TRUE(RunToMode(AppMode::Title));
  EXPECT_EQ(theSettings.fullScreen, 1);
  EXPECT_EQ(theDisplayMode->fullScreen, 1);
}

TEST_F(Settings, ARightClickDuringTheFadeInActsInTheFirstRunFrame) {
  Open();
  h.Frame(100);
  ASSERT_EQ(State(), 1);
  // The value that cancel puts back is the one taken when the screen opened, and the test expects
  // 50 below, not this 77.
  theSettings.seVolume = 77;  // changed after the opening values were taken
  // The right button is held down through the fade-in and acts only once the page runs: state 3,
  // then 4 on the next frame.
  h.ButtonDown(400, 300, 2);
  h.Frame(100);
  while (State() == 1) h.Frame(100);
  EXPECT_EQ(State(), 3);
  h.Frame(20);
  EXPECT_EQ(State(), 4);
  EXPECT_EQ(theSettings.seVolume, 50);
  h.ButtonUp(400, 300, 2);
}

TEST_F(Settings, CtrlMakesEveryFadeAndPressOneFrame) {
  WriteVoices();
  // One frame lets the program see Ctrl before the screen opens.
  h.KeyDown(vk::Control);
  h.Frame();
  Open();
  h.Frame(1);
  EXPECT_EQ(State(), 1);
  h.Frame(1);
  EXPECT_EQ(State(), 3);
  h.MouseMove(510, 555);
  h.Frame(1);
  h.Click(510, 555);
  // With Ctrl held, each of the voice page's opening states lasts one 1 ms frame.
  const int expected[] = {8, 9, 10, 11, 12};
  for (int s : expected) {
    h.Frame(1);
    EXPECT_EQ(State(), s);
  }
  h.Frame(1);
  h.MouseMove(600, 560);
  h.Frame(1);
  h.Click(600, 560);
  // The page button's press runs through 15, 16, 13 and 14 and lands back on the main page in
  // state 3, one frame each.
  for (int s : {15, 16, 13, 14, 3}) {
    h.Frame(1);
    EXPECT_EQ(State(), s);
  }
  h.MouseMove(738, 520);
  h.Frame(1);
  h.Click(738, 520);
  // OK goes through 8, 9, 4 and 5, and the next frame is the title.
  for (int s : {8, 9, 4, 5}) {
    h.Frame(1);
    EXPECT_EQ(State(), s);
  }
  h.Frame(1);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  h.KeyUp(vk::Control);
}

TEST_F(Settings, LeavesToTheSnapshotFromPlayAndToBlackFromTheTitle) {
  for (bool fromPlay : {true, false}) {
    SCOPED_TRACE(fromPlay);
    OpenAndRun(fromPlay);
    ClickAt(400, 300, 2);
    ASSERT_TRUE(RunTo(5));
    // By state 5 the screen shows where it is going: the snapshot from play, black from the title.
    EXPECT_EQ(Px(400, 300), fromPlay ? kSnapshotColour : 0u);
    h.Frame(20);
    EXPECT_EQ(theApp->mode, fromPlay ? kStory : AppMode::Title);
    h.Frame(20);
    // One frame after the mode changes, the screen object is gone from its slot.
    EXPECT_EQ(Screen(), nullptr);
  }
}

TEST_F(Settings, VoiceGroupsSilenceTheirSamples) {
  WriteVoices();
  OpenAndRun();
  struct Case {
    uint8_t aOff, bOff;
  };
  // The Case is taken by value; each case turns off one group.
  for (const Case c : {Case{1, 0}, Case{0, 1}}) {
    theSettings.voiceGroupAOff = c.aOff;
    theSettings.voiceGroupBOff = c.bOff;
    OpenVoicePage();
    for (int k = 1; k <= 18; ++k) {
      SCOPED_TRACE(testing::Message() << "A off " << int(c.aOff) << ", sample " << k);
      // Samples 13 to 17 belong to group B and every other sample to group A.
      const bool groupB = k >= 13 && k <= 17;
      const bool plays = groupB ? c.bOff == 0 : c.aOff == 0;
      // The voice slot and playingSample are cleared before each click, so each result comes from
      // that click alone.
      delete voiceChannel;
      voiceChannel = nullptr;
      Screen()->playingSample = 0;
      ClickAt(SampleX(k), SampleY(k));
      EXPECT_EQ(voiceChannel != nullptr, plays);
      EXPECT_EQ(Screen()->playingSample, plays ? k : 0);
      if (plays) {
        ASSERT_NE(voiceChannel->Buffer(), nullptr);
        EXPECT_TRUE(voiceChannel->Buffer()->IsPlaying());
      }
    }
    // The voice page's OK; back on the main page the voice slot is empty.
    ClickAt(528, 560);  // OK
    ASSERT_TRUE(RunTo(3));
    EXPECT_EQ(voiceChannel, nullptr) << "the page empties the voice slot when it closes";
  }
}

TEST_F(Settings, ADragChangesOnlyItsOwnPlayingSample) {
  WriteVoices();
  OpenAndRun();
  OpenVoicePage();
  // Sample 3 plays at its volume of 50.
  ClickAt(SampleX(3), SampleY(3));
  ASSERT_NE(voiceChannel, nullptr);
  EXPECT_EQ(VolumeOf(voiceChannel), VolumeToHundredthsDb(50));
  // Slider 4 changes voice 4 to 12, yet sample 3's channel keeps 50.
  Drag(Ry(4) + 5, {Cx(4) + 20});
  EXPECT_EQ(theSettings.voiceVolumes[3], 12);
  EXPECT_EQ(VolumeOf(voiceChannel), VolumeToHundredthsDb(50));
  // A drag out to 100 and back to 30 leaves 20, and since sample 3 is playing its channel follows.
  Drag(Ry(3) + 5, {Cx(3) + 100, Cx(3) + 30});
  EXPECT_EQ(theSettings.voiceVolumes[2], 20);
  EXPECT_EQ(VolumeOf(voiceChannel), VolumeToHundredthsDb(20));
  // The lit knob starts 4 left of the pointer; the check looks 5 into it.
  EXPECT_EQ(Px(Cx(3) + 30 - 4 + 5, Ry(3) + 5), kVoiceKnobLit) << "the knob follows the pointer";
}

TEST_F(Settings, VoiceCancelRestoresTheValuesFoundWhenTheScreenOpened) {
  WriteVoices();
  theSettings.voiceVolumes[0] = 40;
  OpenAndRun();
  OpenVoicePage();
  Drag(Ry(1) + 5, {Cx(1) + 133});
  EXPECT_EQ(theSettings.voiceVolumes[0], 100);
  ClickAt(528, 560);  // OK
  ASSERT_TRUE(RunTo(3));
  EXPECT_EQ(theSettings.voiceVolumes[0], 100);
  OpenVoicePage();
  EXPECT_EQ(Px(Cx(1) + 128 + 5, Ry(1) + 5), kVoiceKnob) << "the page shows the value kept by OK";
  Drag(Ry(1) + 5, {Cx(1) + 4});
  ClickAt(614, 560);  // cancel
  ASSERT_TRUE(RunTo(3));
  // The cancel gives 40, the value when the settings screen opened, not the 100 that the page's OK
  // kept.
  EXPECT_EQ(theSettings.voiceVolumes[0], 40);
  // A right click on the page restores the same copy.
  OpenVoicePage();
  Drag(Ry(1) + 5, {Cx(1) + 70});
  ClickAt(400, 300, 2);
  ASSERT_TRUE(RunTo(3));
  EXPECT_EQ(theSettings.voiceVolumes[0], 40);
}

TEST_F(Settings, VoiceDefaultsSetAllEighteenAndKeepThePage) {
  WriteVoices();
  for (int i = 0; i < 18; ++i) theSettings.voiceVolumes[i] = uint8_t(90 - i);
  OpenAndRun();
  OpenVoicePage();
  // The voice page's defaults button sets all eighteen volumes, and the page stays in state 12 a
  // frame later.
  ClickAt(425, 560);
  ASSERT_TRUE(RunTo(12));
  h.Frame(50);
  EXPECT_EQ(State(), 12);
  for (uint8_t v : theSettings.voiceVolumes) EXPECT_EQ(v, 50);
  // The knob for 50 sits 64 right of its column's x.
  for (int k : {1, 9, 18}) EXPECT_EQ(Px(Cx(k) + 64 + 5, Ry(k) + 5), kVoiceKnob) << k;
  ClickAt(528, 560);
  ASSERT_TRUE(RunTo(3));
  for (uint8_t v : theSettings.voiceVolumes) EXPECT_EQ(v, 50);
}

TEST_F(Settings, APageButtonGlowsUpFor200MsAndDownFor300Ms) {
  WriteVoices();
  OpenAndRun();
  OpenVoicePage();
  // Inside page button 1's cell.
  const int gx = 485 + 40, gy = 544 + 17;
  h.MouseMove(gx, gy);
  h.Frame(20);
  EXPECT_EQ(Px(gx, gy), kPageLit[1]);
  h.Click(gx, gy);
  const uint32_t t = Now();
  PassAt(t);  // the press: state 15 starts now
  ASSERT_EQ(State(), 15);
  PassAt(t + 100);  // level 127: normal cell plus half the glow
  const uint32_t half = Px(gx, gy);
  // Half the glow lifts the green byte above the normal cell's.
  EXPECT_GT(half & 0xFF00, kPageNormal[1] & 0xFF00);
  PassAt(t + 199);
  EXPECT_EQ(State(), 15);
  PassAt(t + 200);
  EXPECT_EQ(State(), 16);
  PassAt(t + 350);
  EXPECT_EQ(State(), 16);
  // 150 ms into the 300 ms fall is half the level again, like 100 ms into the 200 ms rise.
  EXPECT_TRUE(Near(Px(gx, gy), half, 4)) << "half-way down the glow is as bright as half-way up";
  PassAt(t + 499);
  EXPECT_EQ(State(), 16);
  PassAt(t + 500);
  // 200 ms up plus 300 ms down: state 13 starts at 500 ms.
  EXPECT_EQ(State(), 13);
}

TEST_F(Settings, LeavingTheVoicePageOverTheMainButtonsRedrawsOnlyMainButtons) {
  WriteVoices();
  OpenAndRun();
  OpenVoicePage();
  // The cancel's click leaves button 21 hovered, and then the pointer moves onto OK before the
  // page is back.
  ClickAt(614, 560);  // cancel: button 21 is hovered as the page closes
  h.MouseMove(738, 520);
  ASSERT_TRUE(RunTo(3));
  h.Frame(20);
  EXPECT_EQ(Screen()->hoveredButton, 2);
  EXPECT_EQ(Px(740, 520), kOkLit);
  h.MouseMove(738, 560);
  h.Frame(20);
  EXPECT_EQ(Px(740, 560), kCancelLit);
  // Lighting cancel puts OK back to its normal cell.
  EXPECT_EQ(Px(740, 510), kOkButton);
}

TEST_F(Settings, TheSpeedPreviewIsSharedBySlidersThreeAndTwentyOne) {
  // The text speed sets how far the dot moves each step on slider 3's row, and autoSpeed does the
  // same for slider 21.
  theSettings.textSpeed = 50;   // 7 a step
  theSettings.autoSpeed = 100;  // 13 a step
  OpenAndRun();
  uint32_t t = Now();
  h.MouseMove(250, 318);
  PassAt(t);  // the first hovered frame steps at once
  SettingsScreen* s = Screen();
  EXPECT_EQ(s->previewPos, 7);
  EXPECT_EQ(s->previewLevel, 66);  // sin 6 degrees x 640
  // 17 ms is more than 16, so this pass steps.
  PassAt(t += 17);
  EXPECT_EQ(s->previewPos, 14);
  PassAt(t + 16);  // not more than 16 ms after the last step
  EXPECT_EQ(s->previewPos, 14);
  // Fourteen steps of 7 bring the dot to 98.
  for (int i = 0; i < 12; ++i) PassAt(t += 17);
  EXPECT_EQ(s->previewPos, 98);
  EXPECT_EQ(s->previewLevel, 255);  // sin 90 degrees x 640, capped
  PassAt(t += 17);
  EXPECT_LT(Px(80 + 98 + 11, 319) & 0xFF, kPanel & 0xFF) << "the dot darkens its place";
  for (int i = 0; i < 13; ++i) PassAt(t += 17);
  EXPECT_EQ(s->previewPos, 0) << "past 194 it starts again";
  EXPECT_EQ(s->previewLevel, 0);
  // Slider 21's row; its step of 13 starts from the dot's place, here 0.
  h.MouseMove(250, 350);
  PassAt(t += 17);
  EXPECT_EQ(s->previewPos, 13);
  EXPECT_EQ(s->previewLevel, 133);  // sin 12 degrees x 640
  EXPECT_EQ(Px(71 + 201 + 7, 350), kHoverKnob);
  h.MouseMove(250, 318);
  // Both sliders share previewPos: 13 + 7 = 20.
  PassAt(t += 17);
  EXPECT_EQ(s->previewPos, 20) << "slider 3 goes on from where slider 21 left the dot";
}

TEST_F(Settings, PicturesOfTheHoveredMainPageAndTheVoicePage) {
  WriteVoices();
  OpenAndRun();
  h.MouseMove(150, 155);
  h.Frame(20);
  // Hovering slider 1 at x 150 draws the hover knob.
  EXPECT_EQ(Px(80 + 100 + 7, 155), kHoverKnob);
  // The picture is written out for a person to look at; the check only confirms the write.
  EXPECT_TRUE(h.WritePng("settings_main_hovered_slider.png"));
  OpenVoicePage();
  EXPECT_TRUE(h.WritePng("settings_voice_page.png"));
}

}  // namespace
