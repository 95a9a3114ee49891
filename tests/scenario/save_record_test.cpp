// Saved games on the real program: the record's bytes at their offsets, a story saved on a page and during choices and
// loaded into a fresh program, the edge cases and damaged slot files, and a write that fails.
#include "scenario/save_record.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/resource/staged_write.h"
#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "harness/program_harness.h"
#include "platform/cp932.h"
#include "platform/posix/posix_files.h"
#include "scenario/save_load.h"
#include "scenario/script_engine.h"
#include "support/bmp_bytes.h"
#include "support/fake_glyph_source.h"
#include "support/own_temps.h"
#include "support/script_text.h"
#include "support/temp_tree.h"
#include "support/writer_processes.h"

namespace {

namespace fs = std::filesystem;

// Colours of the background picture, of the half-transparent character bodies and of the day band;
// the checks compare masked pixels against these.
constexpr uint32_t kBackground = 0x304050, kBody = 0xA06020, kBand = 0x10E0E0;

// Script text, comments and glyph keys are in CP932; a conversion that fails gives an empty
// string, not an error.
std::string Sjis(const std::string& utf8) { return plat::Utf8ToCp932(utf8).value_or(std::string()); }

constexpr auto& Bmp32 = bmptest::MakeBmp32;

// A picture's colours (alpha left out), row by row; empty for a missing picture.
std::vector<uint32_t> Colours(Picture* p) {
  // Row by row, so the pixel (x, y) of an 800-wide picture sits at y * 800 + x, the index the
  // checks below use.
  std::vector<uint32_t> out;
  if (p == nullptr) return out;
  for (int y = 0; y < p->Height(); ++y) {
    for (int x = 0; x < p->Width(); ++x) out.push_back(*p->image->PixelAddress(x, y) & 0xFFFFFF);
  }
  return out;
}

// Returns 0xFFFFFFFF for a missing picture or a point past its right or bottom edge; no masked
// colour can equal it, so such a check fails instead of matching.
uint32_t At(Picture* p, int x, int y) {
  return p != nullptr && x < p->Width() && y < p->Height() ? *p->image->PixelAddress(x, y) & 0xFFFFFF : 0xFFFFFFFF;
}

// A game folder with the pictures a story needs, and the real program started on it as often as a test wants.
class SaveGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each picture is written into the temporary game folder before any program starts, so every
    // Start sees the same files.
    game_.Write("bmp/bg.bmp", bmptest::MakeBmp24(800, 600, [](int, int) { return kBackground; }));
    // Half-transparent bodies: a body drawn twice shows another colour than one drawn once.
    game_.Write("chara/kad100a.bmp", Bmp32(300, 600, [](int, int) { return 0x80000000u | kBody; }));
    // Face sheet: 590 pixels wide in five 118-pixel columns, each with its own green step (0, 40,
    // ..., 160), and blue equal to the row, so each cell and row can be told apart.
    game_.Write("chara/kad100af.bmp",
                Bmp32(590, 196, [](int x, int y) { return 0xFF000000u | (x / 118 * 40) << 8 | y; }));
    // The second sprite's face sheet below is plain opaque blue, which lets the character check
    // prove that no part of it is drawn.
    game_.Write("chara/zzz100a.bmp", Bmp32(200, 600, [](int, int) { return 0x80000000u | kBody; }));
    game_.Write("chara/zzz100af.bmp", Bmp32(590, 196, [](int, int) { return 0xFF0000FFu; }));
    game_.Write("system/window.bmp", Bmp32(783, 171, [](int, int) { return 0xC0101010u; }));
    // The band is opaque kBand, so its pixel reads back unchanged when no label covers it.
    game_.Write("system/obi.bmp", Bmp32(800, 64, [](int, int) { return 0xFF000000u | kBand; }));
    // The label is opaque red; the day-5 case finds it at (10, 20) over the band.
    game_.Write("system/day.bmp", Bmp32(450, 300, [](int, int) { return 0xFFFF0000u; }));
    game_.Write("system/day2.bmp", Bmp32(65, 348, [](int, int) { return 0xFF00FF00u; }));
    // Saves land in this folder. It outlives every program a test starts, so a fresh program can
    // load what the previous one saved.
    game_.MakeDir("save");
  }

  void Start() {
    // The old program is destroyed before the new one is built, so two harnesses never exist at
    // once on the same folder.
    h_.reset();
    h_ = std::make_unique<harness::ProgramHarness>(game_.Root());
    // The harness's glyph source is the fake one; the cast depends on that.
    auto* fake = static_cast<mvtest::FakeGlyphSource*>(h_->host().glyphs.get());
    fake->ascent = 22;
    fake->undefinedAdvance = 26;
    // Solid boxes, one grey per character, so that the text of the window can be compared pixel for pixel.
    int grey = 40;
    // Ten characters get solid 22 by 20 boxes in greys 40, 52, ..., 148, so two different texts
    // give different pixels in the window.
    for (const char* ch : {"カ", "ド", "最", "後", "の", "頁", "で", "す", "。", "行"}) {
      const std::string s = Sjis(ch);
      plat::GlyphMetrics m;
      m.blackBoxX = 22;
      m.blackBoxY = 20;
      m.originX = 1;
      m.originY = 22;
      m.cellIncX = 26;
      // The key is the character's two CP932 bytes, the lead byte high: for example a lead byte
      // 0x82 gives a key of 0x82xx.
      fake->DefineBoth(uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1])), m, std::vector<uint8_t>(22 * 20, uint8_t(grey)));
      grey += 12;
    }
    h_->host().dialogs.quiet = true;
    // A failed ASSERT here ends only Start, not the calling test; the later asserts on program
    // state catch it there.
    ASSERT_EQ(h_->Start(), StartResult::Running);
    theSettings.textSpeed = 100;
  }

  // The story is stored as script/t.s, the name the tests pass to LoadScript and that the record
  // keeps as its script name.
  void WriteScript(const std::string& text) { game_.Write("script/t.s", testsupport::StoredScript(text)); }

  // Frames until `done` holds; the page-at-once order runs while `fast` holds.
  bool RunUntil(
      const std::function<bool()>& done, const std::function<bool()>& fast = [] { return false; },
      int maxFrames = 6000) {
    // done is checked before each frame, so a condition that already holds costs no frame.
    // pageAtOnce is set anew on every pass. 6000 frames of 16 ms are about 96 s of program time.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      theScriptEngine->pageAtOnce = fast() ? 1 : 0;
      h_->Frame(16);
    }
    // One last check after the final frame, so a condition met by that frame still counts.
    return done();
  }

  // What the choice menu's right click does before the system menu opens.
  static void OpenMenuOverChoices() {
    // The old snapshot is freed first. The new one is an 800 by 600 copy of the Screen slot, and a
    // save made now takes it as its screenshot.
    delete ScreenSnapshot;
    ScreenSnapshot = new Picture();
    ScreenSnapshot->CreateKeyed(800, 600);
    ScreenSnapshot->BlitKeyed(PictureTable[PictureSlot::Screen], 0, 0, nullptr, nullptr, nullptr);
    // The current mode is kept as the return mode before the switch to the system menu. The record
    // stores that return mode, which is how a Choice save is recognised on load.
    theApp->returnMode = theApp->mode;
    theApp->mode = AppMode::SystemMenu;
  }

  std::vector<uint8_t> Slot(int slot) const {
    char name[32];
    // Slot 1 reads save/savefile01.sav: two digits, zero-padded.
    std::snprintf(name, sizeof name, "save/savefile%02d.sav", slot);
    const std::string bytes = game_.Read(name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  static void ExpectEqualOutsideScreenshot(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Both sizes are checked first, so the loop below can never index past either record.
    ASSERT_EQ(a.size(), kSaveRecordSize);
    ASSERT_EQ(b.size(), kSaveRecordSize);
    // The screenshot bytes are skipped, so two saves of the same state compare equal even if their
    // screenshots differ.
    for (size_t i = SaveRecord::kScreenshotBytes; i < kSaveRecordSize; ++i) {
      ASSERT_EQ(a[i], b[i]) << "first difference at byte " << i;
    }
  }

  testsupport::TempTree game_;
  std::unique_ptr<harness::ProgramHarness> h_;
};

// The story of the round trip: a background, three characters (one without a face row), a tint, music, the ambient
// loop, 249 rows and then a page with a speaker, so that the backlog holds 250 rows.
constexpr const char* kPageStory = R"(
LoadBackground picture=1 name="bg.bmp"
LoadCharacter slot=2 name="kad100a.bmp"
LoadCharacter slot=3 name="zzz100a.bmp"
LoadCharacter slot=4 name="kad100a.bmp"
ShowCharacter slot=2 face=1 x=150 y=0
ShowCharacter slot=3 face=0 x=400 y=0
ShowCharacter slot=4 face=2 x=650 y=0
TintStage alpha=64 red=255 green=160 blue=64
ReleaseOverlays
PlayBgm loop=1 name="ama01"
PlaySe channel=1 loop=1 name="amb_rain"
SetVar var=1 value=0
rows:
SetMessageId id=1
Message text="行"
AddVar var=1 value=1
JumpIfLess var=1 value=249 target=rows
Message text="♯カド"
SetMessageId id=2
Message text="最後の頁です。"
SetVar var=9 value=77
EndScript
)";

