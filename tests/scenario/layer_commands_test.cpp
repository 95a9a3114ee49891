// Layer and screen-state commands through the running program, and damaged operands of every stage, layer and sound
// command kept inside their tables.
#include <cstring>
#include <string>

#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "story_commands_fixture.h"

namespace {

using storytest::MakeBmp32;
using storytest::PixelOf;
using storytest::Solid24;

constexpr uint32_t kStage = 0x406080;
constexpr uint32_t kLayer = 0xC0A020;

class LayerCommandsTest : public storytest::StoryCommandsTest {
 protected:
  void SetUp() override {
    h_.WriteGameFile("bmp/ov24.bmp", Solid24(64, 64, kLayer));
    h_.WriteGameFile("bmp/ov32.bmp", MakeBmp32(64, 64, [](int, int) { return 0xFF000000u | kLayer; }));
    h_.WriteGameFile("system/window.bmp", Solid24(783, 171, 0x111111));
    h_.WriteGameFile("system/window2.bmp", Solid24(756, 562, 0x222222));
    h_.WriteGameFile("system/window3.bmp", Solid24(700, 500, 0x333333));
    StartProgram();
  }
};

// Blends `s` over `d` one channel at a time, with weight `w` out of 256, and leaves the top byte
// zero. For example, at weight 1 the low bytes, layer 0x20 over stage 0x80, give (0x20 × 1 >> 8) +
// (0x80 × 254 >> 8) = 0 + 127 = 0x7F.
uint32_t Weighted(uint32_t d, uint32_t s, uint32_t w) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t dc = (d >> (8 * c)) & 0xFF, sc = (s >> (8 * c)) & 0xFF;
    // Each weighted part is shifted down on its own before the sum, so the two roundings add up.
    // The sum is capped at 255 so that it cannot spill into the next channel's byte.
    out |= std::min<uint32_t>(255, (sc * w >> 8) + (dc * (255 - w) >> 8)) << (8 * c);
  }
  return out;
}

// In layerMotion the first index is the field and the second is the layer, so every expectation
// below reads column 3.
TEST_F(LayerCommandsTest, SetLayerMotionAtLevel300) {
  Run("SetLayerMotion layer=3 x=1 y=2 w=3 h=4 sx=5 sy=6 sw=7 sh=8 level=300");
  const auto& m = theScriptEngine->layerMotion;
  // Row 8 is expected at -45, which is none of the operands. Row 17 keeps the level exactly as
  // given, 300, with no cap at 256.
  EXPECT_EQ(m[8][3], -45);
  EXPECT_EQ(m[17][3], 300);
  // Rows 0-7 and rows 9-16 both receive the eight operands in written order (x, y, w, h, sx, sy,
  // sw, sh = 1..8), which is why k + 1 is expected in both runs.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(m[k][3], k + 1);
    EXPECT_EQ(m[9 + k][3], k + 1);
  }
  // The command also leaves the layer number it handled in the engine's index.
  EXPECT_EQ(theScriptEngine->index, 3);
}

