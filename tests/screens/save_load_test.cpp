// The save and load screens and the quick panels on the real program, over a manual clock: what a save writes and
// shows, the comment dialog's cases, loads that apply and loads that must not, the quick panels, failed writes,
// and a load in a fresh program.
#include "scenario/save_load.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "harness/png_writer.h"
#include "harness/program_harness.h"
#include "scenario/save_record.h"
#include "scenario/save_slots.h"
#include "scenario/script_engine.h"
#include "screen_sheets.h"
#include "screens/load_screen.h"
#include "screens/save_screen.h"
#include "screens/slot_page.h"
#include "support/fake_glyph_source.h"
#include "support/own_temps.h"
#include "support/script_text.h"
#include "support/temp_tree.h"

namespace {

using namespace screentest;

// Each colour marks one kind of sheet cell, so reading a single screen pixel shows which cell was
// drawn there; the field colour is light so the dark comment glyphs stand out on it.
constexpr uint32_t kBackground = 0x305070, kNextBackground = 0x703050, kQuickFrame = 0xC08020, kNormalFrame = 0x2040A0,
                   kEmptyArea = 0x202020, kHoverArea = 0x6080C0, kPanel = 0x283050, kField = 0xF0F0E8,
                   kDayBase = 0x400000;
// The digit goes into the low byte of a green base, so the ten digits give ten distinct colours: 3
// gives 0x00A030 and 9 gives 0x00A090.
uint32_t DigitColour(int d) { return 0x00A000u | uint32_t(d * 16); }
// The day number goes into the middle byte over a red base: day 7 gives 0x400700, which no digit
// colour can equal.
uint32_t DayColour(int n) { return kDayBase | uint32_t(n) << 8; }

// Sheets whose cells are solid colours that name them.
void WriteSlotSheets(const testsupport::TempTree& game) {
  // Both base sheets are clear everywhere, so only the page and panel sheets put colour on screen.
  for (const char* name : {"system/save_base.bmp", "system/load_base.bmp"}) {
    game.Write(name, Bmp32(800, 600, [](int, int) { return kClear; }));
  }
  // The top-left block holds two slot frames, each 93 rows tall: the quick frame is in rows 0 to
  // 92 and the normal frame below it. In each frame, columns 25 to 132 and rows 7 to 88 of its 93
  // are the empty-thumbnail area, and from column 138, rows 64 to 87 are the comment field.
  game.Write("system/save_p.bmp", Bmp32(536, 416, [](int x, int y) -> uint32_t {
               if (x < 376 && y < 186) {
                 if (x >= 25 && x < 133 && (y % 93) >= 7 && (y % 93) < 89) return Opaque(kEmptyArea);
                 if (x >= 138 && (y % 93) >= 64 && (y % 93) < 88) return Opaque(kField);
                 return Opaque(y < 93 ? kQuickFrame : kNormalFrame);
               }
               // This band is grey with a clear window at columns 434 to 529 and rows 5 to 76; the
               // two bands below it are solid empty-area and hover colours.
               if (x >= 428 && y < 82) return (x >= 434 && x < 530 && y >= 5 && y < 77) ? kClear : Opaque(0xC0C0C0);
               if (x >= 428 && y < 164) return Opaque(kEmptyArea);
               if (x >= 428 && y < 246) return Opaque(kHoverArea);
               // Rows 190 to 235 are half-transparent white; in rows 236 to 281, each 107-column
               // cell is opaque only in its columns 8 to 86.
               if (y >= 190 && y < 236 && x < 428) return 0x80FFFFFFu;
               if (y >= 236 && y < 282 && x < 428) return (x % 107 >= 8 && x % 107 < 87) ? Opaque(0x80A0E0) : kClear;
               return kClear;
             }));
  // Each panel sheet is two 399-wide halves of panel colour, each with a field strip at columns 24
  // to 375 and rows 108 to 128.
  for (const char* name : {"system/save_p02.bmp", "system/load_p02.bmp"}) {
    game.Write(name, Bmp32(798, 184, [](int x, int y) {
                 const int px = x % 399;
                 return Opaque(px >= 24 && px < 376 && y >= 108 && y < 129 ? kField : kPanel);
               }));
  }
  // The first 80 columns are ten 8-wide digit cells, and the rest is light grey: column 27 falls
  // in cell 27 / 8 = 3 and so has DigitColour(3).
  game.Write("system/data0-9.bmp",
             Bmp32(93, 11, [](int x, int) { return Opaque(x < 80 ? DigitColour(x / 8) : 0xE0E0E0); }));
  // Three 78-wide columns of ten 12-row cells number the days 1 to 30, column first: day 7 is
  // column 0, row 6, which covers y 72 to 83.
  game.Write("system/sl_day.bmp",
             Bmp32(234, 120, [](int x, int y) { return Opaque(DayColour(x / 78 * 10 + y / 12 + 1)); }));
  game.Write("system/no0-9.bmp", Bmp32(88, 17, [](int, int) { return Opaque(0xFFFF00); }));
  game.Write("system/page0-9.bmp", Bmp32(88, 11, [](int, int) { return Opaque(0xFF00FF); }));
}

// Two pages: message 11 stands over bg.bmp and message 12 over bg2.bmp, so the background colour
// shows which page a load returned to. Day 7 is the value the slot's day cell must show.
constexpr const char* kStory = R"(
SetDay day=7
LoadBackground picture=1 name="bg.bmp"
ReleaseOverlays
SetMessageId id=11
Message text="A"
LoadBackground picture=1 name="bg2.bmp"
ReleaseOverlays
SetMessageId id=12
Message text="B"
EndScript
)";

class SaveLoad : public ::testing::Test {
 protected:
  // SetUp runs before each test's Start, so the game folder, with its empty save folder, is
  // complete before the program reads it.
  void SetUp() override {
    game_.Write("bmp/bg.bmp", bmptest::MakeBmp24(800, 600, [](int, int) { return kBackground; }));
    game_.Write("bmp/bg2.bmp", bmptest::MakeBmp24(800, 600, [](int, int) { return kNextBackground; }));
    game_.Write("system/window.bmp", Bmp32(783, 171, [](int, int) { return 0xC0101010u; }));
    game_.Write("script/t.s", testsupport::StoredScript(kStory));
    WriteSlotSheets(game_);
    game_.MakeDir("save");
  }