TEST_F(SaveGameTest, APageSavedAndLoadedInAFreshProgramComesBackAndGoesOn) {
  WriteScript(kPageStory);
  Start();
  ASSERT_NE(theScriptEngine->LoadScript("t.s"), nullptr);
  theApp->mode = AppMode::Script;
  // The 249 rows run page-at-once while variable 1 is below 249. The final page runs normally
  // until the message mode reaches step 3 with the counter at 249.
  ASSERT_TRUE(RunUntil(
      [] {
        return theApp->mode == AppMode::Message && theScriptEngine->modeStep == 3 &&
               theScriptEngine->variables[1] == 249;
      },
      [] { return theScriptEngine->variables[1] < 249; }));
  // 249 rows of the loop plus the page with the speaker: 250.
  ASSERT_EQ(theApp->backlogCount, 250);
  const std::vector<uint32_t> compositeBefore = Colours(EnginePictures.windowComposite);
  std::vector<std::string> rowsBefore;
  // All 256 rows are kept at their full 256 bytes, including those past the count, so the load
  // must give back the whole table and not just the used rows.
  for (int row = 0; row < 256; ++row) rowsBefore.emplace_back(theApp->backlogText[row], 256);

  // The probe for the frame's composition: a mark inside the window area survives only when nothing composes.
  Picture* screen = PictureTable[PictureSlot::Screen];
  *screen->image->PixelAddress(100, 500) = 0x00ABCDEF;
  // The mark at (100, 500) has alpha 0 and a colour nothing else draws. If the frame redraws the
  // window area the mark is gone, and only then is the whole-screen comparison after the load
  // meaningful.
  h_->Frame(16);
  const bool composed = At(screen, 100, 500) != 0xABCDEF;
  const std::vector<uint32_t> screenBefore = Colours(screen);

  // The click with button 2 is what opens the system menu here, as the next check confirms; the
  // snapshot it leaves becomes the record's screenshot.
  h_->Click(400, 300, 2);
  h_->Frame(16);
  ASSERT_EQ(theApp->mode, AppMode::SystemMenu);
  const std::vector<uint32_t> snapshot = Colours(ScreenSnapshot);
  // The comment is saved as CP932 bytes.
  ASSERT_TRUE(SaveToSlot(1, Sjis("はじめ")));
  const std::vector<uint8_t> first = Slot(1);
  ASSERT_EQ(first.size(), kSaveRecordSize);

  Start();  // a fresh program on the same folder
  std::string why;
  // why is filled with the reason on failure and printed only when the assert fails.
  ASSERT_TRUE(LoadFromSlot(1, &why)) << why;
  EXPECT_EQ(theApp->mode, AppMode::Message);
  EXPECT_EQ(theScriptEngine->modeStep, 3);
  EXPECT_EQ(theScriptEngine->windowShown, 1);
  // The stage is the screenshot, the window shows the same page (the text has no ruby), and the screen shows the
  // stage with the window as the load's fade ends.
  EXPECT_EQ(Colours(PictureTable[PictureSlot::Stage]), snapshot);
  EXPECT_EQ(Colours(EnginePictures.windowComposite), compositeBefore);
  // When the load's fade has ended, the screen equals the base frame, and the base frame carries
  // the screenshot (checked at (5, 5) by its index 5 * 800 + 5).
  EXPECT_EQ(Colours(PictureTable[PictureSlot::Screen]), Colours(PictureTable[PictureSlot::BaseFrame]));
  EXPECT_EQ(At(PictureTable[PictureSlot::BaseFrame], 5, 5), snapshot[5 * 800 + 5]);
  // The script named the music "ama01"; the record keeps it with ".ogg" added, and the load
  // restarts it under that name.
  EXPECT_STREQ(theApp->bgmName, "ama01.ogg");
  EXPECT_EQ(theScriptEngine->currentBgmName, "ama01.ogg");
  EXPECT_NE(musicChannel, nullptr);
  EXPECT_STREQ(theApp->loopSoundName, "amb_rain.ogg");
  EXPECT_NE(effectChannels[1], nullptr);
  EXPECT_EQ(theApp->backlogCount, 250);
  // Row by row over all 256 rows, so the first differing row is named.
  for (int row = 0; row < 256; ++row) ASSERT_EQ(std::string(theApp->backlogText[row], 256), rowsBefore[row]) << row;
  EXPECT_EQ(theScriptEngine->variables[1], 249);

  // The two frames let the page redraw. The click-wait mark's rectangle, x 718 to 791 and y 522 to
  // 597, is skipped because it changes from frame to frame.
  if (composed) {
    h_->Frames(2, 16);
    const std::vector<uint32_t> after = Colours(PictureTable[PictureSlot::Screen]);
    ASSERT_EQ(after.size(), screenBefore.size());
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        if (x >= 718 && x < 792 && y >= 522 && y < 598) continue;  // the click-wait mark
        ASSERT_EQ(after[size_t(y) * 800 + x], screenBefore[size_t(y) * 800 + x]) << x << "," << y;
      }
    }
  } else {
    std::printf("[ NOTE ] whole-screen comparison after the load waits for the frame's composition\n");
  }

  // Saved again at once: the same record outside the screenshot.
  h_->Click(400, 300, 2);
  h_->Frame(16);
  ASSERT_EQ(theApp->mode, AppMode::SystemMenu);
  ASSERT_TRUE(SaveToSlot(2, Sjis("はじめ")));
  // A second save made straight after the load matches the first outside the screenshot, so the
  // load restored every field the record holds.
  ExpectEqualOutsideScreenshot(first, Slot(2));

  // Back on the page, the next click goes on after the message.
  theApp->mode = theApp->returnMode;
  // The click ends the page. The script then sets variable 9 and ends, which reaches the title
  // within 50 frames.
  h_->Click(400, 300);
  ASSERT_TRUE(RunUntil([] { return theApp->mode == AppMode::Title; }, [] { return false; }, 50));
  EXPECT_EQ(theScriptEngine->variables[9], 77);
}

