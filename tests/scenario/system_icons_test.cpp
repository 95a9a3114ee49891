// The system icons with a manual clock and an icon sheet whose colours name what was drawn: symbols red 255, plain
// labels red 200 (a 10-pixel strip at the cell's left), hover glows green, press glows blue, the light mark white.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "engine/runtime/interface_sound.h"
#include "engine/sound/sound_channel.h"
#include "message_test_util.h"
#include "story_effects_support.h"
#include "support/script_text.h"

namespace {

using namespace storyfx;

enum : uint8_t { kSkip = 1, kAuto = 2, kQuickSave = 3, kQuickLoad = 4, kMenu = 5, kHide = 6 };

Picture* IconSheet() {
  auto* p = new Picture();
  p->CreateKeyed(333, 192);
  p->image->Fill(0x0000FF00u, nullptr);
  auto fill = [p](int x, int y, int w, int h, uint32_t argb) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) *p->image->PixelAddress(i, j) = argb;
  };
  for (int i = 13; i <= 18; ++i)
    fill(IconRects[i].left, IconRects[i].top, IconRects[i].right, IconRects[i].bottom, 0xFFFF0000u);
  for (int i = 25; i <= 29; ++i) {
    const Rect c = IconRects[i];
    fill(c.left, c.top, 10, c.bottom, 0xFFC80000u);
    fill(c.left + c.right, c.top, 10, c.bottom, 0xFF00FE00u);
    fill(c.left + 2 * c.right, c.top, 10, c.bottom, 0xFF0000FFu);
  }
  fill(269, 155, 32, 32, 0xFF00FE00u);
  fill(301, 155, 32, 32, 0xFF0000FFu);
  fill(237, 126, 31, 29, 0xFFFFFFFFu);
  return p;
}

class SystemIcons : public StoryEffects {
 protected:
  void SetUp() override {
    StoryEffects::SetUp();
    Replace(EnginePictures.systemIcons, IconSheet());
    Replace(EnginePictures.windowSkin, new Picture());
    EnginePictures.windowSkin->CreateKeyed(783, 171);
    theApp->mode = AppMode::Message;
    engine->modeStep = 3;
    engine->windowStyle = 0;
    engine->replayMode = 0;
    engine->skipOn = engine->autoOn = 0;
  }
  // The place of an icon's symbol and label in the current style.
  Rect SymbolAt(int icon) { return IconRects[(engine->windowStyle == 0 ? 19 : 1) + icon - 1]; }
  Rect LabelAt(int icon) { return IconRects[(engine->windowStyle == 0 ? 31 : 7) + icon - 1]; }
  uint32_t SymbolPixel(int icon) {
    const Rect r = SymbolAt(icon);
    const Rect c = IconRects[12 + icon];
    return Pixel(Screen(), r.left + c.right / 2, r.top + c.bottom / 2);
  }
  uint32_t LabelPixel(int icon) { return Pixel(Screen(), LabelAt(icon).left + 5, LabelAt(icon).top + 5); }
  void Press(uint8_t icon) {
    theMouseState->left = 1;
    engine->OnSystemIcon(icon, 0);
  }
  // One frame of the icons at `at` ms after `start` on a black screen.
  void DrawAt(uint32_t start, uint32_t at, uint8_t hovered = 0) {
    h.host().clock.Set(start + at);
    Screen()->FillRect(0, 0, 800, 600, 0);
    engine->DrawSystemIcons(hovered, 0);
    if (engine->iconBusy != 0) engine->AnimateSystemIcons(hovered);
  }
  void EndAnyPress() {
    engine->iconBusy = engine->hoveredIcon = engine->iconPhase = 0;
    theMouseState->left = theMouseState->right = 0;
  }
};

int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }

TEST_F(SystemIcons, HitTestInBothStylesAndQuickLoadOnlyWithSlot00) {
  struct Case {
    uint8_t style;
    int x, y;
    uint8_t icon;
  };
  const Case cases[] = {
      {0, 535, 450, kSkip},      {0, 500, 443, kSkip},      {0, 542, 450, kAuto}, {0, 541, 471, kSkip},
      {0, 541, 472, 0},          {0, 600, 460, kQuickSave}, {0, 650, 460, 0},     {0, 710, 450, kMenu},
      {0, 760, 445, kHide},      {0, 784, 445, 0},          {1, 470, 520, kSkip}, {1, 520, 520, kAuto},
      {1, 570, 530, kQuickSave}, {1, 630, 530, 0},          {1, 735, 520, kMenu}, {1, 745, 520, kHide},
      {1, 745, 549, 0},          {0, 400, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " at " << c.x << ", " << c.y);
    engine->windowStyle = c.style;
    theMouseState->x = c.x, theMouseState->y = c.y;
    EXPECT_EQ(engine->HitTestSystemIcons(), c.icon);
  }
  // Slot 00 makes QuickLoad count and is read into the buffer; a short file too, the rest zero.
  QuickLoadBuffer[500] = 0x5A;
  h.WriteGameFile("save/savefile00.sav", std::vector<uint8_t>(100, 0xAB));
  for (uint8_t style : {0, 1}) {
    engine->windowStyle = style;
    theMouseState->x = style == 0 ? 650 : 630, theMouseState->y = style == 0 ? 460 : 530;
    EXPECT_EQ(engine->HitTestSystemIcons(), kQuickLoad);
    EXPECT_EQ(QuickLoadBuffer[99], 0xAB);
    EXPECT_EQ(QuickLoadBuffer[100], 0);
    EXPECT_EQ(QuickLoadBuffer[500], 0);
  }
  std::vector<uint8_t> whole(kQuickLoadBufferSize + 10, 0x11);
  h.WriteGameFile("save/savefile00.sav", whole);
  EXPECT_EQ(engine->HitTestSystemIcons(), kQuickLoad);
  EXPECT_EQ(QuickLoadBuffer[kQuickLoadBufferSize - 1], 0x11);
}

// The pointer resting on QuickLoad tests every frame; the buffer must still follow slot 00 as quick saves replace it,
// a damaged (short) file cuts it, and a removed one takes the icon away.
TEST_F(SystemIcons, QuickLoadBufferFollowsSlot00AcrossWrites) {
  plat::Files* files = plat::host().files;
  ASSERT_NE(files, nullptr);
  const std::string path = files->CurrentDirectory() + "\\save\\savefile00.sav";
  std::filesystem::create_directories(h.GameDir() / "save");
  enum class Write { Atomic, InPlace, Remove };
  struct Step {
    Write how;
    size_t size;
    uint8_t fill;
    uint8_t icon;
  };
  const Step steps[] = {
      {Write::Atomic, kQuickLoadBufferSize, 0x11, kQuickLoad},
      {Write::Atomic, kQuickLoadBufferSize, 0x22, kQuickLoad},
      {Write::InPlace, kQuickLoadBufferSize, 0x33, kQuickLoad},
      {Write::Atomic, 100, 0x44, kQuickLoad},
      {Write::Remove, 0, 0, 0},
      {Write::Atomic, kQuickLoadBufferSize, 0x22, kQuickLoad},
  };
  theMouseState->x = 650, theMouseState->y = 460;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i);
    const std::vector<uint8_t> bytes(s.size, s.fill);
    if (s.how == Write::Atomic) {
      ASSERT_TRUE(files->WriteWholeAtomic(path, bytes));
    }
    if (s.how == Write::InPlace) h.WriteGameFile("save/savefile00.sav", bytes);
    if (s.how == Write::Remove) std::filesystem::remove(h.GameDir() / "save" / "savefile00.sav");
    for (int pass = 0; pass < 3; ++pass) {
      EXPECT_EQ(engine->HitTestSystemIcons(), s.icon);
      EXPECT_EQ(QuickLoadBuffer[0], s.fill);
      EXPECT_EQ(QuickLoadBuffer[s.size > 0 ? s.size - 1 : 0], s.fill);
      EXPECT_EQ(QuickLoadBuffer[kQuickLoadBufferSize - 1], s.size == kQuickLoadBufferSize ? s.fill : 0);
    }
  }
}