  void Start() {
    // The old harness is destroyed before the new one is made, so that no two programs exist at
    // once; the screens and engine they use are globals such as theApp and theScriptEngine.
    h_.reset();
    h_ = std::make_unique<harness::ProgramHarness>(game_.Root());
    auto* fake = static_cast<mvtest::FakeGlyphSource*>(h_->host().glyphs.get());
    fake->ascent = 12;
    // Every comment character is a solid 8x12 box: the comment shows as dark pixels on the white field.
    plat::GlyphMetrics m;
    m.blackBoxX = 8;
    m.blackBoxY = 12;
    m.originY = 12;
    m.cellIncX = 9;
    // Only the space is left undefined, so it draws nothing, while every other printable ASCII
    // character draws as a box.
    for (uint16_t c = 0x20; c < 0x7F; ++c) {
      if (c != ' ') fake->DefineBoth(c, m, std::vector<uint8_t>(8 * 12, 64));
    }
    h_->host().dialogs.quiet = true;
    // The clock is fixed at 9:05 so that the date a save stamps can be predicted; the tests
    // further on check for that 9:05 time.
    h_->host().clock.SetLocalTime({2024, 3, 7, 9, 5});
    // A failed ASSERT here only returns from Start, and the test that called it still runs on.
    ASSERT_EQ(h_->Start(), StartResult::Running);
    // The settings are set after Start, since Start is where the program sets them up: a fast text
    // speed lets messages finish quickly, and glide 0 keeps the cursor where the tests put it.
    theSettings.textSpeed = 100;
    theSettings.cursorGlide = 0;
    // The cursor is parked in the bottom-left corner, outside the slot area.
    h_->MouseMove(5, 595);
  }

  // The story at the page of message `id`.
  void StoryAt(int id) {
    // When a message is already on screen, the running story is advanced; otherwise the script is
    // loaded afresh from its start.
    if (theApp->mode != AppMode::Message) {
      ASSERT_NE(theScriptEngine->LoadScript("t.s"), nullptr);
      theApp->mode = AppMode::Script;
    }
    // On each frame where some other message waits at step 3, a left click is set, so the story
    // moves one page at a time until message `id` waits. From message 11, StoryAt(12) needs one
    // click.
    ASSERT_TRUE(Until([id] {
      if (theApp->mode == AppMode::Message && theScriptEngine->messageId != id && theScriptEngine->modeStep == 3) {
        theMouseState->left = 1;
      }
      return theApp->mode == AppMode::Message && theScriptEngine->messageId == id && theScriptEngine->modeStep == 3;
    }));
  }

  // As the system menu or the icons leave the story: the snapshot, the return mode, then the screen's mode.
  static void Open(AppMode mode) {
    // The snapshot is a keyed copy of the stage, taken before the mode changes, so it holds the
    // story's picture and not the screen's.
    delete ScreenSnapshot;
    ScreenSnapshot = new Picture();
    ScreenSnapshot->CreateKeyed(800, 600);
    ScreenSnapshot->BlitKeyed(PictureTable[PictureSlot::Stage], 0, 0, nullptr, nullptr, nullptr);
    theApp->returnMode = theApp->mode;
    theScriptEngine->openedInGame = 1;
    // The quick panel's state is cleared so that each quick screen starts from its set-up.
    theScriptEngine->quickState = 0;
    theApp->mode = mode;
  }

  // At 16 ms a frame, the default of 3000 frames is 48 s of program time. The loop stops early if
  // the program stops running, and `done` is checked once more after the last frame.
  bool Until(const std::function<bool()>& done, int frames = 3000) {
    for (int i = 0; i < frames && h_->Running(); ++i) {
      if (done()) return true;
      h_->Frame(16);
    }
    return done();
  }
  template <class T>
  T* ScreenOf(AppMode mode) {
    // The dynamic_cast yields null when that mode has no screen or the screen is of another type.
    return dynamic_cast<T*>(theApp->screens[static_cast<int>(mode)]);
  }
  // A state of -1 means there is no such screen, so waiting for a real state then fails instead of
  // dereferencing null.
  int SaveState() { return ScreenOf<SaveScreen>(AppMode::Save) ? ScreenOf<SaveScreen>(AppMode::Save)->state : -1; }
  int LoadState() { return ScreenOf<LoadScreen>(AppMode::Load) ? ScreenOf<LoadScreen>(AppMode::Load)->state : -1; }
  bool SaveTo(int state) {
    return Until([&] { return SaveState() == state; });
  }
  bool LoadTo(int state) {
    return Until([&] { return LoadState() == state; });
  }
  // The two frames let the program take in the click's press and its release before the test goes
  // on.
  void ClickAt(int x, int y) {
    h_->Click(x, y);
    h_->Frame(16);
    h_->Frame(16);
  }
  // The boxes shown, but for those of the interface sounds this game folder does not have.
  std::vector<plat::RecordingDialogs::Box> BoxesBesideSounds() const {
    std::vector<plat::RecordingDialogs::Box> out;
    for (const auto& box : h_->host().dialogs.Boxes()) {
      if (box.captionUtf8 != "Error:OggOpen") out.push_back(box);
    }
    return out;
  }
  // The point is 200 right of and 20 below the slot rect's top-left corner, inside the slot and
  // clear of its edge.
  static int SlotX(int index) { return slots::SlotRect(index).left + 200; }
  static int SlotY(int index) { return slots::SlotRect(index).top + 20; }