TEST_F(SaveGameTest, ASaveDuringChoicesBuildsTheChoicesAgain) {
  WriteScript(R"(
LoadBackground picture=1 name="bg.bmp"
LoadCharacter slot=2 name="kad100a.bmp"
ShowCharacter slot=2 face=0 x=400 y=0
TintStage alpha=64 red=0 green=0 blue=255
SetMessageId id=1
Message text="最後の頁です。"
ClearChoices
AddChoice text="甲" target=a
AddChoice text="乙" target=a
AddChoice text="丙" target=a
ShowChoices set=0
a:
EndScript
)");
  Start();
  ASSERT_NE(theScriptEngine->LoadScript("t.s"), nullptr);
  theApp->mode = AppMode::Script;
  // Everything runs page-at-once until the choices are shown.
  ASSERT_TRUE(RunUntil([] { return theApp->mode == AppMode::Choice; }, [] { return true; }));
  const std::vector<uint32_t> stage = Colours(PictureTable[PictureSlot::BaseFrame]);
  OpenMenuOverChoices();
  ASSERT_TRUE(SaveToSlot(3, ""));
  // Byte 1,920,004, just past the screenshot, is the saved mode. OpenMenuOverChoices made it
  // Choice.
  EXPECT_EQ(Slot(3)[1'920'004], uint8_t(AppMode::Choice));

  Start();
  ASSERT_TRUE(LoadFromSlot(3));
  // A Choice save does not come back as a menu. It comes back in the script at step 0, and the
  // script builds the choices again from its own commands.
  EXPECT_EQ(theApp->mode, AppMode::Script);
  EXPECT_EQ(theScriptEngine->modeStep, 0);
  // The stage comes back from its pictures and commands (tint included), the last message's window over it.
  Picture* base = PictureTable[PictureSlot::BaseFrame];
  // Three sample points of the base frame must match the stage before the save, with the tint over
  // the background and character.
  for (auto [x, y] : {std::pair{5, 5}, {400, 100}, {790, 420}}) EXPECT_EQ(At(base, x, y), stage[y * 800 + x]) << x;
  // Within 20 frames the script reaches the choices again without page-at-once.
  ASSERT_TRUE(RunUntil([] { return theApp->mode == AppMode::Choice; }, [] { return false; }, 20));
  EXPECT_EQ(theScriptEngine->choiceCount, 3);
  EXPECT_EQ(theScriptEngine->choiceText[1], Sjis("乙"));
  OpenMenuOverChoices();
  ASSERT_TRUE(SaveToSlot(4, ""));
  // A save taken over the rebuilt choices is the same record as the first one outside the
  // screenshot.
  ExpectEqualOutsideScreenshot(Slot(3), Slot(4));
}

