// Message markup through box glyphs: where each character lands, line breaks, the "＄" rules, the forbidden-character
// hang, rubies, the font size, and the tags' edge cases.
#include "scenario/message_markup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/sound/sound_channel.h"
#include "message_test_util.h"

namespace {

using msgtest::Pen;
using Pens = std::vector<Pen>;
using msgtest::Sjis;

// Each character the tests draw gets a box glyph of the given width: 26 for the full-width set and
// 13 for "A". The expected pen positions below are sums of these widths.
class MarkupTest : public ::testing::Test, public msgtest::BoxGlyphProgram {
 protected:
  void SetUp() override {
    ASSERT_TRUE(started);
    for (const char* ch : {"あ", "い", "う", "え", "お", "雪", "。", "＄", "ッ", "カ", "ド"}) Box(ch, 26);
    Box("A", 13);
    Box("ゆ", 12, 10);  // reading glyphs are small and end above the base line
    Box("き", 12, 10);
  }
  static std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }
};

// The speaker row starts at (48, 12) and the text row at (62, 51). Each glyph advances the pen by
// its width: 62 + 26 = 88 for A, 88 + 13 = 101 for い, and 101 + 26 = 127, the final penX.
TEST_F(MarkupTest, GlyphsFollowThePenAndTheSpeakerSitsAboveTheText) {
  engine->speakerName = Sjis("カド");
  ShowPage(Sjis("あAい"));
  EXPECT_EQ(Find("カ"), (Pens{{48, 12}}));
  EXPECT_EQ(Find("ド"), (Pens{{74, 12}}));
  EXPECT_EQ(Find("あ"), (Pens{{62, 51}}));
  EXPECT_EQ(Find("A"), (Pens{{88, 51}}));
  EXPECT_EQ(Find("い"), (Pens{{101, 51}}));
  // Step 3 marks a completed page.
  EXPECT_EQ(engine->modeStep, 3);
  EXPECT_EQ(engine->penX, 127);
}