// With the pointer away from the icons the pool reads a changed slot 00 ahead; the hit test on QuickLoad then leaves
// the buffer and its answer exactly as its own read would, also when the file changed or went after the read ahead.
TEST_F(SystemIcons, Slot00ReadAheadGivesWhatTheHitTestReads) {
  plat::Files* files = plat::host().files;
  ASSERT_NE(files, nullptr);
  const std::string path = files->CurrentDirectory() + "\\save\\savefile00.sav";
  std::filesystem::create_directories(h.GameDir() / "save");
  enum class Then { Keep, Replace, Rewrite, Remove };
  struct Case {
    size_t size;  // 0: no slot 00 before the look
    uint8_t fill;
    Then then;
  };
  const Case cases[] = {
      {kQuickLoadBufferSize, 0x31, Then::Keep},
      {100, 0x32, Then::Keep},
      {kQuickLoadBufferSize + 7, 0x33, Then::Keep},
      {kQuickLoadBufferSize, 0x34, Then::Replace},
      {kQuickLoadBufferSize, 0x35, Then::Rewrite},
      {kQuickLoadBufferSize, 0x36, Then::Remove},
      {0, 0, Then::Replace},
      {0, 0, Then::Keep},
  };
  // What the hit test's own read leaves: the file's first bytes, zeros after a short one.
  auto expected = [](size_t size, uint8_t fill) {
    std::vector<uint8_t> b(kQuickLoadBufferSize, 0);
    std::fill_n(b.begin(), std::min(size, kQuickLoadBufferSize), fill);
    return b;
  };
  auto buffer = [] { return std::vector<uint8_t>(QuickLoadBuffer, QuickLoadBuffer + kQuickLoadBufferSize); };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    std::filesystem::remove(h.GameDir() / "save" / "savefile00.sav");
    if (c.size != 0) {
      ASSERT_TRUE(files->WriteWholeAtomic(path, std::vector<uint8_t>(c.size, c.fill)));
    }
    std::memset(QuickLoadBuffer, 0xEE, kQuickLoadBufferSize);
    theMouseState->x = 400, theMouseState->y = 300;
    h.host().clock.Advance(1000);
    EXPECT_EQ(engine->HitTestSystemIcons(), 0);
    AwaitQuickLoadRead();
    if (c.size != 0) {
      EXPECT_TRUE(buffer() == expected(c.size, c.fill)) << "not read ahead";
    }
    size_t size = c.size;
    uint8_t fill = c.fill;
    if (c.then == Then::Replace) {
      size = 100, fill = 0x41;
      ASSERT_TRUE(files->WriteWholeAtomic(path, std::vector<uint8_t>(size, fill)));
    } else if (c.then == Then::Rewrite) {
      fill = 0x42;
      h.WriteGameFile("save/savefile00.sav", std::vector<uint8_t>(size, fill));
    } else if (c.then == Then::Remove) {
      size = 0;
      std::filesystem::remove(h.GameDir() / "save" / "savefile00.sav");
    }
    theMouseState->x = 650, theMouseState->y = 460;
    EXPECT_EQ(engine->HitTestSystemIcons(), size != 0 ? kQuickLoad : 0);
    EXPECT_TRUE(buffer() == expected(size, fill)) << "size " << size << " fill " << int(fill);
  }
}