TEST_F(LayerCommandsTest, DrawLayerByDepthAndLevel) {
  struct Case {
    const char* file;
    int level;
    uint32_t expected;
  };
  // The 24-bit overlay uses the level directly as the weight. For the 32-bit one, level 1 leaves
  // the stage as it was and level 2 gives what weight 1 gives. Level 256 shows the layer's own
  // colour at both depths.
  const Case cases[] = {
      {"ov24.bmp", 0, kStage},
      {"ov24.bmp", 1, Weighted(kStage, kLayer, 1)},
      {"ov24.bmp", 2, Weighted(kStage, kLayer, 2)},
      {"ov24.bmp", 256, kLayer},
      {"ov32.bmp", 0, kStage},
      {"ov32.bmp", 1, kStage},
      {"ov32.bmp", 2, Weighted(kStage, kLayer, 1)},
      {"ov32.bmp", 256, kLayer},
  };
  for (const Case& c : cases) {
    // Each case refills picture 0 with the kStage value first, so no earlier draw shows through.
    // The overlay is placed at (10, 20) with a 64 × 64 size but a 30 × 30 source rectangle.
    Run("FillPicture picture=0 colour=0x406080\nLoadOverlay layer=1 name=\"" + std::string(c.file) +
        "\"\nSetLayerMotion layer=1 x=10 y=20 w=64 h=64 sx=0 sy=0 sw=30 sh=30 level=" + std::to_string(c.level) +
        "\nDrawLayer layer=1");
    Picture* stage = PictureTable[PictureSlot::Stage];
    // (10, 20) and (39, 49) are the first and last pixels of the 30 × 30 area drawn from (10, 20).
    EXPECT_EQ(PixelOf(stage, 10, 20), c.expected) << c.file << " level " << c.level;
    EXPECT_EQ(PixelOf(stage, 39, 49), c.expected) << c.file << " level " << c.level;
    // Drawn unscaled from the 30 x 30 source.
    EXPECT_EQ(PixelOf(stage, 40, 20), kStage) << c.file << " level " << c.level;
  }
}

TEST_F(LayerCommandsTest, StartShakeWithCtrlHeldDoesNothing) {
  // Holding Ctrl alone is enough for StartShake to leave the shake inactive. The same command
  // without Ctrl starts it with the given amplitude and period.
  theMouseState->ctrl = 1;
  Run("StartShake kind=3 loop=1 amplitude=6 period=200");
  EXPECT_EQ(theScriptEngine->shake.active, 0);
  theMouseState->ctrl = 0;
  Run("StartShake kind=3 loop=1 amplitude=6 period=200");
  EXPECT_EQ(theScriptEngine->shake.active, 1);
  EXPECT_EQ(theScriptEngine->shake.phase, 2);
  EXPECT_EQ(theScriptEngine->shake.amplitude, 6);
  EXPECT_EQ(theScriptEngine->shake.period, 200u);
  Run("StopShake");
  EXPECT_EQ(theScriptEngine->shake.active, 0);
}

TEST_F(LayerCommandsTest, WindowStyleTwoKeepsTheCompositeAndStyleOneRebuildsIt) {
  Run("SetWindowStyle style=1");
  // Style 1 builds the composite from window3.bmp, the only 700-wide skin, and moves the pen to x
  // 712.
  Picture* vertical = EnginePictures.windowComposite;
  ASSERT_NE(vertical, nullptr);
  EXPECT_EQ(vertical->Width(), 700);
  EXPECT_EQ(theScriptEngine->penX, 712);
  Run("SetWindowStyle style=2");
  // Pointer equality shows that style 2 kept the style-1 composite, while its skin is the 756-wide
  // window2.bmp.
  EXPECT_EQ(EnginePictures.windowComposite, vertical);
  EXPECT_EQ(EnginePictures.windowSkin->Width(), 756);
  EXPECT_EQ(theScriptEngine->windowStyle, 2);
  Run("SetWindowStyle style=0");
  // Style 0 makes a new composite from the 783-wide window.bmp.
  EXPECT_EQ(EnginePictures.windowComposite->Width(), 783);
}

