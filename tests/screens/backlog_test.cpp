// The backlog through the real program: opening on the newest page, keys, arrows, wheel and drag over a table of
// history sizes, voice replay, leaving; and the entries' layout through box glyphs whose colours name them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "platform/cp932.h"
#include "scenario/script_engine.h"
#include "screen_sheets.h"
#include "screens/backlog_screen.h"
#include "support/fake_glyph_source.h"

namespace {

using namespace screentest;

// The mode each test treats as the story: Open makes it the backlog's return mode, and setting
// theApp->mode back to it between cases leaves the backlog before the next one opens.
constexpr AppMode kStory = AppMode::Unused7;

// Backlog rows hold CP932 bytes, so UTF-8 test text is converted here; a conversion with no value
// gives an empty string.
std::string Sjis(const std::string& utf8) { return plat::Utf8ToCp932(utf8).value_or(std::string{}); }

// Clears the whole 256-byte field first and copies at most 255 bytes, so the row always keeps a
// zero at its end; longer text is cut at byte 255.
void SetRow(char (&row)[256], const std::string& bytes) {
  std::memset(row, 0, sizeof row);
  std::memcpy(row, bytes.data(), std::min<size_t>(bytes.size(), 255));
}

// Starts the real program with the backlog sheets and interface sounds written, dialogs quiet, and
// the fake glyph source set before Start so the layout positions below can be worked out from its
// numbers.
class Backlog : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBacklogSheets(h);
    WriteInterfaceSounds(h);
    fake = static_cast<mvtest::FakeGlyphSource*>(h.host().glyphs.get());
    fake->ascent = 22;
    fake->undefinedAdvance = 26;
    h.host().dialogs.quiet = true;
    ASSERT_EQ(h.Start(), StartResult::Running);
    h.MouseMove(10, 596);  // below the last slot: no area
    h.Frame();
  }

  // Rows read "row 0", "row 1" and so on; with voices they alternate v0.ogg and v1.ogg by row
  // parity, otherwise their voice names are empty.
  void Fill(int rows, bool voices = false) {
    theApp->backlogCount = rows;
    for (int r = 0; r < rows; ++r) {
      SetRow(theApp->backlogText[r], "row " + std::to_string(r));
      SetRow(theApp->backlogVoice[r], voices ? "v" + std::to_string(r % 2) + ".ogg" : "");
    }
  }
  // The story's part, then frames with Ctrl held through the fade-in.
  void Open() {
    // The snapshot's colour 0x204060 is what the screen must show again once the backlog has
    // closed; Ctrl held through three 1 ms frames hurries the fade-in so the tests find state 2
    // right after.
    delete ScreenSnapshot;
    ScreenSnapshot = FilledPicture(0x204060);
    theApp->returnMode = kStory;
    theApp->mode = AppMode::Backlog;
    h.KeyDown(vk::Control);
    h.Frames(3, 1);
    h.KeyUp(vk::Control);
    h.Frame(1);
  }
  // The backlog screen sits at the Backlog mode's index; dynamic_cast gives null if that entry is
  // of another type, which the first test asserts against.
  BacklogScreen* Screen() { return dynamic_cast<BacklogScreen*>(theApp->screens[static_cast<int>(AppMode::Backlog)]); }
  // Moving and running a frame before the click lets the hover follow the cursor first; the two
  // frames after it let the click be handled.
  void ClickAt(int x, int y, int button = 1) {
    h.MouseMove(x, y);
    h.Frame(1);
    h.Click(x, y, button);
    h.Frames(2, 1);
  }
  // One frame with the key held, then release: in the 250-row case a single Page Up moves the
  // first entry four rows, 246 to 242.
  void Key(int vk) {
    h.KeyDown(vk);
    h.Frame(1);
    h.KeyUp(vk);
    h.Frame(1);
  }

  mvtest::ShellHarness h;
  mvtest::FakeGlyphSource* fake = nullptr;
};