  // Slot 1 reads "save/savefile01.sav". The tests take an empty vector to mean that the slot has
  // no file.
  std::vector<uint8_t> File(int slot) const {
    char name[32];
    std::snprintf(name, sizeof name, "save/savefile%02d.sav", slot);
    const std::string bytes = game_.Read(name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  // A file shorter than a record has no comment to read. Otherwise the comment runs to its first
  // NUL, and at most 256 bytes are read.
  static std::string CommentOf(const std::vector<uint8_t>& file) {
    if (file.size() < kSaveRecordSize) return "<none>";
    const char* c = reinterpret_cast<const char*>(file.data() + offsetof(SaveRecord, comment));
    return std::string(c, strnlen(c, 256));
  }

  // The save screen opened over the page of message 11 and run to its page.
  void OpenSavePage() {
    StoryAt(11);
    Open(AppMode::Save);
    // State 3 is the page waiting for a pick; every screen test waits for it before it clicks.
    ASSERT_TRUE(SaveTo(3));
  }
  // A click on slot `index`, the panel in place.
  void OpenSlotPanel(int index) {
    ClickAt(SlotX(index), SlotY(index));
    // State 8 is the slot's panel in place with its buttons.
    ASSERT_TRUE(SaveTo(8));
  }

  testsupport::TempTree game_;
  std::unique_ptr<harness::ProgramHarness> h_;
};

// Slots 1 to 5 and 6 to 10 form two columns: Left and Right jump across at the same row (3 to 8
// and back), while Up and Down step through 1 to 10 and wrap from 10 to 1. From slot 0, each key
// enters the grid at a slot of its own.
TEST(SlotPageKeys, ArrowsWrapAroundTheTwoColumns) {
  struct Case {
    int from;
    SlotKey key;
    int to;
  };
  const Case cases[] = {{5, SlotKey::Left, 10}, {10, SlotKey::Right, 5}, {1, SlotKey::Up, 10},  {10, SlotKey::Down, 1},
                        {0, SlotKey::Down, 5},  {0, SlotKey::Up, 1},     {0, SlotKey::Left, 1}, {0, SlotKey::Right, 10},
                        {3, SlotKey::Right, 8}, {8, SlotKey::Left, 3},   {4, SlotKey::Down, 5}, {6, SlotKey::Up, 5}};
  for (const Case& c : cases) EXPECT_EQ(SlotAfterKey(c.from, c.key), c.to) << c.from << " key " << int(c.key);
}

TEST_F(SaveLoad, ASaveIntoAnEmptySlotShowsThumbnailDateDayAndCommentInTheClosingFade) {
  Start();
  OpenSavePage();
  // The answer is queued before the field click, because the dialog takes it as soon as it opens.
  h_->host().prompt.QueueAnswer(plat::PromptResult::Ok, "abc");
  OpenSlotPanel(1);
  ClickAt(400, 334);  // the comment field: the dialog
  ClickAt(340, 370);  // save
  // State 9 is the closing fade; the file is already on disk by then.
  ASSERT_TRUE(SaveTo(9));
  const std::vector<uint8_t> file = File(1);
  ASSERT_EQ(file.size(), kSaveRecordSize);
  EXPECT_EQ(CommentOf(file), "abc");
  ASSERT_TRUE(SaveTo(3));
  const plat::Rect r = slots::SlotRect(1);
  // The thumbnail sits at offset 31, 12 in the slot and shows the background colour of message
  // 11's page.
  EXPECT_EQ(h_->ScreenPixel(r.left + 31 + 40, r.top + 12 + 30), kBackground) << "the thumbnail";
  // 7 March 9:05: month 0 and 3 at 40 and 48, hour 0 and 9 at 88 and 96, minute 0 and 5 at 112 and 120.
  const int dx = r.left + 186, dy = r.top + 14 + 5;
  // Each cell is read 3 pixels into its 8-wide digit. The pair (64,0),(72,7) is the day 07, and
  // (24,4) is the last year digit; for the month, 3 gives 0x00A030.
  for (auto [offset, digit] : {std::pair{40, 0}, {48, 3}, {64, 0}, {72, 7}, {96, 9}, {120, 5}, {24, 4}}) {
    EXPECT_EQ(h_->ScreenPixel(dx + offset + 3, dy), DigitColour(digit)) << "date cell at " << offset;
  }
  EXPECT_EQ(h_->ScreenPixel(r.left + 194 + 30, r.top + 35 + 6), DayColour(7)) << "the story's day";
  // The glyphs advance 9 pixels, so "abc" covers offsets 0 to 26 in the field and offset 40 stays
  // field colour.
  EXPECT_NE(h_->ScreenPixel(r.left + 138 + 3, r.top + 67 + 6), kField) << "the comment's first character";
  EXPECT_EQ(h_->ScreenPixel(r.left + 138 + 40, r.top + 67 + 6), kField) << "three characters only";
}

// The glide lands on the save or Yes button wherever it starts, so Return right after it presses that button.
TEST_F(SaveLoad, TheCursorGlideEndsOnTheFirstButtonAndReturnThenPressesIt) {
  struct Case {
    const char* what;
    bool quick;
    int fromX, fromY;  // where the cursor is when the panel has slid in
  };
  // The cases start from the slot itself, from a corner away from the panel, and, for the quick
  // panel, from both far corners.
  const Case cases[] = {
      {"from slot 1", false, SlotX(1), SlotY(1)},
      {"from the far corner", false, 799, 599},
      {"quick save from the top left", true, 0, 0},
      {"quick save from the bottom right", true, 799, 599},
  };
  Start();
  StoryAt(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both slots are emptied in each case, so every save goes into an empty slot; the test checks
    // that no comment dialog runs in that case.
    std::filesystem::remove(game_.Root() / "save/savefile00.sav");
    std::filesystem::remove(game_.Root() / "save/savefile01.sav");
    // Start sets the glide to 0, so it is switched on again in each case.
    theSettings.cursorGlide = 1;
    if (c.quick) {
      h_->MouseMove(c.fromX, c.fromY);
      Open(AppMode::QuickSave);
      ASSERT_TRUE(Until([] { return theScriptEngine->quickState == 3; }));
    } else {
      Open(AppMode::Save);
      ASSERT_TRUE(SaveTo(3));
      ClickAt(SlotX(1), SlotY(1));
      h_->MouseMove(c.fromX, c.fromY);
      ASSERT_TRUE(SaveTo(8));
    }
    h_->Frame(16);  // the warp's move arrives
    // The glide has to end inside the first panel button's rect, whose right and bottom edges are
    // exclusive.
    const plat::Rect& button = slots::kPanelRects[0];
    EXPECT_GE(theMouseState->x, button.left);
    EXPECT_LT(theMouseState->x, button.right);
    EXPECT_GE(theMouseState->y, button.top);
    EXPECT_LT(theMouseState->y, button.bottom);
    EXPECT_TRUE(h_->host().prompt.Runs().empty()) << "no comment dialog";
    h_->KeyDown(vk::Return);
    h_->Frame(16);
    h_->KeyUp(vk::Return);
    // A quick save leaves straight to the message, while the save screen comes back to its page
    // and has to be left by hand.
    if (c.quick) {
      ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
      EXPECT_EQ(File(0).size(), kSaveRecordSize);
    } else {
      ASSERT_TRUE(SaveTo(3));
      EXPECT_EQ(File(1).size(), kSaveRecordSize);
      h_->Click(400, 300, 2);
      ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
    }
    EXPECT_TRUE(h_->host().prompt.Runs().empty()) << "no comment dialog";
  }
  // The glide is set back to the value Start uses.
  theSettings.cursorGlide = 0;
}

TEST_F(SaveLoad, TheCommentDialogsCases) {
  using plat::PromptResult;
  // The steps play the field click with a given answer, the save button, the panel's cancel button
  // and a click that reopens the slot.
  struct Step {
    enum Kind { Dialog, Save, CancelPanel, Reopen } kind;
    PromptResult result = PromptResult::Ok;
    std::string text = {};
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // "old" here means the file still holds the comment saved before the case.
    std::string saved;       // the file's comment at the end
    std::string shownAfter;  // the page buffer's comment of the slot at the end
  };
  // fifty is 50 bytes of 'x', stored and shown unchanged by the first case.
  const std::string fifty(50, 'x');
  const Case cases[] = {
      {"OK with 50 bytes", {{Step::Dialog, PromptResult::Ok, fifty}, {Step::Save}}, fifty, fifty},
      {"OK empty", {{Step::Dialog, PromptResult::Ok, ""}, {Step::Save}}, "", ""},
      {"CANCEL then save", {{Step::Dialog, PromptResult::Cancel, "lost"}, {Step::Save}}, "old", "old"},
      {"Escape", {{Step::Dialog, PromptResult::Cancel, "esc"}, {Step::Save}}, "old", "old"},
      {"a leading blank is saved, the field keeps the old",
       {{Step::Dialog, PromptResult::Ok, " new"}, {Step::Save}},
       " new",
       " new"},
      {"panel cancel after an edit", {{Step::Dialog, PromptResult::Ok, "new"}, {Step::CancelPanel}}, "old", "old"},
      {"cancel without the dialog, then save", {{Step::CancelPanel}, {Step::Reopen}, {Step::Save}}, "old", "old"},
  };
  Start();
  StoryAt(11);
  // The first SaveToSlot gives the slot its "old" record before any case runs, and so before the
  // first dialog takes its preset from it.
  ASSERT_TRUE(SaveToSlot(2, "old"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from slot 2 holding "old", whatever the case before it wrote.
    ASSERT_TRUE(SaveToSlot(2, "old"));
    Open(AppMode::Save);
    ASSERT_TRUE(SaveTo(3));
    OpenSlotPanel(2);
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::Dialog:
          h_->host().prompt.QueueAnswer(s.result, s.text);
          // The comment field is at (400, 334), the save button at (340, 370) and cancel at (450,
          // 370); these coordinates are used throughout the file.
          ClickAt(400, 334);
          break;
        case Step::Save:
          ClickAt(340, 370);
          ASSERT_TRUE(SaveTo(3));
          break;
        case Step::CancelPanel:
          ClickAt(450, 370);
          ASSERT_TRUE(SaveTo(3));
          break;
        case Step::Reopen:
          OpenSlotPanel(2);
          break;
      }
    }
    EXPECT_EQ(CommentOf(File(2)), c.saved);
    // The page buffer's record is what the page shows for the slot, which can differ from the
    // file.
    const SaveRecord& record = ScreenOf<SaveScreen>(AppMode::Save)->pageBuffer().records[2];
    EXPECT_EQ(std::string(record.comment), c.shownAfter);
    h_->Click(400, 300, 2);  // leave to the story
    ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
  }
  // The first dialog run is the first case's, opened over the "old" record saved before the loop.
  EXPECT_EQ(h_->host().prompt.Runs().front().presetCp932, "old") << "the dialog opens on the slot's comment";
}

TEST_F(SaveLoad, LoadingReturnsToTheSavedPageWithTheAmbientLoopStopped) {
  Start();
  StoryAt(11);
  // Opening the mode only takes the snapshot that the save stores; the mode is set back straight
  // away without a screen running.
  Open(AppMode::Unused7);  // the snapshot that a save stores
  theApp->mode = AppMode::Message;
  ASSERT_TRUE(SaveToSlot(4, "p"));
  // The offset is read at the save, while message 11 waits, so the load can be checked against it.
  const int32_t savedOffset = theScriptEngine->ProgramOffset();
  StoryAt(12);
  // An ambient loop is set by hand so that the test can check the load clears it.
  std::strcpy(theApp->loopSoundName, "amb_rain.ogg");
  Open(AppMode::Load);
  ASSERT_TRUE(LoadTo(3));
  ClickAt(SlotX(4), SlotY(4));
  ASSERT_TRUE(LoadTo(8));
  ClickAt(340, 370);
  ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
  EXPECT_EQ(theScriptEngine->ProgramOffset(), savedOffset);
  EXPECT_EQ(theApp->loopSoundName[0], 0) << "the loop of before the load is gone; the record had none";
  // The background of message 11's page shows the load restored the saved page, not the later one.
  EXPECT_EQ(h_->ScreenPixel(400, 100), kBackground);
}

// The ways a slot file can go bad between the click and Yes (or before a quick load): each is a refused load.
struct Spoiler {
  const char* what;
  std::function<void(const testsupport::TempTree&, const char*)> change;
  const char* why;      // a part of the box's reason
  bool emptiesTheSlot;  // the page then reads the slot as empty
};

// The record is rebuilt from the whole file and must be exactly one record long. On any other
// size, the ASSERT returns from here with the file untouched.
void ChangeRecord(const testsupport::TempTree& g, const char* file, const std::function<void(SaveRecord&)>& change) {
  const std::string bytes = g.Read(file);
  auto record = std::make_unique<SaveRecord>();
  ASSERT_EQ(bytes.size(), sizeof *record);
  std::memcpy(record.get(), bytes.data(), sizeof *record);
  change(*record);
  g.Write(file, SaveRecordBytes(*record));
}

const std::vector<Spoiler>& Spoilers() {
  // The list is built once and shared by the normal and the quick load tests, so both tests check
  // the same faults against the same reasons.
  static const std::vector<Spoiler> spoilers = {
      {"removed", [](const testsupport::TempTree& g, const char* f) { std::filesystem::remove(g.Root() / f); },
       "the slot file cannot be opened", true},
      {"cut", [](const testsupport::TempTree& g, const char* f) { std::filesystem::resize_file(g.Root() / f, 1000); },
       "shorter than a record", true},
      {"script missing",
       [](const testsupport::TempTree& g, const char* f) {
         ChangeRecord(g, f, [](SaveRecord& r) { std::strcpy(r.scriptName, "gone.s"); });
       },
       "its script \"gone.s\" cannot be opened", false},
      {"script outside the game",
       [](const testsupport::TempTree& g, const char* f) {
         // The name points at a path outside the game folder; the load is expected to refuse to
         // open it.
         ChangeRecord(g, f, [](SaveRecord& r) { std::strcpy(r.scriptName, "c:\\etc\\passwd"); });
       },
       "cannot be opened", false},
      {"offset outside the script",
       [](const testsupport::TempTree& g, const char* f) {
         // 1 << 20 is 1048576, the number the refusal's reason has to show.
         ChangeRecord(g, f, [](SaveRecord& r) { r.resumeOffset = 1 << 20; });
       },
       "resume offset 1048576 lies outside", false},
  };
  return spoilers;
}

TEST_F(SaveLoad, ARefusedLoadSaysWhyInOneBoxAndThePageStays) {
  Start();
  StoryAt(11);
  for (const Spoiler& spoiler : Spoilers()) {
    SCOPED_TRACE(spoiler.what);
    // Each spoiler needs a fresh good record in slot 5 at message 11, since the spoiler before it
    // has spoiled the file.
    ASSERT_TRUE(SaveToSlot(5, "p"));
    StoryAt(12);
    Open(AppMode::Load);
    ASSERT_TRUE(LoadTo(3));
    const int page = ScreenOf<LoadScreen>(AppMode::Load)->page;
    ClickAt(SlotX(5), SlotY(5));
    ASSERT_TRUE(LoadTo(8));
    // The file is spoiled only after the panel is up, so the slot looked valid when it was
    // clicked.
    spoiler.change(game_, "save/savefile05.sav");
    // Clearing the boxes leaves only the ones this load attempt shows.
    h_->host().dialogs.Clear();
    ClickAt(340, 370);
    ASSERT_TRUE(LoadTo(3)) << "back on the page as after No";
    const auto boxes = BoxesBesideSounds();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].captionUtf8, kRefusedLoadCaption);
    // The box names the slot file with a backslash separator.
    EXPECT_NE(boxes[0].textUtf8.find("save\\savefile05.sav"), std::string::npos) << boxes[0].textUtf8;
    EXPECT_NE(boxes[0].textUtf8.find(spoiler.why), std::string::npos) << boxes[0].textUtf8;
    EXPECT_EQ(ScreenOf<LoadScreen>(AppMode::Load)->page, page);
    EXPECT_EQ(theScriptEngine->messageId, 12);
    EXPECT_STREQ(theApp->scriptName, "t.s");
    // An emptied slot is now deaf to clicks; one that still holds a record opens its panel again.
    ClickAt(SlotX(5), SlotY(5));
    h_->Frame(16);
    // A removed or cut file turns the slot empty, so the page stays at 3; the other spoilers leave
    // a record that reopens the panel.
    EXPECT_EQ(LoadState() == 3, spoiler.emptiesTheSlot) << LoadState();
    if (!spoiler.emptiesTheSlot) {
      ASSERT_TRUE(LoadTo(8));
      ClickAt(450, 370);  // No
      ASSERT_TRUE(LoadTo(3));
    }
    EXPECT_EQ(BoxesBesideSounds().size(), 1u);
    h_->Click(400, 300, 2);
    ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
    EXPECT_EQ(theScriptEngine->messageId, 12);
    // The story restarts and runs back to message 11, where the next spoiler's save is made.
    theScriptEngine->LoadScript("t.s");
    theApp->mode = AppMode::Script;
    StoryAt(11);
  }
}