// Each damaged command runs and leaves every table as it was outside its own entries.
TEST_F(LayerCommandsTest, DamagedOperandsStayInsideTheirTables) {
  h_.WriteGameFile("bmp/bg.bmp", Solid24(800, 600, 0x102030));
  // 251 bytes plus ".wav" make a 255-byte script string, the longest a string operand holds.
  const std::string longName(251, 'a');
  // 84 two-byte characters: the 128-byte fields end at a character boundary.
  std::string wide;
  for (int i = 0; i < 84; ++i) wide += "雪";
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"slot 10",
       "LoadCharacter slot=10 name=\"kad100a.bmp\"\nShowCharacter slot=10 face=0 x=1 y=0\n"
       "ShowCharacterFaded slot=200 face=1 time=5"},
      {"picture 67",
       "LoadBackground picture=67 name=\"bg.bmp\"\nLoadDayBackground picture=255 name=\"bg.bmp\"\n"
       "FillPicture picture=67 colour=1\nBlackOut picture=90\nCopyRect picture=67 source=0 w=5 h=5\n"
       "CreatePicture picture=200 width=4 height=4"},
      {"pictures 0 and 64 missing",
       "LoadBackground picture=0 name=\"none.bmp\"\n"
       "LoadDayBackground picture=64 name=\"none.bmp\"\nCreatePicture picture=64 width=3 height=3"},
      {"picture 10-66", "LoadBackground picture=20 name=\"bg.bmp\"\nFillPicture picture=30 colour=5"},
      {"huge picture", "CreatePicture picture=21 width=65535 height=65535"},
      {"layer 5",
       "LoadOverlay layer=5 name=\"bg.bmp\"\nSetLayerMotion layer=5 level=300\nSetLayerTarget layer=9 time=5\n"
       "FadeLayer layer=5 time=5\nStartTimer layer=255\nDrawLayer layer=5"},
      {"channel 4", "PlaySe channel=4 loop=1 name=\"x\"\nPlaySeFadeIn channel=4 time=5 name=\"x\""},
      {"face 99",
       "LoadBackground picture=1 name=\"bg.bmp\"\nLoadCharacter slot=2 name=\"kad100a.bmp\"\n"
       "ShowCharacter slot=2 face=99 x=400 y=0"},
      {"255-byte names", "PlayBgm loop=1 name=\"" + longName + ".wav\"\nPlaySe channel=1 loop=1 name=\"" + wide +
                             "\"\nLoadCharacter slot=9 name=\"" + longName + "\"\nPlayVoice name=\"" + longName + "\""},
  };
  for (const Case& c : cases) {
    Picture* stage = PictureTable[PictureSlot::Stage];
    Picture* screen = PictureTable[PictureSlot::Screen];
    const int stageWidth = stage->Width();
    std::vector<uint8_t> settingsBefore(sizeof theSettings);
    std::memcpy(settingsBefore.data(), &theSettings, sizeof theSettings);
    // backlogCount is set to 1 before each case.
    theApp->backlogCount = 1;
    Run(c.script);
    // Before each case the screen pointer, the stage width and a byte copy of the settings are
    // taken. After the run all three must be unchanged, whatever the case wrote to its own
    // entries.
    EXPECT_EQ(PictureTable[PictureSlot::Screen], screen) << c.what;
    EXPECT_EQ(PictureTable[PictureSlot::Stage]->Width(), stageWidth) << c.what;
    EXPECT_EQ(std::memcmp(settingsBefore.data(), &theSettings, sizeof theSettings), 0) << c.what;
    // Both sound names must end within their 128-byte fields, even after a 255-byte name.
    for (const char* field : {theApp->bgmName, theApp->loopSoundName}) EXPECT_LT(std::strlen(field), 128u) << c.what;
  }
  // The 65535 × 65535 CreatePicture leaves picture 21 either absent or zero wide.
  EXPECT_EQ(PictureTable[21] != nullptr ? PictureTable[21]->Width() : 0, 0);
  // Picture 20 keeps the 800-wide bg.bmp loaded by the "picture 10-66" case, a later case having
  // changed nothing there.
  EXPECT_EQ(PictureTable[20] != nullptr ? PictureTable[20]->Width() : 0, 800);
  // The 251-byte slot name is cut to 127 bytes plus its terminator.
  EXPECT_STREQ(theApp->slotNames[9], std::string(127, 'a').c_str());
  // The 255-byte BGM name is cut to the same 127 bytes.
  EXPECT_EQ(std::strlen(theApp->bgmName), 127u);
  EXPECT_EQ(std::strlen(theApp->loopSoundName), 126u);  // 63 characters: the 64th would not fit with its zero
  // A 251-byte voice operand is stored as 255 bytes in lineVoice, four more than the name.
  EXPECT_EQ(std::strlen(theScriptEngine->lineVoice), 255u);
}

}  // namespace