TEST_F(Backlog, PageThumbKeysArrowsAndWheelOverHistorySizes) {
  struct Case {
    int rows;
    int first;     // on opening
    int thumb;     // its offset on opening, or -1 when not drawn
    int steps[5];  // first entry after Page Up, down arrow, wheel down, wheel up, up arrow
  };
  // Four slots to a page: 250 rows open at 250 - 4 = 246 with the thumb at its bottom offset 478;
  // five rows open at 1; three or fewer rows draw no thumb.
  const Case cases[] = {
      {0, 0, -1, {0, 0, 0, 0, 0}},
      {3, 0, -1, {0, 0, 0, 0, 0}},
      {4, 0, 0, {0, 0, 0, 0, 0}},
      {5, 1, 478, {0, 1, 1, 0, 0}},
      {250, 246, 478, {242, 243, 244, 243, 242}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Fill(c.rows);
    h.MouseMove(10, 596);
    Open();
    BacklogScreen* s = Screen();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->state, 2);
    EXPECT_EQ(s->firstEntry, c.first);
    EXPECT_EQ(s->thumbOffset, std::max(c.thumb, 0));
    // Below the up arrow at the top, above the down arrow at the bottom.
    const int thumbY = std::max(c.thumb, 0) + 62 + (c.thumb < 200 ? 20 : 5);
    EXPECT_EQ(Near(h.ScreenPixel(770, thumbY), kThumb), c.thumb >= 0) << "thumb drawn or not";
    Key(vk::Prior);
    EXPECT_EQ(s->firstEntry, c.steps[0]);
    // Judged by the steps table: a click at (775, 578) moves one row down, one at (775, 50) one
    // row up.
    ClickAt(775, 578);
    EXPECT_EQ(s->firstEntry, c.steps[1]);
    h.MouseMove(10, 596);
    h.Frame(1);
    h.Wheel(-1);
    h.Frame(1);
    EXPECT_EQ(s->firstEntry, c.steps[2]);
    h.Wheel(1);
    h.Frame(1);
    EXPECT_EQ(s->firstEntry, c.steps[3]);
    ClickAt(775, 50);
    EXPECT_EQ(s->firstEntry, c.steps[4]);
    if (c.rows > 4) {
      // For 250 rows the last step leaves entry 242: 242 x 478 / 246 = 470.
      EXPECT_EQ(s->thumbOffset, c.steps[4] * 478 / (c.rows - 4));
    }
    // Leaves the backlog so the next case opens it afresh.
    theApp->mode = kStory;
    h.Frame(1);
  }
}

// Held keys repeat each frame: five frames of Page Up take 246 to 226, three of Page Down to 238,
// and five more stop at 246 instead of 258.
TEST_F(Backlog, HeldPageKeysScrollFourRowsAFrameAndArrowsSelectThenScroll) {
  Fill(250);
  Open();
  BacklogScreen* s = Screen();
  h.KeyDown(vk::Prior);
  h.Frames(5, 1);
  EXPECT_EQ(s->firstEntry, 246 - 20);
  h.KeyUp(vk::Prior);
  h.KeyDown(vk::Next);
  h.Frames(3, 1);
  EXPECT_EQ(s->firstEntry, 246 - 8);
  h.Frames(5, 1);
  EXPECT_EQ(s->firstEntry, 246) << "up to the last page";
  h.KeyUp(vk::Next);
  h.Frame(1);

  // Up from no area selects slot 4, then 3, 2, 1, with the cursor inside each slot; then Up scrolls.
  auto& warps = h.host().window.Warps();
  for (int slot : {4, 3, 2, 1}) {
    Key(vk::Up);
    ASSERT_FALSE(warps.empty());
    // Slot 4 puts the cursor at y = 8 + 146 x 3 + 118 = 564, slot 1 at 126.
    EXPECT_EQ(warps.back(), std::make_pair(739, 8 + 146 * (slot - 1) + 118)) << slot;
    EXPECT_EQ(s->hoveredArea, slot);
  }
  // Up on slot 1 no longer selects but scrolls back one row.
  Key(vk::Up);
  EXPECT_EQ(s->firstEntry, 245);
  for (int slot : {2, 3, 4}) {
    Key(vk::Down);
    EXPECT_EQ(s->hoveredArea, slot);
  }
  Key(vk::Down);
  EXPECT_EQ(s->firstEntry, 246) << "Down on slot 4 scrolls";
}

