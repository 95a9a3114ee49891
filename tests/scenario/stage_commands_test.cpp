// The stage commands through the running program: backgrounds, characters with their faces, the day band, tint,
// black-out and the gallery flags, checked by the colours of generated pictures.
#include <string>

#include "engine/runtime/settings.h"
#include "scenario/character_tables.h"
#include "story_commands_fixture.h"

namespace {

using storytest::MakeBmp32;
using storytest::PixelOf;
using storytest::Solid24;

constexpr uint32_t kBackground = 0x102030;
constexpr uint32_t kBody = 0xA00000;
constexpr uint32_t kBand = 0x303060;
// Face cell (column c, row r) of a sheet: a colour that names it.
uint32_t FaceColour(int column, int row) {
  return 0x00C000u | uint32_t(column * 40 + 10) << 16 | uint32_t(row * 90 + 20);
}
uint32_t DayLabelColour(int column, int row) { return 0x800000u | uint32_t(column * 50) << 8 | uint32_t(row * 20); }
uint32_t StripColour(int strip) { return 0x004000u | uint32_t(strip * 8); }

class StageCommandsTest : public storytest::StoryCommandsTest {
 protected:
  void SetUp() override {
    h_.WriteGameFile("bmp/bg.bmp", Solid24(800, 600, kBackground));
    // 300 wide, opaque; the cells of the kad rows are 118 x 98.
    h_.WriteGameFile("chara/kad100a.bmp", MakeBmp32(300, 600, [](int, int) { return 0xFF000000u | kBody; }));
    h_.WriteGameFile("chara/kad100af.bmp",
                     MakeBmp32(590, 196, [](int x, int y) { return 0xFF000000u | FaceColour(x / 118, y / 98); }));
    h_.WriteGameFile("chara/zzz100a.bmp", MakeBmp32(300, 600, [](int, int) { return 0xFF000000u | kBody; }));
    h_.WriteGameFile("chara/zzz100af.bmp", MakeBmp32(590, 196, [](int, int) { return 0xFF0000FFu; }));
    h_.WriteGameFile("chara/plainf.bmp", MakeBmp32(7, 3, [](int, int) { return 0xFF00FF00u; }));
    h_.WriteGameFile("system/obi.bmp", MakeBmp32(800, 64, [](int, int) { return 0xFF000000u | kBand; }));
    h_.WriteGameFile("system/day.bmp",
                     MakeBmp32(450, 300, [](int x, int y) { return 0xFF000000u | DayLabelColour(x / 150, y / 30); }));
    h_.WriteGameFile("system/day2.bmp",
                     MakeBmp32(65, 348, [](int, int y) { return 0xFF000000u | StripColour(y / 12); }));
    // Black whose alpha grows down the picture.
    h_.WriteGameFile("system/black.bmp",
                     MakeBmp32(800, 600, [](int, int y) { return uint32_t(std::min(255, y / 2)) << 24; }));
    StartProgram();
  }
};

TEST_F(StageCommandsTest, CharacterEdgeCases) {
  Run(R"(
    LoadBackground picture=1 name="bg.bmp"
    LoadCharacter slot=2 name="kad100a.bmp"
    LoadCharacter slot=3 name="zzz100a.bmp"
    LoadCharacter slot=4 name="plain"
    ShowCharacter slot=3 face=0 x=600 y=0
    ShowCharacter slot=2 face=0 x=400 y=0
  )");
  Picture* stage = PictureTable[PictureSlot::BaseFrame];
  // A 300-wide body at x 400 is drawn from 250.
  EXPECT_EQ(PixelOf(stage, 249, 300), kBackground);
  EXPECT_EQ(PixelOf(stage, 250, 300), kBody);
  EXPECT_EQ(PixelOf(stage, 549, 599), kBody);
  // A name outside the sprite table: sprite 384, no face, no box.
  EXPECT_EQ(SlotSpriteIds[3], kNoSprite);
  EXPECT_EQ(PixelOf(stage, 600 - 150 + 190 + 5, 160 + 5), kBody);
  EXPECT_EQ(SlotSpriteIds[2], 0);
  // A name without a dot: the whole name and "f.bmp" is its face sheet.
  ASSERT_NE(FaceFrame[4], nullptr);
  EXPECT_EQ(FaceFrame[4]->Width(), 7);
  EXPECT_TRUE(h_.Boxes().empty());
  // The same drawing went onto the background with the characters.
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::BackgroundWithCharacters], 250, 300), kBody);
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::BackUp], 250, 300), kBackground);
  EXPECT_EQ(theApp->slotX[2], 400);
  EXPECT_EQ(theApp->slotShown[2], 1);
}