// Skip pressed in the horizontal style: phase 1 lights the label, phase 2 turns the symbol on, then skip is on.
TEST_F(SystemIcons, PhaseLevelsAtChosenTimes) {
  h.host().clock.Set(1000);
  const uint32_t start = Now();
  Press(kSkip);
  EXPECT_EQ(engine->iconBusy, 1);
  EXPECT_EQ(theMouseState->left, 0);
  DrawAt(start, 0);
  EXPECT_EQ(engine->iconPhase, 1);
  EXPECT_EQ(LabelPixel(kSkip), 0u) << "phase 0 draws nothing for the pressed icon";
  EXPECT_EQ(R(LabelPixel(kAuto)), 200) << "the others: labels plainly";
  EXPECT_NEAR(R(SymbolPixel(kAuto)), 64, 2) << "and symbols at level 64";
  struct Row {
    uint32_t at;
    int symbol, label, glow;  // red of the symbol, red of the label, blue of the press glows
    uint8_t phase;            // after the frame
  };
  const Row rows[] = {
      {150, 64, 199, 188, 1},   // label at 254, glows at 127 and 63
      {299, 64, 199, 255, 1},   // 254 and 127, added past 255
      {300, 64, 199, 255, 2},   // the end frame: glows at 255 and 128
      {450, 159, 125, 127, 2},  // phase 2 at 150 ms: symbol 64 + 95, label 255 - 95, glow 255 - 127
      {600, 254, 50, 0, 3},     // its end: symbol 254, label 64
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.at);
    DrawAt(start, r.at);
    EXPECT_NEAR(R(SymbolPixel(kSkip)), r.symbol, 2);
    EXPECT_NEAR(R(LabelPixel(kSkip)), r.label, 2);
    EXPECT_NEAR(B(LabelPixel(kSkip)), r.glow, 3);
    EXPECT_EQ(engine->iconPhase, r.phase);
  }
  EXPECT_EQ(engine->skipOn, 1);
  EXPECT_EQ(engine->autoOn, 0);
  // A frame after a stall still ends a phase rather than wrapping its level.
  EndAnyPress();
  Press(kAuto);
  DrawAt(start, 1000);
  DrawAt(start, 1000 + 0x7FFFFFF0u);
  EXPECT_EQ(engine->iconPhase, 2);
  EXPECT_EQ(engine->autoOn, 0);
}

TEST_F(SystemIcons, EveryCancel) {
  struct Case {
    uint8_t icon, phase;
    bool right;
    bool cancelled;
  };
  const Case cases[] = {{kSkip, 1, true, true},       {kSkip, 2, true, true},   {kSkip, 3, true, true},
                        {kSkip, 1, false, false},     {kSkip, 2, false, false}, {kSkip, 3, false, true},
                        {kAuto, 3, true, true},       {kAuto, 3, false, true},  {kMenu, 1, true, true},
                        {kQuickSave, 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "icon " << int(c.icon) << " phase " << int(c.phase)
                                    << (c.right ? " right" : " left"));
    engine->skipOn = engine->autoOn = 1;
    engine->iconBusy = 1, engine->hoveredIcon = c.icon, engine->iconPhase = c.phase;
    engine->hoveredButton = 3;
    theMouseState->left = !c.right, theMouseState->right = c.right;
    engine->OnSystemIcon(0, 0);
    EXPECT_EQ(engine->iconBusy, c.cancelled ? 0 : 1);
    if (c.cancelled) {
      EXPECT_EQ(engine->hoveredIcon, 0);
      EXPECT_EQ(engine->iconPhase, 0);
      EXPECT_EQ(engine->hoveredButton, 0);
      EXPECT_EQ(theMouseState->left + theMouseState->right, 0);
    }
    EXPECT_EQ(engine->skipOn, c.cancelled && c.icon == kSkip ? 0 : 1);
    EXPECT_EQ(engine->autoOn, c.cancelled && c.icon == kAuto ? 0 : 1);
    EndAnyPress();
  }
}

// QuickSave, QuickLoad and Menu act after 300 ms: their mode, the screen they return to, and a snapshot of the
// screen with the window's area from the stage; the page's voice and story effect go, empty slots or not.
TEST_F(SystemIcons, EachActionsModeSnapshotAndReturnMode) {
  struct Case {
    uint8_t icon;
    AppMode mode;
    bool channels;
  };
  for (const Case c : {Case{kQuickSave, AppMode::QuickSave, true}, Case{kQuickLoad, AppMode::QuickLoad, false},
                       Case{kMenu, AppMode::SystemMenu, true}}) {
    SCOPED_TRACE(int(c.icon));
    theApp->mode = AppMode::Message;
    engine->quickState = 9;
    engine->speakerName = "x";
    engine->hoveredButton = c.icon;
    FillNamed(Screen(), kScreenId);
    if (c.channels) {
      effectChannels[0] = new SeChannel();
      voiceChannel = new VoiceChannel();
    }
    h.host().clock.Set(5000);
    Press(c.icon);
    engine->AnimateSystemIcons(0);
    h.host().clock.Set(5299);
    engine->AnimateSystemIcons(0);
    EXPECT_EQ(theApp->mode, AppMode::Message);
    h.host().clock.Set(5300);
    engine->AnimateSystemIcons(0);
    EXPECT_EQ(theApp->mode, c.mode);
    EXPECT_EQ(theApp->returnMode, AppMode::Message);
    EXPECT_EQ(engine->quickState, c.icon == kQuickSave ? 0 : 9);
    EXPECT_EQ(engine->iconBusy, 0);
    EXPECT_EQ(engine->hoveredButton, 0);
    EXPECT_TRUE(engine->speakerName.empty());
    EXPECT_EQ(effectChannels[0], nullptr);
    EXPECT_EQ(voiceChannel, nullptr);
    ASSERT_NE(ScreenSnapshot, nullptr);
    EXPECT_EQ(At(ScreenSnapshot, 8, 429), (Decoded{kScreenId, 8, 429}));
    EXPECT_EQ(At(ScreenSnapshot, 9, 429), (Decoded{kStageId, 9, 429}));
    EXPECT_EQ(At(ScreenSnapshot, 791, 599), (Decoded{kStageId, 791, 599}));
    EXPECT_EQ(At(ScreenSnapshot, 400, 428), (Decoded{kScreenId, 400, 428}));
  }
}