// The expected entry moves the thumb from 478 up by 200 pixels, to 278, and scales it by 246 over
// 486: 278 x 246 / 486 = 140.
TEST_F(Backlog, ThumbDragScrollsByTheCursor) {
  Fill(250);
  Open();
  BacklogScreen* s = Screen();
  h.MouseMove(775, 300);
  h.Frame(1);
  h.ButtonDown(775, 300);
  h.Frame(1);
  // Only the second frame after the press sees the drag begun.
  h.Frame(1);  // the drag starts
  EXPECT_EQ(s->dragging, 1);
  h.MouseMove(775, 100);  // 200 pixels up the track
  h.Frame(1);
  EXPECT_EQ(s->firstEntry, int((478 - 200) * 246LL / 486));
  h.ButtonUp(775, 100);
  h.Frame(1);
  h.Frame(1);
  EXPECT_EQ(s->dragging, 0);
}

// Five rows open at entry 1, so slot 1 shows row 1 with v1.ogg, the 400 ms tone; slot 2 shows row
// 2, whose voice is cleared, and slot 3 shows row 3, voiced.
TEST_F(Backlog, AClickReplaysAVoiceOverAPlayingOneAndRightClickStopsIt) {
  ASSERT_TRUE(WriteTone(h, "voice/v0.ogg", 440, 800));
  ASSERT_TRUE(WriteTone(h, "voice/v1.ogg", 660, 400));
  ASSERT_TRUE(WriteTone(h, "voice/long.ogg", 330, 1500));
  Fill(5, true);
  SetRow(theApp->backlogVoice[2], "");
  Open();
  // A channel already playing the 1500 ms tone, so the click must replace it rather than start a
  // first one.
  VoiceChannel* playing = voiceChannel = new VoiceChannel();
  ASSERT_TRUE(playing->PlayFile("long.ogg"));
  playing->Start(false);

  ClickAt(100, 20);  // slot 1: row 1, voiced
  ASSERT_NE(voiceChannel, nullptr);
  EXPECT_NEAR(voiceChannel->TotalSeconds(), 0.4, 0.01) << "the row's voice replaced the long one";
  EXPECT_FALSE(voiceChannel->IsFinished());
  EXPECT_TRUE(Near(h.ScreenPixel(600, 140), kVoiceFrame, 8)) << "the voice frame behind the hovered entry";
  EXPECT_NE(h.ScreenPixel(741, 100), 0xFF0000u) << "its last 12 columns are left out";
  h.WritePng("backlog_page.png");

  VoiceChannel* replay = voiceChannel;
  ClickAt(100, 170);  // slot 2: row 2 has no voice
  EXPECT_EQ(voiceChannel, replay);
  theSettings.voiceOff = 1;
  ClickAt(100, 320);  // slot 3, voiced, but voices are off
  EXPECT_EQ(voiceChannel, replay);
  theSettings.voiceOff = 0;

  // The right click stops the voice and puts the screen in state 3; the frames after it run until
  // the mode changes, bounded at 100.
  ClickAt(300, 300, 2);
  EXPECT_EQ(voiceChannel, nullptr);
  EXPECT_EQ(Screen()->state, 3);
  for (int i = 0; i < 100 && theApp->mode == AppMode::Backlog; ++i) h.Frame(20);
  EXPECT_EQ(theApp->mode, kStory);
  EXPECT_EQ(h.ScreenPixel(300, 300), 0x204060u);
}

// Style 0 must not ask for the vertical face on closing; style 1 must.
TEST_F(Backlog, ClosingRestoresTheVerticalFontOnlyInTheVerticalStyle) {
  for (int style : {0, 1}) {
    SCOPED_TRACE(style);
    Fill(2);
    theScriptEngine->windowStyle = static_cast<uint8_t>(style);
    Open();
    fake->setFontCalls.clear();
    ClickAt(770, 25);  // the close button: flash, fade, return
    for (int i = 0; i < 100 && theApp->mode == AppMode::Backlog; ++i) h.Frame(20);
    EXPECT_EQ(theApp->mode, kStory);
    const bool vertical = std::any_of(fake->setFontCalls.begin(), fake->setFontCalls.end(),
                                      [](const auto& c) { return c.face == plat::Face::VerticalMincho; });
    EXPECT_EQ(vertical, style != 0);
  }
  theScriptEngine->windowStyle = 0;
}

// Layout: box glyphs, each character its own grey, found in a black picture by their colour.
class BacklogLayout : public Backlog {
 protected:
  // A black 800 x 600 page, so only the drawn glyph boxes have colour.
  void SetUp() override {
    Backlog::SetUp();
    page = FilledPicture(0);
  }
  void TearDown() override { delete page; }