// Every field set to its own marker, written, and found at its offset; the backlog tables complemented.
TEST_F(SaveGameTest, EveryFieldLandsAtItsOffset) {
  WriteScript("Message text=\"行\"\nEndScript\n");
  Start();
  ScriptEngine& e = *theScriptEngine;
  App& app = *theApp;
  ASSERT_NE(e.LoadScript("t.s"), nullptr);
  // A resume position 5 bytes into the script is saved as the number 5 at offset 1,920,000.
  e.resumePosition = e.scriptBase + 5;
  // The return mode lands at 1,920,004 as the value 3.
  app.returnMode = AppMode::Message;
  for (int k = 0; k < 10; ++k) {
    // Names land 128 bytes apart from 1,920,005. Faces are one byte each from 1,921,669 (0x40 to
    // 0x49), followed by a zero byte. x positions are two bytes each from 1,921,680, so -1000
    // reads as 0xFC18 and -1009 as 0xFC0F. Shown flags follow from 1,921,700.
    std::snprintf(app.slotNames[k], 128, "slot%d", k);
    app.slotFace[k] = uint8_t(0x40 + k);
    app.slotX[k] = int16_t(-1000 - k);
    app.slotShown[k] = int16_t(0x0100 + k);
  }
  std::strcpy(app.bgmName, "bgm.ogg");
  std::strcpy(app.loopSoundName, "loop.ogg");
  e.backgroundColour = 0x11223344;
  e.tintColour = 0x55667788;
  e.blackOut = 0x01020304;
  std::strcpy(e.plainTextNoRuby, "plain");
  e.speakerName = "speaker";
  // Variable 0, which is -5, reads as 0xFFFFFFFB at 1,922,372. Variable 127, which is 126,995, is
  // at 1,922,372 + 127 * 4 = 1,922,880.
  for (int i = 0; i < 128; ++i) e.variables[i] = i * 1000 - 5;
  e.snowStyle = 0xA2;
  e.day = 0xA3;
  e.overlayEffect = 0xA4;
  // The count is far outside the backlog's range; the record still stores it as given.
  app.backlogCount = 0x0BADF00D;
  e.dayBandShown = 0xB0;
  e.scriptTag = 0xB1;
  e.screenEffect = 0xB2;
  e.windowStyle = 0xB3;
  // penX of -3 is stored in two bytes as 0xFFFD.
  e.penX = -3;
  e.penY = 0x1234;
  e.lineCount = 0xB4;
  // Each table is 256 rows of 256 bytes, and each row gets its own byte value so a row stored at a
  // wrong offset shows up.
  for (int row = 0; row < 256; ++row) {
    std::memset(app.backlogText[row], 0x10 + row % 7, 256);
    std::memset(app.backlogSpeaker[row], 0x20 + row % 5, 256);
    std::memset(app.backlogVoice[row], 0x30 + row % 3, 256);
  }
  e.snowArea = {-1, 2, 0x7FFF0000, 4};
  // Five 16-bit parts at 2,119,532; the two bytes after them read zero.
  const int16_t date[5] = {2026, 2, 6, 13, 45};
  std::memcpy(e.saveDate, date, sizeof date);
  delete ScreenSnapshot;
  ScreenSnapshot = new Picture();
  ScreenSnapshot->CreateKeyed(800, 600);
  for (int y = 0; y < 600; ++y) {
    // Index times a large odd multiplier, modulo 2^32, gives pixels that differ, so a misplaced
    // row or column would show. All four bytes, alpha included, are compared.
    for (int x = 0; x < 800; ++x) *ScreenSnapshot->image->PixelAddress(x, y) = uint32_t(y * 800 + x) * 2654435761u;
  }
  BuildSaveRecord();
  // The comment is set after the record is built and lands in its 256-byte field at 1,921,732.
  SetRecordComment(theSaveRecord, "comment");
  const std::vector<uint8_t> b = SaveRecordBytes(theSaveRecord);
  ASSERT_EQ(b.size(), kSaveRecordSize);

  // Reads width bytes little-endian, so le(1'920'000, 4) of the bytes 05 00 00 00 is 5.
  auto le = [&b](size_t at, int width) {
    int64_t v = 0;
    for (int i = 0; i < width; ++i) v |= int64_t(b[at + i]) << (8 * i);
    return v;
  };
  // Stops at the first zero or at size, so an unterminated field gives exactly size bytes.
  auto text = [&b](size_t at, size_t size) {
    return std::string(reinterpret_cast<const char*>(&b[at]), strnlen(reinterpret_cast<const char*>(&b[at]), size));
  };
  EXPECT_EQ(le(0, 4), int64_t(uint32_t(0) * 2654435761u));
  // The last pixel of the first row is 4 * 799 bytes in, and the last pixel of all, number
  // 479,999, is at 1,919,996: the screenshot fills the first 800 * 600 * 4 = 1,920,000 bytes.
  EXPECT_EQ(le(4 * 799, 4), int64_t(uint32_t(799 * 2654435761u)));
  EXPECT_EQ(le(1'919'996, 4), int64_t(uint32_t(479'999u * 2654435761u)));
  struct Number {
    size_t offset;
    int width;
    int64_t value;
  };
  const Number numbers[] = {
      {1'920'000, 4, 5},          {1'920'004, 1, 3},          {1'921'669, 1, 0x40},       {1'921'678, 1, 0x49},
      {1'921'679, 1, 0},          {1'921'680, 2, 0xFC18},     {1'921'698, 2, 0xFC0F},     {1'921'700, 2, 0x0100},
      {1'921'718, 2, 0x0109},     {1'921'720, 4, 0x11223344}, {1'921'724, 4, 0x55667788}, {1'921'728, 4, 0x01020304},
      {1'922'372, 4, 0xFFFFFFFB}, {1'922'880, 4, 126'995},    {1'922'884, 1, 0},          {1'922'885, 1, 0},
      {1'922'886, 1, 0xA2},       {1'922'887, 1, 0xA3},       {1'922'888, 1, 0xA4},       {1'922'889, 3, 0},
      {1'922'892, 4, 0x0BADF00D}, {1'922'896, 1, 0xB0},       {1'922'897, 1, 0xB1},       {1'922'898, 1, 0xB2},
      {1'922'899, 1, 0xB3},       {1'922'900, 2, 0xFFFD},     {1'922'902, 2, 0x1234},     {1'922'904, 1, 0xB4},
      {2'119'513, 3, 0},          {2'119'516, 4, 0xFFFFFFFF}, {2'119'520, 4, 2},          {2'119'524, 4, 0x7FFF0000},
      {2'119'528, 4, 4},          {2'119'532, 2, 2026},       {2'119'534, 2, 2},          {2'119'536, 2, 6},
      {2'119'538, 2, 13},         {2'119'540, 2, 45},         {2'119'542, 2, 0},
  };
  for (const Number& n : numbers) EXPECT_EQ(le(n.offset, n.width), n.value) << "offset " << n.offset;
  struct Text {
    size_t offset, size;
    std::string value;
  };
  const Text texts[] = {
      {1'920'005, 128, "slot0"}, {1'920'005 + 9 * 128, 128, "slot9"}, {1'921'285, 128, "bgm.ogg"},
      {1'921'413, 128, "t.s"},   {1'921'541, 128, "loop.ogg"},        {1'921'732, 256, "comment"},
      {1'921'988, 256, "plain"}, {1'922'244, 128, "speaker"},
  };
  for (const Text& t : texts) EXPECT_EQ(text(t.offset, t.size), t.value) << "offset " << t.offset;
  for (int row : {0, 1, 200, 255}) {
    for (int i : {0, 255}) {
      // The backlog tables are stored complemented: a text byte of 0x10 in row 0 is saved as 0xEF.
      // Speakers start 65,536 bytes after the texts, at 1,988,441, and voices 65,536 bytes after
      // the speakers.
      EXPECT_EQ(b[1'922'905 + row * 256 + i], uint8_t(~(0x10 + row % 7))) << row;
      EXPECT_EQ(b[1'988'441 + row * 256 + i], uint8_t(~(0x20 + row % 5))) << row;
      EXPECT_EQ(b[2'053'977 + row * 256 + i], uint8_t(~(0x30 + row % 3))) << row;
    }
  }

  // Written over a buffer holding other bytes: the same record, every byte of it set.
  std::vector<uint8_t> reused(kSaveRecordSize, 0xA5);
  SaveRecordBytes(theSaveRecord, std::span<uint8_t, kSaveRecordSize>(reused.data(), kSaveRecordSize));
  EXPECT_EQ(reused, b);

  // Read back field by field: the same record; a byte fewer is no record, a longer file is read as its first one.
  auto again = std::make_unique<SaveRecord>();
  ASSERT_TRUE(ReadSaveRecord(b, *again));
  EXPECT_EQ(SaveRecordBytes(*again), b);
  std::vector<uint8_t> longer = b;
  // A longer file is read from its first kSaveRecordSize bytes, and the tail is ignored.
  longer.resize(b.size() + 100, 0x77);
  ASSERT_TRUE(ReadSaveRecord(longer, *again));
  EXPECT_EQ(SaveRecordBytes(*again), b);
  // A refused read must leave the record untouched, and the marker day of 1 shows that it does.
  again->day = 1;
  EXPECT_FALSE(ReadSaveRecord(std::span(b).first(kSaveRecordSize - 1), *again));
  EXPECT_EQ(again->day, 1);
}

// The record's edge cases, each applied from a record built on a running story and then changed.
TEST_F(SaveGameTest, EdgeCasesOfApplying) {
  WriteScript("Message text=\"行\"\nEndScript\n");
  Start();
  ASSERT_NE(theScriptEngine->LoadScript("t.s"), nullptr);
  BuildSaveRecord();
  // Records take over two megabytes, so they are kept on the heap rather than on the stack.
  const auto base = std::make_unique<SaveRecord>(theSaveRecord);
  struct Case {
    const char* name;
    std::function<void(SaveRecord&)> change;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"plain-colour background, no file read",
       [](SaveRecord& r) {
         std::strcpy(r.slotNames[1], "\x01");
         r.backgroundColour = 0x123456;
         r.returnMode = 2;
       },
       [] {
         // A plain colour fills the base frame, the backup and the stage alike.
         EXPECT_EQ(At(PictureTable[PictureSlot::BaseFrame], 5, 5), 0x123456u);
         EXPECT_EQ(At(PictureTable[PictureSlot::BackUp], 5, 500), 0x123456u);
         EXPECT_EQ(At(PictureTable[PictureSlot::Stage], 700, 580), 0x123456u);
       }},
      {"music off keeps the track's name",
       [](SaveRecord& r) {
         std::strcpy(r.bgmName, "ama01.ogg");
         // The setting is changed inside change and put back at the end of check, so the later
         // cases run with music on.
         theSettings.bgmOff = 1;
       },
       [] {
         EXPECT_EQ(musicChannel, nullptr);
         EXPECT_STREQ(theApp->bgmName, "ama01.ogg");
         // Building the record again shows that the name survives into the next save even though
         // no channel plays.
         BuildSaveRecord();
         EXPECT_STREQ(theSaveRecord.bgmName, "ama01.ogg");
         theSettings.bgmOff = 0;
       }},
      {"day 30 with the band: the band without a label",
       [](SaveRecord& r) {
         std::strcpy(r.slotNames[1], "bg.bmp");
         r.dayBandShown = 1;
         r.day = 30;
         r.returnMode = 2;
       },
       [] {
         // At (10, 20) the band shows through where no label is drawn; at (10, 100), below the
         // band, the background shows.
         EXPECT_EQ(At(PictureTable[PictureSlot::BaseFrame], 10, 20), kBand);
         EXPECT_EQ(At(PictureTable[PictureSlot::BaseFrame], 10, 100), kBackground);
       }},
      {"day 5 with the band: the label over it",
       [](SaveRecord& r) {
         std::strcpy(r.slotNames[1], "bg.bmp");
         r.dayBandShown = 1;
         r.day = 5;
         r.returnMode = 2;
       },
       [] { EXPECT_EQ(At(PictureTable[PictureSlot::BaseFrame], 10, 20), 0xFF0000u); }},
      {"three characters, each drawn once; the unknown sprite without a face",
       [](SaveRecord& r) {
         std::strcpy(r.slotNames[1], "bg.bmp");
         for (int slot : {2, 3, 4}) {
           std::strcpy(r.slotNames[slot], slot == 3 ? "zzz100a.bmp" : "kad100a.bmp");
           r.slotShown[slot] = 1;
           // x positions 160, 410 and 660 for slots 2, 3 and 4.
           r.slotX[slot] = int16_t(slot * 250 - 340);
         }
         r.returnMode = 2;
       },
       [] {
         // The expected colour is one half-transparent body blended once over the background by
         // the same BlitAlpha. A body drawn twice would give another colour, and the ASSERT_NE
         // makes sure the blend is visible at all.
         Picture once;
         once.CreateKeyed(1, 1);
         once.FillRect(0, 0, 1, 1, kBackground);
         Picture body;
         body.CreateKeyed(1, 1);
         *body.image->PixelAddress(0, 0) = 0x80000000u | kBody;
         once.BlitAlpha(&body, 0, 0, nullptr, nullptr, nullptr);
         const uint32_t expected = At(&once, 0, 0);
         ASSERT_NE(expected, kBackground);
         for (int x : {20, 400, 600}) EXPECT_EQ(At(PictureTable[PictureSlot::BaseFrame], x, 420), expected);
         // The face sheet of the unknown sprite is blue; nothing of it shows.
         for (int y = 0; y < 400; y += 7) EXPECT_NE(At(PictureTable[PictureSlot::BaseFrame], 410, y), 0x0000FFu);
       }},
      {"250 backlog rows, complemented back",
       [](SaveRecord& r) {
         r.backlogCount = 250;
         // Only the first 255 bytes of each row are set. Applying complements them back, so row
         // 249 becomes 'a' + 249 % 26 = 'p' repeated.
         for (int row = 0; row < 256; ++row) std::memset(r.backlogText[row], uint8_t(~('a' + row % 26)), 255);
       },
       [] {
         EXPECT_EQ(theApp->backlogCount, 250);
         EXPECT_EQ(std::string(theApp->backlogText[249]), std::string(255, char('a' + 249 % 26)));
         EXPECT_EQ(std::string(theApp->backlogText[0]), std::string(255, 'a'));
       }},
      {"black-out rebuilt as the command draws it",
       [](SaveRecord& r) {
         std::strcpy(r.slotNames[1], "bg.bmp");
         r.blackOut = 1;
         r.returnMode = 2;
       },
       [] {
         // No black picture in this game: the black-out is the clean background.
         EXPECT_EQ(At(PictureTable[PictureSlot::BaseFrame], 5, 5), kBackground);
         EXPECT_EQ(theScriptEngine->blackOut, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own copy of the base record, so no change carries over into the
    // next case.
    auto record = std::make_unique<SaveRecord>(*base);
    c.change(*record);
    std::string why;
    // BeginLoad is checked and FinishLoad then completes the load; the check runs only after both.
    ASSERT_TRUE(BeginLoad(*record, &why)) << why;
    FinishLoad();
    c.check();
  }
}

// The damaged and unusual slot files: loaded or refused without reading past a field, and save-info on each.
TEST_F(SaveGameTest, DamagedSlotFilesAndSaveInfo) {
  WriteScript("SetVar var=3 value=1\nMessage text=\"行\"\nEndScript\n");
  Start();
  ASSERT_NE(theScriptEngine->LoadScript("t.s"), nullptr);
  // The tool prints this date as 2026-02-06 09:05 in the whole-file case.
  const int16_t date[5] = {2026, 2, 6, 9, 5};
  std::memcpy(theScriptEngine->saveDate, date, sizeof date);
  BuildSaveRecord();
  SetRecordComment(theSaveRecord, Sjis("はじめ"));
  const auto base = std::make_unique<SaveRecord>(theSaveRecord);

  struct Fixture {
    const char* name;
    std::function<void(SaveRecord&)> change;
    // -1 writes the full record, -2 leaves the slot without a file, and any other value cuts the
    // bytes to that length.
    long size;  // bytes written; -1 a whole record, -2 no file
    bool loads;
    int toolExit;
    std::vector<std::string> toolSays;
  };
  const std::string longComment = [] {
    std::string s;
    // 128 two-byte characters fill the 256-byte comment field with no zero; the unterminated case
    // expects the tool to print them all.
    for (int i = 0; i < 128; ++i) s += "あ";
    return s;
  }();
  const Fixture fixtures[] = {
      {"whole",
       [](SaveRecord&) {},
       -1,
       true,
       0,
       {"script: t.s\n", "resume offset: 0\n", "date: 2026-02-06 09:05\n", "comment: はじめ\n", "backlog count: 0\n"}},
      {"short", [](SaveRecord&) {}, long(kSaveRecordSize) - 1, false, 1, {"2119543", "2119544"}},
      {"no file", [](SaveRecord&) {}, -2, false, 1, {"cannot open"}},
      {"unterminated comment",
       [](SaveRecord& r) {
         // Pairs are written up to the end of the field, with no terminating zero.
         for (size_t i = 0; i < sizeof r.comment; i += 2) r.comment[i] = '\x82', r.comment[i + 1] = '\xa0';
       },
       -1,
       true,
       0,
       {"comment: " + longComment + "\n"}},
      {"comment with a byte that is no character",
       [](SaveRecord& r) { std::strcpy(r.comment, "a\x80z"); },
       -1,
       true,
       0,
       {"comment: a\\x80z\n"}},
      {"backlog count 300",
       [](SaveRecord& r) { r.backlogCount = 300; },
       -1,
       true,
       0,
       {"backlog count: 300 (outside 0-250"}},
      {"day 0",
       [](SaveRecord& r) { r.day = 0, r.dayBandShown = 1, r.saveDate[2] = 0; },
       -1,
       true,
       0,
       {"date: 2026 2 0 9 5 (year, month, day, hour, minute as saved: no date of the calendar)\n"}},
      {"year 987", [](SaveRecord& r) { r.saveDate[0] = 987; }, -1, true, 0, {"date: 0987-02-06"}},
      {"every part -1",
       [](SaveRecord& r) { std::fill(std::begin(r.saveDate), std::end(r.saveDate), int16_t(-1)); },
       -1,
       true,
       0,
       {"date: -1 -1 -1 -1 -1 (year, month, day, hour, minute as saved"}},
      {"29 February of a leap year",
       [](SaveRecord& r) {
         // A well-formed leap day prints as a calendar date; the next case, 29 February of 2100,
         // prints its raw parts instead.
         std::copy_n(std::begin({int16_t(2024), int16_t(2), int16_t(29), int16_t(23), int16_t(59)}), 5, r.saveDate);
       },
       -1,
       true,
       0,
       {"date: 2024-02-29 23:59\n"}},
      {"29 February of another year",
       [](SaveRecord& r) { r.saveDate[0] = 2100, r.saveDate[2] = 29; },
       -1,
       true,
       0,
       {"date: 2100 2 29 9 5 (year"}},
      {"minute 60", [](SaveRecord& r) { r.saveDate[4] = 60; }, -1, true, 0, {"date: 2026 2 6 9 60 (year"}},
      {"hour 24", [](SaveRecord& r) { r.saveDate[3] = 24; }, -1, true, 0, {"date: 2026 2 6 24 5 (year"}},
      {"month 13", [](SaveRecord& r) { r.saveDate[1] = 13; }, -1, true, 0, {"date: 2026 13 6 9 5 (year"}},
      {"year 0", [](SaveRecord& r) { r.saveDate[0] = 0; }, -1, true, 0, {"date: 0 2 6 9 5 (year"}},
      {"128-byte background name without zero",
       [](SaveRecord& r) { std::memset(r.slotNames[1], 'b', 128); },
       -1,
       true,
       0,
       {"script: t.s\n"}},
      {"128-byte script name without zero",
       [](SaveRecord& r) { std::memset(r.scriptName, 's', 128); },
       -1,
       false,
       0,
       {"script: " + std::string(128, 's') + "\n"}},
      {"script that does not open",
       [](SaveRecord& r) { std::strcpy(r.scriptName, "gone.s"); },
       -1,
       false,
       0,
       {"script: gone.s\n"}},
      {"resume offset past the script",
       [](SaveRecord& r) { r.resumeOffset = 1 << 20; },
       -1,
       false,
       0,
       {"resume offset: 1048576\n"}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    auto record = std::make_unique<SaveRecord>(*base);
    f.change(*record);
    std::vector<uint8_t> bytes = SaveRecordBytes(*record);
    const fs::path file = game_.Root() / "save" / "savefile05.sav";
    // Removed before each case, so the no-file case finds none and no case reads the previous
    // case's file.
    fs::remove(file);
    if (f.size != -2) {
      if (f.size >= 0) bytes.resize(size_t(f.size));
      game_.Write("save/savefile05.sav", bytes);
    }
    // A refused load changes nothing: the running story keeps its mode and variables.
    theApp->mode = AppMode::SystemMenu;
    theScriptEngine->variables[3] = 42;
    std::string why;
    EXPECT_EQ(LoadFromSlot(5, &why), f.loads) << why;
    if (f.loads) {
      EXPECT_EQ(theApp->mode, AppMode::Script);
      EXPECT_EQ(theScriptEngine->variables[3], 0);
      // Even a record whose count is 300 loads with the count held within the backlog's maximum,
      // and the unterminated background name is cut below 128 bytes.
      EXPECT_LE(theApp->backlogCount, App::kBacklogMax);
      EXPECT_LT(strnlen(theApp->slotNames[1], 128), size_t(128));
      EXPECT_EQ(theApp->bgmName[0], 0);
    } else {
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(theApp->mode, AppMode::SystemMenu);
      EXPECT_EQ(theScriptEngine->variables[3], 42);
    }

    const fs::path out = game_.Root() / "info.txt";
    const std::string cmd =
        std::string(MV_TOOL_PATH) + " save-info '" + file.string() + "' >'" + out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    // Only a normal exit has a status to compare; a crash fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), f.toolExit);
    std::ifstream in(out, std::ios::binary);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each expected piece may appear anywhere in the tool's output.
    for (const std::string& s : f.toolSays) EXPECT_NE(said.find(s), std::string::npos) << s << " in\n" << said;
  }
}

TEST_F(SaveGameTest, AFailedWriteLeavesTheOldSlotFileAsItWas) {
  WriteScript("Message text=\"行\"\nEndScript\n");
  Start();
  ASSERT_NE(theScriptEngine->LoadScript("t.s"), nullptr);
  ASSERT_TRUE(SaveToSlot(1, "old"));
  const std::vector<uint8_t> old = Slot(1);
  ASSERT_EQ(old.size(), kSaveRecordSize);
  // The old slot file is made read-only for its owner before the second save, which must fail.
  std::filesystem::permissions(game_.Path("save/savefile01.sav"), std::filesystem::perms::owner_read);
  // A changed variable makes the new record differ, so an unchanged file proves that nothing of
  // the new save was written.
  theScriptEngine->variables[0] = 5;
  EXPECT_FALSE(SaveToSlot(1, "new"));
  EXPECT_EQ(Slot(1), old);
  // Slots 60 and -1 are refused.
  EXPECT_FALSE(SaveToSlot(60, "no such slot"));
  EXPECT_FALSE(SaveToSlot(-1, "no such slot"));
}

// One saving process: "save GAME SCRATCH WRITER COUNT WRITERS". Saves its records into slot 1 as a save from the
// screens writes them: written ahead on the pool (res::StagedWrite), taken and renamed into place with the folder
// flushed later, else written whole, whose failure is a box. Reads the slot back after each save; says how many saves
// were boxes, how many were written whole and how many reads found no whole record.
std::string RunSaver(const std::string& args) {
  std::istringstream in(args);
  std::string role, game, scratch;
  int writer = 0, count = 0, writers = 0;
  in >> role >> game >> scratch >> writer >> count >> writers;
  auto files = plat::MakePosixFiles(game);
  // The file layer is given a backslash path under its current directory. The read-back below uses
  // a slash path under the game folder; both name the same slot file.
  const std::string path = files->CurrentDirectory() + "\\save\\savefile01.sav";
  res::StagedWrite staged;
  // Every writer waits for all the others, so the saves of both processes overlap.
  testsupport::WaitForAllWriters(scratch, writers);
  int boxes = 0, whole = 0, torn = 0;
  for (int i = 0; i < count; ++i) {
    // Each record carries its writer and save number. The two-byte key ties the staged write to
    // this save only.
    const std::vector<uint8_t> record = testsupport::Record(writer, i, kSaveRecordSize);
    const std::vector<uint8_t> key = {uint8_t(writer), uint8_t(i)};
    staged.Start(files.get(), path, key, record);
    // The staged file is taken and renamed into place, and the folder flush is put off. If either
    // step fails, the whole record is written directly instead; that counts as whole, and a
    // failure of that write counts as a box.
    if (staged.Take(key) && files->CommitStaged(path)) {
      res::FlushFolderLater(files.get(), path);
    } else {
      ++whole;
      boxes += files->WriteWholeAtomic(path, record) ? 0 : 1;
    }
    const auto now = plat::ReadHostFile(game + "/save/savefile01.sav");
    // A missing file or bytes that are not one whole record both count as torn.
    torn += now && testsupport::WholeRecordNumber(*now, kSaveRecordSize) >= 0 ? 0 : 1;
  }
  // The put-off folder flushes are waited for before the process reports.
  res::WaitLandings();
  return "boxes " + std::to_string(boxes) + " whole " + std::to_string(whole) + " torn " + std::to_string(torn) + "\n";
}

// The initializer runs before any test and hands RunSaver to the writer support under the role
// prefix "save ".
[[maybe_unused]] const bool kSaverRun = testsupport::RunAsWriter("save ", RunSaver);

// Two programs saving into one save\ folder at once, 60 saves each into the same slot: no save fails (no box), each
// lands through its own staged file, the slot is only ever one save's whole record, the last one of whoever landed
// last, and no temporary file stays.
TEST(SaveWriters, TwoProcessesSavingOneSlotEachLandWholeWithoutABox) {
  constexpr int kSaves = 60;
  testsupport::TempTree tree;
  for (const std::string& out :
       testsupport::RunTwoWritersOfOneGame(tree.Root(), "save", std::to_string(kSaves) + " 2")) {
    EXPECT_EQ(out, "boxes 0 whole 0 torn 0\n");
  }
  const auto slot = plat::ReadHostFile(tree.Path("game/save/savefile01.sav").string());
  ASSERT_TRUE(slot.has_value());
  // The slot holds the record numbered kSaves - 1, that is 59, the last save of one of the two
  // writers.
  EXPECT_EQ(testsupport::WholeRecordNumber(*slot, kSaveRecordSize), kSaves - 1);
  EXPECT_TRUE(testsupport::OwnTempsOf(tree.Path("game/save/savefile01.sav")).empty());
}

}  // namespace