TEST_F(StageCommandsTest, FaceNComesFromColumnNMod5RowNDiv5AndOutsideTheSheetDrawsNothing) {
  struct Case {
    int face;
    uint32_t expected;
  };
  const Case cases[] = {{0, FaceColour(0, 0)}, {4, FaceColour(4, 0)}, {5, FaceColour(0, 1)},
                        {7, FaceColour(2, 1)}, {9, FaceColour(4, 1)}, {99, kBody}};
  for (const Case& c : cases) {
    Run("LoadBackground picture=1 name=\"bg.bmp\"\nLoadCharacter slot=2 name=\"KAD100A.BMP\"\n"
        "ShowCharacter slot=2 face=" +
        std::to_string(c.face) + " x=400 y=0");
    // The face lands at (x - w / 2 + 190, 160) with its 118 x 98 cell.
    EXPECT_EQ(PixelOf(PictureTable[1], 250 + 190, 160), c.expected) << "face " << c.face;
    EXPECT_EQ(PixelOf(PictureTable[1], 250 + 299, 160 + 97), c.expected) << "face " << c.face;
    EXPECT_EQ(PixelOf(PictureTable[1], 250 + 190, 160 + 98), kBody) << "face " << c.face;
    // The cell reaches past the body's right edge onto the background.
    EXPECT_EQ(PixelOf(PictureTable[1], 250 + 190 + 117, 160), c.face == 99 ? kBackground : c.expected);
  }
  EXPECT_TRUE(h_.Boxes().empty());
}

TEST_F(StageCommandsTest, ShowCharacterFadedDrawsAtTheLastShowCharacterPlace) {
  Run(R"(
    LoadBackground picture=1 name="bg.bmp"
    LoadCharacter slot=3 name="zzz100a.bmp"
    ShowCharacter slot=3 face=0 x=200 y=0
    LoadBackground picture=1 name="bg.bmp"
    LoadCharacter slot=2 name="kad100a.bmp"
    ShowCharacterFaded slot=2 face=1 time=600
  )");
  EXPECT_EQ(PixelOf(PictureTable[1], 49, 10), kBackground);
  EXPECT_EQ(PixelOf(PictureTable[1], 50, 10), kBody);
  EXPECT_EQ(PixelOf(PictureTable[1], 50 + 190, 160), FaceColour(1, 0));
  EXPECT_EQ(theApp->slotX[2], 200);
  EXPECT_EQ(theApp->slotFace[2], 1);
  EXPECT_EQ(theScriptEngine->duration, 600);
  // Only picture 1: the background with the characters keeps the clean stage.
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::BackgroundWithCharacters], 50, 10), kBackground);
}

// The "#p" tag redraws only the character layer: the stage being built keeps what the page drew, so the next
// transition still shows the old body, and the snow keeps its area.
TEST_F(StageCommandsTest, StageTagLeavesTheBaseFrameAndSnowAreaAlone) {
  Run(R"(
    LoadBackground picture=1 name="bg.bmp"
    LoadCharacter slot=2 name="kad100a.bmp"
    ShowCharacter slot=2 face=0 x=400 y=0
  )");
  Picture* baseFrame = PictureTable[PictureSlot::BaseFrame];
  ASSERT_EQ(PixelOf(baseFrame, 500, 300), kBody);
  theScriptEngine->snowArea = {10, 20, 330, 260};
  theScriptEngine->tintColour = 5;
  theScriptEngine->RunTextTag("#p(2)[0]100#", 0);  // the body now from -50 to 249
  ASSERT_EQ(PictureTable[PictureSlot::BaseFrame], baseFrame) << "the base frame kept, not rebuilt";
  EXPECT_EQ(PixelOf(baseFrame, 500, 300), kBody);
  EXPECT_EQ(theScriptEngine->snowArea.left, 10);
  EXPECT_EQ(theScriptEngine->snowArea.right, 330);
  EXPECT_EQ(theScriptEngine->snowArea.bottom, 260);
  EXPECT_EQ(theScriptEngine->tintColour, 0);
  EXPECT_EQ(theApp->slotX[2], 100);
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::Stage], 200, 300), kBody);
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::Stage], 500, 300), kBackground);

  Run("Transition code=39 time=0");
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::Stage], 500, 300), kBody);
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::Screen], 500, 300), kBody);
  EXPECT_EQ(PictureTable[PictureSlot::BaseFrame], nullptr);
  EXPECT_TRUE(h_.Boxes().empty());
}

TEST_F(StageCommandsTest, MissingPicturesShowTheirBoxesAndDrawNothing) {
  Run(R"(
    ShowCharacter slot=5 face=0 x=400 y=0
    ShowCharacterFaded slot=6 face=0 time=10
  )");
  ASSERT_EQ(h_.Boxes().size(), 2u);
  EXPECT_EQ(h_.Boxes()[0].textUtf8, "Not Base");
  EXPECT_EQ(h_.Boxes()[0].captionUtf8, "Error");
  EXPECT_EQ(h_.Boxes()[1].textUtf8, "Not Frame");
  EXPECT_EQ(h_.Boxes()[1].captionUtf8, "Error:SetScrCharSet");
}