TEST_F(SaveLoad, ARefusedQuickLoadSaysWhyInOneBoxAndActsAsNo) {
  Start();
  StoryAt(11);
  for (const Spoiler& spoiler : Spoilers()) {
    SCOPED_TRACE(spoiler.what);
    ASSERT_TRUE(SaveToSlot(0, "q"));
    StoryAt(12);
    const std::vector<uint8_t> slot0 = File(0);
    // Only the bytes of the file are copied; the panel still reads the slot file when Yes is
    // pressed.
    std::memcpy(QuickLoadBuffer, slot0.data(), slot0.size());  // what the icon's hit test reads
    Open(AppMode::QuickLoad);
    // quickState 3 is the quick panel in place, the point where its buttons take clicks.
    ASSERT_TRUE(Until([] { return theScriptEngine->quickState == 3; }));
    spoiler.change(game_, "save/savefile00.sav");
    h_->host().dialogs.Clear();
    ClickAt(340, 370);
    ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
    const auto boxes = BoxesBesideSounds();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].captionUtf8, kRefusedLoadCaption);
    EXPECT_NE(boxes[0].textUtf8.find("save\\savefile00.sav"), std::string::npos) << boxes[0].textUtf8;
    EXPECT_NE(boxes[0].textUtf8.find(spoiler.why), std::string::npos) << boxes[0].textUtf8;
    EXPECT_EQ(theScriptEngine->messageId, 12);
    // A refused quick load leaves quickState at 0, as No does.
    EXPECT_EQ(theScriptEngine->quickState, 0);
    EXPECT_STREQ(theApp->scriptName, "t.s");
    theScriptEngine->LoadScript("t.s");
    theApp->mode = AppMode::Script;
    StoryAt(11);
  }
}