TEST_F(SystemIcons, HideWindowInBothStyles) {
  Replace(PictureTable[PictureSlot::BackgroundWithCharacters], NamedPicture(kBackUpId));
  // Horizontal: lit fully in the frame of the click, gone from the next; no sound outside a replay.
  effectChannels[2] = nullptr;
  Press(kHide);
  EXPECT_EQ(effectChannels[2], nullptr);
  DrawAt(Now(), 0);
  EXPECT_GT(R(LabelPixel(kHide)), 250);
  EXPECT_EQ(B(LabelPixel(kHide)), 255);
  EXPECT_EQ(engine->windowHidden, 1);
  EXPECT_EQ(engine->windowShown, 0);
  EXPECT_EQ(engine->iconBusy, 0);
  // Full-screen: at once, in the message mode only; the screen shows the scene without the text.
  engine->windowHidden = 0, engine->windowShown = 1, engine->windowStyle = 1;
  theApp->mode = AppMode::LayerWait;
  FillNamed(Screen(), kScreenId);
  Press(kHide);
  EXPECT_EQ(engine->windowHidden, 0) << "the layer wait's step 3 is not a finished page";
  EXPECT_TRUE(IsNamed(Screen(), kScreenId));
  theApp->mode = AppMode::Message;
  Press(kHide);
  EXPECT_EQ(engine->windowHidden, 1);
  EXPECT_EQ(engine->windowShown, 0);
  EXPECT_EQ(engine->iconBusy, 0);
  EXPECT_TRUE(IsNamed(Screen(), kBackUpId));
  EXPECT_TRUE(IsNamed(ScreenSnapshot, kStageId));
  // While the page is typed the click is swallowed.
  engine->windowHidden = 0, engine->windowShown = 1, engine->modeStep = 2;
  for (uint8_t style : {0, 1}) {
    engine->windowStyle = style;
    Press(kHide);
    EXPECT_EQ(theMouseState->left, 0);
    EXPECT_EQ(engine->iconBusy, 0);
    EXPECT_EQ(engine->windowHidden, 0);
  }
}

TEST_F(SystemIcons, ClickSoundAndReplay) {
  struct Case {
    uint8_t icon, replay;
    bool sound;
  };
  const Case cases[] = {{kSkip, 0, true},  {kQuickSave, 0, true},  {kHide, 0, false}, {kSkip, 1, true},
                        {kMenu, 1, false}, {kQuickLoad, 1, false}, {kHide, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "icon " << int(c.icon) << " replay " << int(c.replay));
    DeleteEffectSlot(2);
    engine->replayMode = c.replay;
    engine->windowStyle = 0;
    Press(c.icon);
    EXPECT_EQ(effectChannels[2] != nullptr, c.sound) << "sys_010.ogg on slot 2, missing or not";
    EndAnyPress();
  }
  // Replay, horizontal: the labels of the three leaving icons at level 128; full-screen: plainly.
  engine->replayMode = 1;
  for (uint8_t style : {0, 1}) {
    engine->windowStyle = style;
    DrawAt(Now(), 0);
    EXPECT_EQ(R(LabelPixel(kSkip)), 200);
    EXPECT_NEAR(R(LabelPixel(kMenu)), style == 0 ? 100 : 200, 2);
  }
  // Pointing at QuickSave in a replay shows no glow and ends a circling Skip mark, the mode staying on.
  engine->windowStyle = 0;
  engine->iconBusy = 1, engine->hoveredIcon = kSkip, engine->iconPhase = 3, engine->skipOn = 1;
  DrawAt(Now(), 0, kQuickSave);
  EXPECT_EQ(G(LabelPixel(kQuickSave)), 0);
  EXPECT_EQ(engine->iconBusy, 0);
  EXPECT_EQ(engine->skipOn, 1);
  // Outside a replay the hovered label glows; HideWindow only on a finished page.
  engine->replayMode = 0;
  DrawAt(Now(), 0, kQuickSave);
  EXPECT_GT(G(LabelPixel(kQuickSave)), 250);
  engine->modeStep = 2;
  DrawAt(Now(), 0, kHide);
  EXPECT_EQ(G(LabelPixel(kHide)), 0);
}