TEST_F(MarkupTest, LinesBreakAfter46BytesAndAForbiddenCharacterHangsAtTheEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Pen> lastOfLine, after;  // the character ending line 1 ("。" or "い"), the one after it ("う")
  };
  const Case cases[] = {
      {"46 bytes then a plain character", Repeat(Sjis("あ"), 22) + Sjis("い") + Sjis("う"), {{634, 51}}, {{62, 90}}},
      {"46 bytes then 。", Repeat(Sjis("あ"), 23) + Sjis("。う"), {{660, 51}}, {{88, 90}}},
      {"45 bytes and a single byte", Repeat(Sjis("あ"), 22) + "A" + Sjis("い") + Sjis("う"), {{647, 51}}, {{62, 90}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWindowPictures(783, 171);
    ShowPage(c.text);
    // The hang case is told apart by its text holding 。. The "う" it expects is fixed at (62, 90).
    const bool hang = c.text.find(Sjis("。")) != std::string::npos;
    EXPECT_EQ(Find(hang ? "。" : "い"), c.lastOfLine);
    if (hang) {
      EXPECT_EQ(Find("う"), (Pens{{62, 90}}));
    } else {
      EXPECT_EQ(Find("う"), c.after);
    }
  }
}

TEST_F(MarkupTest, ALineBreakMarkIsEatenOnlyDirectlyAfterAGlyph) {
  struct Case {
    const char* name;
    std::string text;
    bool ctrlSkipAll;
    std::vector<Pen> marks, after;  // drawn "＄" characters; the "う" after them
  };
  const std::string mark = Sjis("＄");
  // A ＄ right after a glyph is eaten and breaks the line. At the start, or after a tag, it is
  // drawn as a glyph. Doubled, the first breaks the line and the second is drawn at (62, 90), with
  // う after it at 88. With Ctrl skipping every message, neither mark is drawn and う lands on the
  // third line at y 129.
  const Case cases[] = {
      {"after a glyph", Sjis("あ") + mark + Sjis("う"), false, {}, {{62, 90}}},
      {"at the start", mark + Sjis("う"), false, {{62, 51}}, {{88, 51}}},
      {"after a tag", "#s26#" + mark + Sjis("う"), false, {{62, 51}}, {{88, 51}}},
      {"twice", Sjis("あ") + mark + mark + Sjis("う"), false, {{62, 90}}, {{88, 90}}},
      {"twice, skipped with Ctrl on every message", Sjis("あ") + mark + mark + Sjis("う"), true, {}, {{62, 129}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWindowPictures(783, 171);
    // Ctrl is released after each case and skipMode only after the loop. Both are shared state
    // that later tests read.
    theSettings.skipMode = c.ctrlSkipAll ? 1 : 0;
    theMouseState->ctrl = c.ctrlSkipAll ? 1 : 0;
    ShowPage(c.text);
    EXPECT_EQ(Find("＄"), c.marks);
    EXPECT_EQ(Find("う"), c.after);
    theMouseState->ctrl = 0;
  }
  theSettings.skipMode = 0;
}

TEST_F(MarkupTest, RubyStandsTwelvePixelsOverItsBaseAndNotAcrossALineBreak) {
  ShowPage(Sjis("<雪<ゆき>う"));
  // Base 雪 spans x 62-88; the 4-byte reading starts at 13 + 62 - 2 x 6 = 63, 12 px above the line's top (51).
  EXPECT_EQ(Find("雪"), (Pens{{62, 51}}));
  EXPECT_EQ(Find("ゆ", true), (Pens{{63, 39}}));
  EXPECT_EQ(Find("き", true), (Pens{{75, 39}}));
  EXPECT_EQ(Find("う"), (Pens{{88, 51}}));

  ResetWindowPictures(783, 171);
  // Twenty-two あ use 44 bytes, so the two-character base 雪雪 runs across the 46-byte break. Its
  // reading is then dropped, and う follows the second 雪 at (88, 90).
  ShowPage(Repeat(Sjis("あ"), 22) + Sjis("<雪雪<ゆき>う"));
  EXPECT_EQ(Find("雪").size(), 2u);
  EXPECT_TRUE(Find("ゆ", true).empty());
  EXPECT_TRUE(Find("き", true).empty());
  EXPECT_EQ(Find("う"), (Pens{{88, 90}}));

  // A ruby left open by one page does not close on the next one's first "<".
  ShowPage(Sjis("あ<い"));
  ResetWindowPictures(783, 171);
  // The first "<" of this page opens a new ruby, so its reading sits where it does on a fresh
  // page.
  ShowPage(Sjis("<雪<ゆき>う"));
  EXPECT_EQ(Find("ゆ", true), (Pens{{63, 39}}));
}

TEST_F(MarkupTest, SizeTagHoldsUntilARubySetsTheStorySizeBack) {
  fake->setFontCalls.clear();
  ShowPage("#s18#" + Sjis("あ"));
  EXPECT_EQ(theTextFont->Height(), 18);  // the size outlives its message
  fake->setFontCalls.clear();
  // The font calls come in order: 18 for the tag, 12 for the reading, then 26, the story size,
  // after the ruby.
  ShowPage("#s18#" + Sjis("あ<い<ゆ>う"));
  std::vector<int> heights;
  for (const auto& call : fake->setFontCalls) heights.push_back(call.height);
  EXPECT_EQ(heights, (std::vector<int>{18, 12, 26}));
  EXPECT_EQ(theTextFont->Height(), 26);
}

// Tags run on their own: the index each returns and what each does.
TEST_F(MarkupTest, TagEdgeCases) {
  PictureTable[3] = nullptr;
  struct Case {
    const char* name;
    std::string tag;
    int index;     // of the "#" in its message
    int expected;  // index returned
    std::function<void()> check;
  };
  auto slotFace = [](int slot, int face) { return [=] { EXPECT_EQ(theApp->slotFace[slot], face); }; };
  const std::string longName(200, 'a');
  // RunTextTag gets a pointer to the "#" and its index, and returns the index just past what it
  // consumed. An unknown letter takes only two bytes (7 → 9), and an unclosed tag stops two bytes
  // on. The "unclosed size" case expects 14 only because the "negative size" case before it left
  // that height, so the order of the cases matters.
  const Case cases[] = {
      {"unknown letter", "#x12#", 7, 9, [] {}},
      {"lone #", "#", 254, 256, [] {}},
      {"size", "#s20#", 0, 5, [] { EXPECT_EQ(theTextFont->Height(), 20); }},
      {"size 0 is the story size", "#s0#", 0, 4, [] { EXPECT_EQ(theTextFont->Height(), 26); }},
      {"size beyond 32 bits", "#s99999999999#", 0, 14, [] { EXPECT_EQ(theTextFont->Height(), 128); }},
      {"negative size", "#s-14#", 0, 6, [] { EXPECT_EQ(theTextFont->Height(), 14); }},
      {"unclosed size", "#s40", 3, 5, [] { EXPECT_EQ(theTextFont->Height(), 14); }},
      {"face: slot 3 face 12", "#f(3)[12]#", 0, 10, slotFace(3, 12)},
      {"face: slot 12 is slot 2", "#f(12)[7]#", 10, 20, slotFace(2, 7)},
      {"face unclosed", "#f(4)[9]", 0, 2, slotFace(4, 0)},
      {"stage: face 12 is face 2", "#p(3)[12]100#", 0, 13,
       [] {
         // Face 12 is stored as face 2 when given through the stage tag.
         EXPECT_EQ(theApp->slotFace[3], 2);
         EXPECT_EQ(theApp->slotX[3], 100);
         EXPECT_EQ(theApp->slotShown[3], 1);
       }},
      {"stage: a fourth entry is ignored", "#p(1)[0]10:(2)[1]20:(3)[2]30:(4)[3]40#", 0, 38,
       [] {
         // Only the first three entries are applied: slot 3 shows at x 30, and slot 4 stays
         // hidden.
         EXPECT_EQ(theApp->slotShown[3], 1);
         EXPECT_EQ(theApp->slotX[3], 30);
         EXPECT_EQ(theApp->slotShown[4], 0);
       }},
      {"stage unclosed", "#p(5)[1]300", 0, 2, [] { EXPECT_EQ(theApp->slotShown[5], 0); }},
      {"sound on channel 5 plays nothing", "#b(5)se_bell#", 0, 13,
       [] {
         // With channel 5 no effect channel is created at all.
         for (SeChannel* c : effectChannels) EXPECT_EQ(c, nullptr);
       }},
      {"sound never names the ambient loop", "#b(2)se_bell.wav#", 0, 17,
       [] {
         EXPECT_NE(effectChannels[2], nullptr);
         // The bell plays on channel 2, and the ambient name set before the case is left as it
         // was.
         EXPECT_STREQ(theApp->loopSoundName, "amb_rain.ogg");
       }},
      {"voice", "#v(0)kad_0002#", 0, 14,
       [this] {
         // The voice name gets ".ogg" appended. The tag also puts the program into the voice wait
         // with a chained voice.
         EXPECT_STREQ(engine->pendingVoice, "kad_0002.ogg");
         EXPECT_EQ(theApp->mode, AppMode::VoiceWait);
         EXPECT_EQ(engine->voiceChained, 1);
       }},
      {"voice name kept to 127 bytes", "#v(1)" + longName + "#", 0, 206,
       [this] { EXPECT_EQ(std::string(engine->pendingVoice), std::string(127, 'a') + ".ogg"); }},
      {"voice unclosed", "#v(1)kad_0003", 0, 2, [this] { EXPECT_STREQ(engine->pendingVoice, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Faces, shown flags, the ambient name, the pending voice, the mode and every effect channel
    // are reset, so each check sees only the effects of its own tag.
    std::memset(theApp->slotFace, 0, sizeof theApp->slotFace);
    std::memset(theApp->slotShown, 0, sizeof theApp->slotShown);
    std::strcpy(theApp->loopSoundName, "amb_rain.ogg");
    std::memset(engine->pendingVoice, 0, sizeof engine->pendingVoice);
    theApp->mode = AppMode::Message;
    engine->voiceChained = 0;
    for (SeChannel*& ch : effectChannels) {
      delete ch;
      ch = nullptr;
    }
    // The tag at its index of a message: the bytes before it are text.
    const std::string message = std::string(static_cast<size_t>(c.index), 'A') + c.tag;
    EXPECT_EQ(engine->RunTextTag(message.c_str() + c.index, c.index), c.expected);
    c.check();
  }
}

TEST_F(MarkupTest, SoundTagFollowsCtrlSkipModeAndTheReadFlag) {
  struct Case {
    int ctrl, skipMode, read, seOff;
    bool plays;
  };
  // Without Ctrl the bell plays. Ctrl alone silences it. Ctrl with skipMode 1 plays it unless
  // message 77 is marked read. seOff silences it in every case.
  const Case cases[] = {
      {0, 0, 0, 0, true}, {1, 0, 0, 0, false}, {1, 1, 0, 0, true}, {1, 1, 1, 0, false}, {0, 0, 0, 1, false},
  };
  // Message 77 selects which read flag the cases set.
  engine->messageId = 77;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ctrl " << c.ctrl << " skipMode " << c.skipMode << " read " << c.read);
    delete effectChannels[0];
    effectChannels[0] = nullptr;
    theMouseState->ctrl = static_cast<uint8_t>(c.ctrl);
    theSettings.skipMode = static_cast<uint8_t>(c.skipMode);
    theSettings.messageRead[77] = static_cast<uint8_t>(c.read);
    theSettings.seOff = static_cast<uint8_t>(c.seOff);
    engine->RunTextTag("#b(0)se_bell#", 0);
    EXPECT_EQ(effectChannels[0] != nullptr, c.plays);
  }
  // Ctrl, skipMode and seOff are shared with later tests and are put back to zero.
  theMouseState->ctrl = 0;
  theSettings.skipMode = theSettings.seOff = 0;
}

// A face tag restores the face area from the clean background, then draws the cell of its face on Screen and Stage.
TEST_F(MarkupTest, FaceTagDrawsItsCellOnScreenAndStage) {
  auto solid = [](int w, int h, uint32_t colour) {
    auto* p = new Picture();
    p->CreateKeyed(w, h);
    p->FillRect(0, 0, w, h, colour);
    return p;
  };
  PictureTable[PictureSlot::BackUp] = solid(800, 600, 0x102030);
  PictureTable[2] = solid(200, 600, 0x405060);  // body: x0 = 250 - 100 = 150
  // Face sheet of sprite 0's cells (118 x 98), five columns; cell k is filled with colour 0x0A0A0A x k, opaque.
  auto* sheet = new Picture();
  sheet->image->Create(5 * 118, 3 * 98);
  for (int k = 0; k < 15; ++k) {
    sheet->FillRect((k % 5) * 118, (k / 5) * 98, 118, 98, 0xFF000000u | (0x0A0A0Au * static_cast<uint32_t>(k)));
  }
  FaceFrame[2] = sheet;
  SlotSpriteIds[2] = 0;  // face at (190, 160) in the body
  theApp->slotX[2] = 250;
  EXPECT_EQ(engine->RunTextTag("#f(2)[12]#", 0), 10);
  for (int slot : {PictureSlot::Screen, PictureSlot::Stage}) {
    Picture* p = PictureTable[slot];
    // The body's left edge at 150 plus the face's x 190 gives 340, the cell's left column. Pixel
    // (340 + 117, 160 + 97) is the last one of the 118 × 98 cell. Both must hold cell 12's colour,
    // 12 × 0x0A0A0A, on Screen and on Stage alike.
    EXPECT_EQ(*p->image->PixelAddress(340, 160) & 0xFFFFFF, 0x0A0A0Au * 12);
    EXPECT_EQ(*p->image->PixelAddress(340 + 117, 160 + 97) & 0xFFFFFF, 0x0A0A0Au * 12);
  }
  EXPECT_EQ(theApp->slotFace[2], 12);

  delete FaceFrame[2];
  FaceFrame[2] = nullptr;
  h.host().dialogs.Clear();
  // With no face sheet in slot 2, the tag shows a box captioned "Error:SetScrCharSet".
  engine->RunTextTag("#f(2)[1]#", 0);
  ASSERT_EQ(h.Boxes().size(), 1u);
  EXPECT_EQ(h.Boxes()[0].textUtf8, "Not FaceFrame");
  EXPECT_EQ(h.Boxes()[0].captionUtf8, "Error:SetScrCharSet");
  // The face area is restored from the clean background; no face is drawn over it.
  EXPECT_EQ(*PictureTable[PictureSlot::Screen]->image->PixelAddress(340, 160) & 0xFFFFFF, 0x102030u);
}

TEST(MarkupTests, LineStartTestReadsOnlyWhereACharacterStarts) {
  // A terminator followed by a readable byte: the test must stop at the terminator and never look
  // at the 'A'.
  const char end[2] = {'\0', '\x41'};
  EXPECT_FALSE(IsLineStartForbidden(end));
  EXPECT_TRUE(IsLineStartForbidden("\x83\x62"));   // ッ
  EXPECT_FALSE(IsLineStartForbidden("\x81\x5b"));  // ー
  // Each code of KinsokuChars, split into its high and low byte and terminated, must test as
  // forbidden at a line start.
  for (uint16_t code : KinsokuChars) {
    const char pair[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
    EXPECT_TRUE(IsLineStartForbidden(pair)) << std::hex << code;
  }
  EXPECT_TRUE(IsLeadByte("\x80"));
  EXPECT_TRUE(IsLeadByte("\xb1"));  // half-width katakana count as lead bytes in messages
  EXPECT_FALSE(IsLeadByte("\x7f"));
  EXPECT_EQ(CharacterBytes("\x82"), 0);  // a lead byte before the terminator ends the text
}

TEST_F(MarkupTest, AMessageOf255BytesWithATagOnItsLastByteCompletes) {
  // 125 あ make 250 bytes, and the 5-byte tag ends exactly on byte 255.
  const std::string text = Repeat(Sjis("あ"), 125) + "#s26#";
  ASSERT_EQ(text.size(), 255u);
  ShowPage(text);
  EXPECT_EQ(engine->modeStep, 3);
  // textIndex stops at 255, the end of the text, and the page still reaches step 3.
  EXPECT_EQ(engine->textIndex, 255);
}

}  // namespace