TEST_F(SaveLoad, QuickSaveThenQuickLoadComeBackToTheSameMessage) {
  Start();
  StoryAt(11);
  Open(AppMode::QuickSave);
  ASSERT_TRUE(Until([] { return theScriptEngine->quickState == 3; }));
  ClickAt(340, 370);
  ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
  // Quick saves go to slot 0, and one full record has to be there before the load.
  ASSERT_EQ(File(0).size(), kSaveRecordSize);
  const int32_t savedOffset = theScriptEngine->ProgramOffset();
  StoryAt(12);
  const std::vector<uint8_t> slot0 = File(0);
  std::memcpy(QuickLoadBuffer, slot0.data(), slot0.size());  // what the icon's hit test reads
  Open(AppMode::QuickLoad);
  ASSERT_TRUE(Until([] { return theScriptEngine->quickState == 3; }));
  ClickAt(340, 370);
  ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
  EXPECT_EQ(theScriptEngine->ProgramOffset(), savedOffset);
  // The panel's state is cleared once the load has returned to the story.
  EXPECT_EQ(theScriptEngine->quickState, 0);
  EXPECT_EQ(h_->ScreenPixel(400, 100), kBackground);
}

TEST_F(SaveLoad, AQuickCommentThenNoWritesNothing) {
  Start();
  StoryAt(11);
  Open(AppMode::QuickSave);
  ASSERT_TRUE(Until([] { return theScriptEngine->quickState == 3; }));
  h_->host().prompt.QueueAnswer(plat::PromptResult::Ok, "typed");
  // The dialog takes "typed", then No at (450, 370) closes the panel, so slot 0 stays without a
  // file.
  ClickAt(400, 334);
  ClickAt(450, 370);
  ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
  EXPECT_TRUE(File(0).empty());
}