  // Each box is advance - 2 wide and 10 high with origin (1, 22), filled with a grey of its own,
  // 40, 60, 80 and so on by definition order, so a character is found by colour alone.
  void Box(const std::string& utf8, int advance = 26) {
    const std::string s = Sjis(utf8);
    const uint16_t code = s.size() == 1 ? uint8_t(s[0]) : uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
    plat::GlyphMetrics m;
    m.blackBoxX = uint32_t(advance - 2);
    m.blackBoxY = 10;
    m.originX = 1;
    m.originY = 22;
    m.cellIncX = advance;
    fake->DefineBoth(code, m, std::vector<uint8_t>(m.blackBoxX * m.blackBoxY, uint8_t(40 + 20 * boxes++)));
  }
  // Top-left corners of every box of a character drawn in a colour with the dense glyph (or the ruby's light one).
  std::vector<std::pair<int, int>> Find(const std::string& utf8, uint32_t rgb, bool light = false) {
    // Draws the character once on a blank scratch picture to learn the colour the renderer makes
    // of its grey in rgb, read at (2, 2) inside the box drawn at pen (0, 0).
    Picture scratch;
    scratch.CreateKeyed(40, 40);
    scratch.FillRect(0, 0, 40, 40, 0);
    const std::string s = Sjis(utf8);
    if (light) {
      // Rubies are drawn at size 12; the size goes back to 26, the one Draw uses.
      theTextFont->Create(12, FontKind::Mincho);
      theTextFont->DrawGlyphLight(&scratch, 0, 0, s.c_str(), rgb);
      theTextFont->DrawGlyphLight(&scratch, 0, 0, s.c_str(), rgb);
      theTextFont->Create(26, FontKind::Mincho);
    } else {
      theTextFont->DrawGlyphDense(&scratch, 0, 0, s.c_str(), rgb);
    }
    const uint32_t colour = PixelOf(&scratch, 2, 2);
    std::vector<std::pair<int, int>> found;
    // A pixel is a box's corner when neither its left nor its upper neighbour has the colour;
    // touching boxes of one character would count once.
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        if (PixelOf(page, x, y) != colour) continue;
        if ((x == 0 || PixelOf(page, x - 1, y) != colour) && (y == 0 || PixelOf(page, x, y - 1) != colour)) {
          found.emplace_back(x, y);
        }
      }
    }
    return found;
  }
  // Draws a single row from entry 0 on a cleared page with the 26-pixel font.
  void Draw(const std::string& text, const std::string& speaker = "") {
    page->FillRect(0, 0, 800, 600, 0);
    theApp->backlogCount = 1;
    SetRow(theApp->backlogText[0], text);
    SetRow(theApp->backlogSpeaker[0], speaker);
    theTextFont->Create(26, FontKind::Mincho);
    screen.DrawEntries(page, 0);
  }

  BacklogScreen screen;
  Picture* page = nullptr;
  int boxes = 0;
};