// Phase 3: the mark steps every 25 ms along its path; the Auto path has 34 points, so 5 of the 39 steps show none.
TEST_F(SystemIcons, LightMarkStepsAndTheAutoGap) {
  for (uint8_t icon : {kSkip, kAuto}) {
    SCOPED_TRACE(int(icon));
    engine->iconBusy = 1, engine->hoveredIcon = icon, engine->iconPhase = 3, engine->iconFrame = 0;
    h.host().clock.Set(20000);
    engine->iconStartTime = Now();
    int hidden = 0;
    for (int step = 1; step <= 39; ++step) {
      DrawAt(20000, uint32_t(25 * step));
      const int k = engine->iconFrame;
      EXPECT_EQ(k, step % 39);
      int green = 0;
      for (int y = 420; y < 490; ++y)
        for (int x = 470; x < 600; ++x) green += G(Pixel(Screen(), x, y));
      const bool shown = engine->iconPathAlpha[k] > 0 && (icon == kSkip || k < 34);
      EXPECT_EQ(green > 0, shown) << "step " << k;
      if (engine->iconPathAlpha[k] > 0 && !shown) ++hidden;
      engine->iconStartTime = 20000 + 25 * step;  // the next step is due 25 ms later
    }
    EXPECT_EQ(hidden, icon == kAuto ? 3 : 0) << "steps 34-36 still have a level; 37 and 38 have none anyway";
    EndAnyPress();
  }
}

// While Skip is on, a left click switches it off, unless the text window used the click first in the same frame.
class SkipClick : public ::testing::Test, public msgtest::BoxGlyphProgram {};

TEST_F(SkipClick, ALeftClickTheTextWindowUsedFirstLeavesSkipOn) {
  ASSERT_TRUE(started);
  struct Case {
    const char* name;
    bool read;
    bool skipStaysOn;
  };
  for (const Case c : {Case{"read page", true, true}, Case{"unread page", false, false}}) {
    SCOPED_TRACE(c.name);
    theSettings.textSpeed = 50;
    theSettings.skipMode = 0;
    theSettings.messageRead[40] = c.read;
    h.WriteGameFile("script/t.s", testsupport::StoredScript("SetMessageId id=40\nMessage text=\"abc\"\nEndScript\n"));
    ASSERT_NE(engine->LoadScript("t.s"), nullptr);
    theApp->mode = AppMode::Script;
    engine->modeStep = 0;
    for (int i = 0; i < 20 && !(theApp->mode == AppMode::Message && engine->modeStep == 2); ++i) h.Frame(16);
    ASSERT_EQ(engine->modeStep, 2);
    engine->skipOn = 1, engine->iconBusy = 1, engine->hoveredIcon = kSkip, engine->iconPhase = 3;
    h.ButtonDown(400, 300);
    h.Frame(16);
    h.ButtonUp(400, 300);
    EXPECT_EQ(engine->skipOn, c.skipStaysOn ? 1 : 0);
    EXPECT_EQ(engine->iconBusy, c.skipStaysOn ? 1 : 0);
    h.Frame(16);
    engine->skipOn = engine->iconBusy = engine->hoveredIcon = engine->iconPhase = 0;
  }
}

}  // namespace