TEST_F(SaveLoad, AFailedWriteKeepsTheOldFileAndTheScreenGoesOn) {
  Start();
  StoryAt(11);
  ASSERT_TRUE(SaveToSlot(0, "kept"));
  const std::vector<uint8_t> before = File(0);
  // With the file read-only, the save cannot write it; the screen still has to come back to its
  // page.
  std::filesystem::permissions(game_.Root() / "save/savefile00.sav", std::filesystem::perms::owner_read);
  Open(AppMode::Save);
  ASSERT_TRUE(SaveTo(3));
  OpenSlotPanel(0);
  ClickAt(340, 370);
  ASSERT_TRUE(SaveTo(3));
  EXPECT_EQ(File(0), before);
  h_->Click(400, 300, 2);
  EXPECT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
}

// The date is stamped at the slot click (the quick panel's set-up) and shown on the panel; the file gets that date
// even when the comment dialog stays open past the minute.
TEST_F(SaveLoad, TheSavedDateIsTheOneShownThoughTheDialogStayedOpenPastTheMinute) {
  Start();
  StoryAt(11);
  for (const bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "quick save" : "save screen");
    h_->host().clock.SetLocalTime({2024, 3, 7, 9, 5});
    h_->host().prompt.QueueAnswer(plat::PromptResult::Ok, "late");
    // The hook runs while the dialog is open and moves the clock to 9:06, so a stamp taken after
    // the dialog would differ from the panel's.
    h_->host().prompt.onRun = [this] { h_->host().clock.SetLocalTime({2024, 3, 7, 9, 6}); };
    if (quick) {
      Open(AppMode::QuickSave);
      ASSERT_TRUE(Until([] { return theScriptEngine->quickState == 3; }));
    } else {
      Open(AppMode::Save);
      ASSERT_TRUE(SaveTo(3));
      OpenSlotPanel(1);
    }
    // saveDate holds five int16 values, year through minute, as the panel shows them.
    const std::vector<int16_t> shown(std::begin(theScriptEngine->saveDate), std::end(theScriptEngine->saveDate));
    EXPECT_EQ(shown, (std::vector<int16_t>{2024, 3, 7, 9, 5})) << "the panel's date";
    ClickAt(400, 334);  // the comment field: the dialog, open over the minute change
    ClickAt(340, 370);  // save
    if (quick) {
      ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
    } else {
      ASSERT_TRUE(SaveTo(3));
      h_->Click(400, 300, 2);
      ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
    }
    h_->host().prompt.onRun = nullptr;
    const std::vector<uint8_t> file = File(quick ? 0 : 1);
    ASSERT_EQ(file.size(), kSaveRecordSize);
    EXPECT_EQ(CommentOf(file), "late");
    std::vector<int16_t> saved(5);
    // The date is read from the record's saveDate offset, five int16 values long.
    std::memcpy(saved.data(), file.data() + offsetof(SaveRecord, saveDate), 5 * sizeof(int16_t));
    EXPECT_EQ(saved, shown);
  }
}