TEST_F(BacklogLayout, PensLineBreaksTagsRubiesChoicesAndSpeakers) {
  for (const char* c : {"あ", "い", "。", "※", "カ", "ド", "る"}) Box(c);
  using P = std::vector<std::pair<int, int>>;
  const std::string a = Sjis("あ");
  std::string line;
  // Each full-width character is two bytes, so 23 of them fill a line of 46; lines start at pen x
  // 111, the first at y 34.
  for (int i = 0; i < 23; ++i) line += a;  // 46 bytes: one full line

  Draw(line + a);
  P pens = Find("あ", 0xFFFFFF);
  ASSERT_EQ(pens.size(), 24u);
  EXPECT_EQ(pens[22], std::make_pair(111 + 22 * 26, 34)) << "the 23rd character ends the first line";
  EXPECT_EQ(pens[23], std::make_pair(111, 70)) << "the 24th begins the second, 36 pixels lower";

  Draw(a + Sjis("＄い"));
  EXPECT_EQ(Find("い", 0xFFFFFF), (P{{111, 70}})) << "the break mark ends the line and is not drawn";

  Draw(line + Sjis("。い"));
  EXPECT_EQ(Find("。", 0xFFFFFF), (P{{111 + 23 * 26, 34}})) << "a line-start character hangs at the line's end";
  EXPECT_EQ(Find("い", 0xFFFFFF), (P{{111, 70}}));

  for (const char* tags : {"#b(0)se_bell#", "#f(2)[1]#", "#p(2)[0]250:(3)[2]550#", "#v(0)kad_0002#", "#x"}) {
    Draw(tags + Sjis("い"));
    EXPECT_EQ(Find("い", 0xFFFFFF), (P{{111, 34}})) << tags << " is stepped over";
  }
  fake->setFontCalls.clear();
  Draw("#s20#" + Sjis("い"));
  ASSERT_FALSE(fake->setFontCalls.empty());
  EXPECT_EQ(fake->setFontCalls.back().height, 20) << "the size tag sets the font and it stays";

  Draw(Sjis("<あ<る>い"));
  // The reading takes no advance of its own: い follows the base あ at 111 + 26 = 137.
  EXPECT_EQ(Find("る", 0xFFFFFF, true), (P{{118 + 13 - 6 - 6 + 1, 24}})) << "the reading centred over its base";
  EXPECT_EQ(Find("い", 0xFFFFFF), (P{{137, 34}}));
  // A reading that fits raises no message box; the wrapped one below raises exactly one.
  EXPECT_TRUE(h.Boxes().empty());

  std::string wrapped;
  for (int i = 0; i < 22; ++i) wrapped += a;
  Draw(wrapped + Sjis("<ああ<る>"));
  EXPECT_EQ(Find("る", 0xFFFFFF, true), (P{{118 + 22 * 26 - 12 + 1, 24}}))
      << "a wrapped base: the reading at its start";
  ASSERT_EQ(h.Boxes().size(), 1u);
  EXPECT_EQ(h.Boxes()[0].textUtf8, "Not Disp");
  EXPECT_EQ(h.Boxes()[0].captionUtf8, "るび");

  Draw(Sjis("※あ※"));
  EXPECT_EQ(Find("※", 0xF000FF), (P{{378 - 13 * 2 - 8 + 1, 66}, {378 - 13 * 2 - 8 + 1 + 52, 66}})) << "violet, centred";

  Draw(Sjis("い"), Sjis("カド"));
  EXPECT_EQ(Find("カ", 0xFFFF00), (P{{54 - 10 - 8 + 1, 10}})) << "the speaker in yellow";
  EXPECT_EQ(Find("ド", 0xFFFF00), (P{{54 - 10 - 8 + 1 + 26, 10}}));
}

// No pixel checks: each row passes when drawing it, from an in-range first entry and from -3 and
// 249, completes.
TEST_F(BacklogLayout, HostileRowsStayInsideTheirFields) {
  Box("あ");
  const std::vector<std::string> rows = {
      std::string(256, 'a'),                                      // no zero at all
      std::string(255, 'a') + "\x82",                             // a lead byte before the end
      "#b(0)" + std::string(251, 'x'),                            // an unclosed tag
      "<" + std::string(100, 'a') + "<" + std::string(154, 'b'),  // an unclosed ruby reading
      std::string(254, ' ') + "#s",                               // a tag cut by the field's end
  };
  for (const std::string& row : rows) {
    page->FillRect(0, 0, 800, 600, 0);
    theApp->backlogCount = 4;
    for (int r = 0; r < 4; ++r) {
      // Copies all 256 bytes, without the zero SetRow keeps at the end.
      std::memcpy(theApp->backlogText[r], row.data(), std::min<size_t>(row.size(), 256));
      std::memcpy(theApp->backlogSpeaker[r], row.data(), std::min<size_t>(row.size(), 256));
    }
    screen.DrawEntries(page, 0);
    screen.DrawEntries(page, -3);
    screen.DrawEntries(page, 249);
  }
  theApp->backlogCount = 100000;  // a damaged count reads as 250 rows
  screen.DrawEntries(page, 248);
  screen.DrawScrollBar(nullptr, page, 246);
  // 246 x 478 / 246 puts the thumb at its bottom, 478.
  EXPECT_EQ(screen.thumbOffset, 478);
  theApp->backlogCount = -7;
  // A negative count gives offset 0, here with a null first argument.
  screen.DrawScrollBar(nullptr, page, 0);
  EXPECT_EQ(screen.thumbOffset, 0);
}

}  // namespace