TEST_F(StageCommandsTest, DayBandAndLabelByDay) {
  struct Case {
    int day;
    bool label;
  };
  for (const Case c : {Case{0, false}, Case{11, true}, Case{29, true}, Case{30, false}}) {
    Run("SetDay day=" + std::to_string(c.day) + "\nLoadDayBackground picture=1 name=\"bg.bmp\"");
    for (int picture : {1, PictureSlot::BackUp, PictureSlot::BackgroundWithCharacters}) {
      Picture* p = PictureTable[picture];
      EXPECT_EQ(PixelOf(p, 0, 0), kBand) << c.day;
      EXPECT_EQ(PixelOf(p, 0, 64), kBackground) << c.day;
      const int d = c.day - 1;
      EXPECT_EQ(PixelOf(p, 6, 16), c.label ? DayLabelColour(d / 10, d % 10) : kBand) << c.day;
      EXPECT_EQ(PixelOf(p, 20 + 64, 45 + 11), c.label ? StripColour(d) : kBand) << c.day;
      EXPECT_EQ(PixelOf(p, 6 + 150, 16), kBand) << c.day;
    }
    EXPECT_EQ(theScriptEngine->dayBandShown, 1);
  }
}

TEST_F(StageCommandsTest, TintAndBlackOutBlendByTheirWeights) {
  // Alpha 0 records the colour and leaves the stage.
  Run("LoadBackground picture=1 name=\"bg.bmp\"\nTintStage alpha=0 red=255 green=160 blue=64");
  EXPECT_EQ(uint32_t(theScriptEngine->tintColour), 0x00FFA040u);
  EXPECT_EQ(PixelOf(PictureTable[1], 5, 5), kBackground);

  Run("LoadBackground picture=1 name=\"bg.bmp\"\nTintStage alpha=64 red=255 green=160 blue=64");
  EXPECT_EQ(uint32_t(theScriptEngine->tintColour), 0x40FFA040u);
  auto mix = [](uint32_t d, uint32_t s, uint32_t a) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const uint32_t dc = (d >> (8 * c)) & 0xFF, sc = (s >> (8 * c)) & 0xFF;
      out |= std::min<uint32_t>(255, (sc * a >> 8) + (dc * (255 - a) >> 8)) << (8 * c);
    }
    return out;
  };
  EXPECT_EQ(PixelOf(PictureTable[1], 5, 5), mix(kBackground, 0xFFA040, 64));

  // The black-out darkens the clean background by the black picture's alpha (row / 2, at most 255).
  Run("LoadBackground picture=1 name=\"bg.bmp\"\nTintStage alpha=64 red=255 green=0 blue=0\nBlackOut picture=1");
  EXPECT_EQ(theScriptEngine->blackOut, 1);
  EXPECT_EQ(theScriptEngine->tintColour, 0);
  EXPECT_EQ(PixelOf(PictureTable[1], 5, 0), kBackground);
  EXPECT_EQ(PixelOf(PictureTable[1], 5, 599), 0u);
  const uint32_t half = PixelOf(PictureTable[1], 5, 256);  // alpha 128
  for (int c = 0; c < 3; ++c) {
    const int d = (kBackground >> (8 * c)) & 0xFF;
    EXPECT_NEAR(int((half >> (8 * c)) & 0xFF), d * 127 / 255, 1);
  }
}

TEST_F(StageCommandsTest, FillPictureRefreshesBackUpButNotTheStageWithCharacters) {
  Run("LoadBackground picture=1 name=\"bg.bmp\"\nFillPicture picture=1 colour=0x00445566");
  EXPECT_EQ(PixelOf(PictureTable[1], 10, 10), 0x445566u);
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::BackUp], 10, 10), 0x445566u);
  EXPECT_EQ(PixelOf(PictureTable[PictureSlot::BackgroundWithCharacters], 10, 10), kBackground);
  EXPECT_EQ(theApp->slotNames[1][0], '\x01');
  EXPECT_EQ(theApp->slotNames[1][1], '\0');
  EXPECT_EQ(theScriptEngine->backgroundColour, 0x445566);
}

TEST_F(StageCommandsTest, GalleryByteOfTheFirstMatchingNameComparedWithoutCase) {
  for (const char* name : {"E001.bmp", "e001K1.BMP", "f003a.bmp"}) {
    h_.WriteGameFile(std::string("bmp/") + name, Solid24(8, 8, 0x010203));
  }
  Run(R"(
    LoadBackground picture=1 name="E001.bmp"
    LoadOverlay layer=2 name="e001K1.BMP"
    LoadBackground picture=1 name="bg.bmp"
    LoadBackground picture=1 name="f003a.bmp"
  )");
  const uint8_t* seen = &theSettings.cgSeen[0][0][0];
  int set = 0;
  for (size_t i = 0; i < sizeof theSettings.cgSeen; ++i) set += seen[i] != 0;
  EXPECT_EQ(set, 3);
  EXPECT_EQ(seen[0], 1);                  // page 1, slot 1, variant 1
  EXPECT_EQ(seen[1], 1);                  // its second variant, by the overlay
  EXPECT_EQ(seen[5 * 240 + 18 * 12], 1);  // page 6, slot 19
  EXPECT_STREQ(theApp->slotNames[1], "f003a.bmp");
}

}  // namespace