// A save or quick save that cannot be written says so in a box naming the slot file and the reason, at every
// attempt, and the old file stays byte for byte.
TEST_F(SaveLoad, EveryFailedSaveShowsABoxAndKeepsTheOldFile) {
  const std::filesystem::path saveDir = game_.Root() / "save";
  struct Case {
    const char* what;
    std::function<void()> fail, mend;
    std::string reason;
  };
  // limit keeps the original file-size limit so that mend can put it back.
  struct rlimit limit {};
  const Case cases[] = {
      {"read-only folder",
       [&] {
         std::filesystem::permissions(saveDir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
       },
       [&] { std::filesystem::permissions(saveDir, std::filesystem::perms::owner_all); }, "read-only folder"},
      {"no room for the record",  // the write stops part-way, as on a full disk
       [&] {
         // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending
         // the process.
         std::signal(SIGXFSZ, SIG_IGN);
         ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
         struct rlimit small = limit;
         // The limit is set to 1 << 20 bytes (1 MiB); writes that would grow a file past it fail.
         small.rlim_cur = 1 << 20;
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &limit);
         std::signal(SIGXFSZ, SIG_DFL);
       },
       std::strerror(EFBIG)},
      {"the slot file's name is taken by a folder",
       [&] {
         // The real file is moved aside and a folder takes its name, so opening the slot file for
         // writing fails with EISDIR.
         std::filesystem::rename(saveDir / "savefile00.sav", saveDir / "aside");
         std::filesystem::create_directory(saveDir / "savefile00.sav");
       },
       [&] {
         std::filesystem::remove(saveDir / "savefile00.sav");
         std::filesystem::rename(saveDir / "aside", saveDir / "savefile00.sav");
       },
       std::strerror(EISDIR)},
  };
  Start();
  StoryAt(11);
  ASSERT_TRUE(SaveToSlot(0, "kept"));
  const std::vector<uint8_t> before = File(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h_->host().dialogs.Clear();
    c.fail();
    Open(AppMode::Save);
    ASSERT_TRUE(SaveTo(3));
    OpenSlotPanel(0);
    ClickAt(340, 370);
    ASSERT_TRUE(SaveTo(3)) << "the screen goes on";
    h_->Click(400, 300, 2);
    ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
    // Together with the save screen's attempt, the two quick saves make three attempts, which must
    // give three boxes.
    for (int attempt = 0; attempt < 2; ++attempt) {
      Open(AppMode::QuickSave);
      ASSERT_TRUE(Until([] { return theScriptEngine->quickState == 3; }));
      ClickAt(340, 370);
      ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
    }
    // mend runs before the read, because in the folder case the real file only comes back to its
    // name here.
    c.mend();
    EXPECT_EQ(File(0), before);
    // The fixture has no interface sounds: their boxes have a caption of their own.
    std::vector<std::string> said;
    for (const auto& box : h_->Boxes()) {
      if (box.captionUtf8 == "Error") said.push_back(box.textUtf8);
    }
    // Each box reads the slot path, "cannot be written" and the system's text for the case's
    // error.
    const std::string expected = "save\\savefile00.sav: cannot be written: " + c.reason;
    EXPECT_EQ(said, std::vector<std::string>(3, expected)) << "one box per attempt";
  }
}

TEST_F(SaveLoad, ASaveLoadedInAFreshProgramShowsTheSavedScreen) {
  Start();
  StoryAt(11);
  // The stage above the message window, where neither the click-wait mark nor the icons are drawn.
  auto sample = [this] {
    std::vector<uint32_t> out;
    for (int y = 0; y < 429; y += 3) {
      for (int x = 0; x < 800; x += 3) out.push_back(h_->ScreenPixel(x, y));
    }
    return out;
  };
  const std::vector<uint32_t> saved = sample();
  Open(AppMode::Save);
  ASSERT_TRUE(SaveTo(3));
  OpenSlotPanel(3);
  ClickAt(340, 370);
  ASSERT_TRUE(SaveTo(3));
  // theSaveRecord holds the record this save wrote; its offset is the one the load must reach.
  const int32_t savedOffset = theSaveRecord.resumeOffset;
  Start();  // a fresh program; the title opens the load screen
  ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Title; }));
  // openedInGame 0 marks the load as opened from the title, not from a story in progress.
  theScriptEngine->openedInGame = 0;
  theApp->mode = AppMode::Load;
  ASSERT_TRUE(LoadTo(3));
  ClickAt(SlotX(3), SlotY(3));
  ASSERT_TRUE(LoadTo(8));
  ClickAt(340, 370);
  // State 13 shows the loaded snapshot before the story resumes, so the screen is compared at that
  // point.
  ASSERT_TRUE(LoadTo(13));
  EXPECT_EQ(sample(), saved);
  ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
  EXPECT_EQ(theScriptEngine->ProgramOffset(), savedOffset);
}

TEST_F(SaveLoad, AShortFileIsAnEmptySlotAndTheTitlesLoadLeavesAtOnce) {
  // The 1000 bytes are fewer than a record, so the page reads the slot as empty.
  game_.Write("save/savefile03.sav", std::string(1000, 'x'));
  Start();
  ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Title; }));
  theScriptEngine->openedInGame = 0;
  theApp->mode = AppMode::Load;
  ASSERT_TRUE(LoadTo(3));
  const plat::Rect r = slots::SlotRect(3);
  EXPECT_EQ(h_->ScreenPixel(r.left + 31 + 40, r.top + 12 + 30), kEmptyArea) << "no thumbnail";
  ClickAt(SlotX(3), SlotY(3));
  h_->Frame(16);
  EXPECT_EQ(LoadState(), 3) << "an empty slot is deaf to clicks";
  h_->Click(400, 300, 2);
  h_->Frame(16);
  h_->Frame(16);
  h_->Frame(16);
  // With no game open, leaving goes straight back to the title without a fade.
  EXPECT_EQ(theApp->mode, AppMode::Title) << "no fade back to a game that is not open";
}

TEST_F(SaveLoad, PicturesOfAPageOfSixThumbnailsAndTheSavePanel) {
  Start();
  StoryAt(11);
  Open(AppMode::Unused7);  // the snapshot that the saves store
  theApp->mode = AppMode::Message;
  // Six slots hold saves and the rest stay empty, so one page shows both kinds.
  for (int slot : {0, 2, 4, 5, 7, 9}) ASSERT_TRUE(SaveToSlot(slot, "page"));
  Open(AppMode::Save);
  ASSERT_TRUE(SaveTo(3));
  EXPECT_TRUE(h_->WritePng("save_page_six_thumbnails.png"));
  h_->host().prompt.QueueAnswer(plat::PromptResult::Ok, "comment");
  OpenSlotPanel(4);
  ClickAt(400, 334);
  // The second picture shows the panel with the comment dialog's answer already taken.
  EXPECT_TRUE(h_->WritePng("save_panel.png"));
}

}  // namespace

// The save panels write the record during the press: the slot file changes only on the frame the press ends, with
// the bytes a save made at that moment writes, and a folder turned read-only during the press still gives the box at
// its end and keeps the old file.
TEST_F(SaveLoad, ThePressedSaveReplacesTheFileWhenThePressEnds) {
  struct Case {
    const char* what;
    bool quick, readOnlyDuringPress;
  };
  // Each panel type is tried with the folder left writable and with it turned read-only during the
  // press.
  const Case cases[] = {{"save screen", false, false},
                        {"quick save", true, false},
                        {"save screen, folder read-only in the press", false, true},
                        {"quick save, folder read-only in the press", true, true}};
  const std::filesystem::path saveDir = game_.Root() / "save";
  Start();
  StoryAt(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old file differs from the new one by its date only: the panel stamps a minute later.
    h_->host().clock.SetLocalTime({2024, 3, 7, 9, 5});
    // The stamp is taken at 9:05 and sets the old file's date; the panel then stamps 9:06, so only
    // the date differs.
    StampSaveDate(theScriptEngine->saveDate);
    ASSERT_TRUE(SaveToSlot(0, ""));
    const std::vector<uint8_t> before = File(0);
    h_->host().clock.SetLocalTime({2024, 3, 7, 9, 6});
    h_->host().dialogs.Clear();
    // quickState 5 and save state 10 are the two panels' pressed states.
    auto pressing = [&] { return c.quick ? theScriptEngine->quickState == 5 : SaveState() == 10; };
    if (c.quick) {
      Open(AppMode::QuickSave);
      ASSERT_TRUE(Until([] { return theScriptEngine->quickState == 3; }));
    } else {
      Open(AppMode::Save);
      ASSERT_TRUE(SaveTo(3));
      OpenSlotPanel(0);
    }
    h_->Click(340, 370);
    // The press has to start within 5 frames of the click.
    ASSERT_TRUE(Until(pressing, 5));
    res::WorkerPool::Shared().WaitIdle();  // the staged write done well before the press ends
    // The record is staged in exactly one temp file beside the slot file, and the slot file itself
    // is untouched at this point.
    EXPECT_EQ(testsupport::OwnTempsOf(saveDir / "savefile00.sav").size(), 1u) << "written ahead, beside the file";
    if (c.readOnlyDuringPress) {
      std::filesystem::permissions(saveDir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    int pressFrames = 0;
    // Every frame of the press, the file must still hold the old bytes; the loop gives up after
    // 100 frames.
    while (pressing() && pressFrames < 100) {
      EXPECT_EQ(File(0), before) << "frame " << pressFrames << " of the press";
      h_->Frame(16);
      ++pressFrames;
    }
    ASSERT_FALSE(pressing());
    // Ten frames at 16 ms are only 160 ms, a bound well under the press's full length.
    EXPECT_GT(pressFrames, 10) << "the press lasts 400 ms";
    // Write permission is given back before files are read or the next case saves.
    std::filesystem::permissions(saveDir, std::filesystem::perms::owner_all);
    std::vector<std::string> said;
    for (const auto& box : h_->Boxes()) {
      if (box.captionUtf8 == "Error") said.push_back(box.textUtf8);
    }
    if (c.readOnlyDuringPress) {
      EXPECT_EQ(File(0), before);
      EXPECT_EQ(said, std::vector<std::string>{"save\\savefile00.sav: cannot be written: read-only folder"});
    } else {
      // What a save at the press's end writes: the same story, date and comment, saved at once into another slot.
      ASSERT_TRUE(SaveToSlot(9, ""));
      EXPECT_NE(File(0), before);
      EXPECT_EQ(File(0), File(9));
      EXPECT_TRUE(said.empty());
      // Once the file is replaced, no temp is left beside it.
      EXPECT_TRUE(testsupport::OwnTempsOf(saveDir / "savefile00.sav").empty());
    }
    if (!c.quick) {
      ASSERT_TRUE(SaveTo(3));
      h_->Click(400, 300, 2);
    }
    ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
  }
}

// The chosen slot's file is read while the load panel is up; a file replaced before Yes (same name, other bytes) is
// what the load applies.
TEST_F(SaveLoad, AFileReplacedWhileTheLoadPanelIsUpLoadsItsNewBytes) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "as read");
    // Each case starts a fresh program, so the record the first case loads cannot carry over into
    // the second.
    Start();
    StoryAt(11);
    ASSERT_TRUE(SaveToSlot(3, "first"));
    ASSERT_TRUE(SaveToSlot(4, "second"));
    // The load screen is opened by hand, without Open, so no snapshot is taken.
    theScriptEngine->openedInGame = 1;
    theApp->returnMode = theApp->mode;
    theApp->mode = AppMode::Load;
    ASSERT_TRUE(LoadTo(3));
    ClickAt(SlotX(3), SlotY(3));
    ASSERT_TRUE(LoadTo(8));
    // Waiting for the pool lets the panel's read of slot 3 finish before the file is changed.
    res::WorkerPool::Shared().WaitIdle();
    if (replaced) {
      const std::vector<uint8_t> other = File(4);
      // Slot 3's file gets slot 4's bytes under the same name, which differ only in their comment.
      game_.Write("save/savefile03.sav", std::string(other.begin(), other.end()));
    }
    ClickAt(340, 370);
    ASSERT_TRUE(Until([] { return theApp->mode == AppMode::Message; }));
    // The comment shows which bytes the load applied: "second" only when the file was replaced.
    EXPECT_EQ(std::string(theSaveRecord.comment), replaced ? "second" : "first");
  }
}
