// Assembler and disassembler of the script text form: layouts, round trips and refusals.
#include "scenario/script_asm.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/script_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testsupport::AssembleScript;

// One line per valid opcode, every operand set to a value other than 0, with the fixed length and the place of the
// string-length byte the command layout gives (written out here, not taken from the code under test).
struct OpcodeCase {
  int value;
  const char* line;
  int fixedBytes;
  int stringLengthByte;  // -1: none
};

const OpcodeCase kEveryOpcode[] = {
    {0, "Message text=\"こんにちは＄#v(a)#\"", 4, 3},
    {1, "EndScript", 4, -1},
    {2, "LoadScript name=\"0206-02-00.s\"", 4, 3},
    {3, "SetAppMode mode=24", 4, -1},
    {4, "SetVar var=127 value=-2", 8, -1},
    {5, "AddVar var=1 value=2147483647", 8, -1},
    {6, "JumpIfEqual var=1 value=-1 target=top", 16, -1},
    {7, "JumpIfNotEqual var=2 value=3 target=top", 16, -1},
    {8, "JumpIfGreater var=3 value=4 target=top", 16, -1},
    {9, "JumpIfLess var=4 value=5 target=top", 16, -1},
    {10, "JumpIfGreaterEqual var=5 value=6 target=top", 16, -1},
    {11, "JumpIfLessEqual var=6 value=7 target=top", 16, -1},
    {12, "SetMessageId id=59999", 8, -1},
    {13, "Jump target=top", 8, -1},
    {14, "Wait time=1500", 8, -1},
    {15, "LoadBackground picture=1 name=\"bg02.bmp\"", 4, 3},
    {16, "LoadDayBackground picture=1 name=\"bg03.bmp\"", 4, 3},
    {17, "ClearCharacters", 4, -1},
    {18, "LoadCharacter slot=2 name=\"kad100a.bmp\"", 4, 3},
    {19, "ShowCharacter slot=2 face=3 x=400 y=-10", 8, -1},
    {20, "Transition code=39 time=500", 8, -1},
    {21, "Quake kind=15 time=800", 8, -1},
    {22, "FillPicture picture=1 colour=0x00ffffff", 8, -1},
    {23, "TintStage alpha=128 red=10 green=20 blue=30", 8, -1},
    {24, "Pan picture=1 easing=4 blend=3 fromX=-100 fromY=5 toX=0 toY=-600 time=3000", 20, -1},
    {25, "CopyRect picture=1 x=10 y=20 source=3 sx=30 sy=40 w=50 h=60", 20, -1},
    {26, "CreatePicture picture=9 width=800 height=600", 8, -1},
    {27, "ShowChoices set=99", 4, -1},
    {28, "ClearChoices", 4, -1},
    {29, "AddChoice text=\"進む\" target=top", 8, 2},
    {30, "SetFlag scene=14", 4, -1},
    {33, "SetGlobalFlag flag=-1", 4, -1},
    {34, "PlayBgm loop=1 name=\"ama03\"", 8, 7},
    {35, "StopBgm", 4, -1},
    {36, "FadeOutBgm b3=1 time=2000", 8, -1},
    {37, "PlayBgmFadeIn loop=1 time=1000 name=\"ama04.ogg\"", 12, 8},
    {38, "LowerBgm", 4, -1},
    {39, "PlayVoice loop=2 name=\"yur0001\"", 8, 7},
    {40, "PlaySe channel=1 loop=1 name=\"amb_rain\"", 8, 7},
    {41, "StopSe", 4, -1},
    {42, "FadeOutAmbient b3=2 time=700", 8, -1},
    {43, "PlaySeFadeIn channel=1 time=300 name=\"amb_wind\"", 12, 8},
    {44, "SetDay day=-1", 4, -1},
    {45, "SetSnowStyle style=2", 4, -1},
    {46, "Eyecatch variant=1", 4, -1},
    {47, "BlackOut picture=1", 4, -1},
    {48, "Reserved48 w1=1 w2=-2", 12, -1},
    {49, "Reserved49 w1=3", 8, -1},
    {50, "Reserved50 w1=4", 8, -1},
    {51, "SetScriptTag tag=1", 4, -1},
    {52, "JumpIfGlobalFlag flag=2 target=top", 8, -1},
    {53, "LoadOverlay layer=4 name=\"fog.bmp\"", 4, 3},
    {54, "SetLayerTarget layer=1 easing=2 x=1 y=2 w=3 h=4 sx=5 sy=6 sw=7 sh=-8 time=900", 24, -1},
    {55, "BalloonMessage x=120 y=-40 text=\"ふきだし\"", 10, 8},
    {56, "SetScreenEffect effect=100", 4, -1},
    {57, "SetWindowStyle style=1", 4, -1},
    {58, "ReleaseOverlays", 4, -1},
    {59, "SetLayerMotion layer=2 x=10 y=20 w=30 h=40 sx=50 sy=60 sw=70 sh=80 level=300", 24, -1},
    {60, "FadeLayer layer=3 direction=1 time=400", 8, -1},
    {61, "TintFade index=1 time=600 alpha=255 red=1 green=2 blue=3", 12, -1},
    {62, "WaitTimer layer=4 time=1200", 8, -1},
    {63, "ResetLayerMotion", 4, -1},
    {64, "StartTimer layer=1", 4, -1},
    {65, "DrawLayer layer=2", 4, -1},
    {66, "Reserved66 value=7 w1=8", 8, -1},
    {67, "ShowCharacterFaded slot=3 face=1 time=250", 8, -1},
    {68, "EmoteIcon slot=2 icon=7 time=900", 8, -1},
    {69, "ShowSelectBase", 4, -1},
    {70, "SelectBackdrop", 4, -1},
    {71, "ChapterCurtain chapter=6", 4, -1},
    {72, "HideWindow", 4, -1},
    {73, "StartShake kind=6 loop=1 amplitude=-12 period=250", 12, -1},
    {74, "StopShake", 5, -1},
};

TEST(ScriptAsm, EveryOpcodeHasItsLayoutAndRoundTrips) {
  ASSERT_EQ(std::size(kEveryOpcode), 73u);
  std::string text = "top:\n";
  for (const auto& c : kEveryOpcode) text += std::string(c.line) + "\n";
  const Bytes plain = AssembleScript(text);

  // Walk the bytes with the lengths written in the table above.
  size_t at = 0;
  for (const auto& c : kEveryOpcode) {
    SCOPED_TRACE(c.line);
    ASSERT_LT(at + 1, plain.size());
    EXPECT_EQ(plain[at], c.value);
    EXPECT_EQ(plain[at + 1], c.fixedBytes);
    size_t stringLength = c.stringLengthByte >= 0 ? plain[at + c.stringLengthByte] : 0;
    if (c.stringLengthByte >= 0) {
      EXPECT_GT(stringLength, 0u);
    }
    at += c.fixedBytes + stringLength;
  }
  EXPECT_EQ(at, plain.size());

  // The disassembly names every command and gives the same bytes back.
  const std::string listing = scriptasm::Disassemble(plain);
  EXPECT_EQ(listing.find("\nraw "), std::string::npos) << listing;
  EXPECT_EQ(AssembleScript(listing), plain);
  std::istringstream lines(listing);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "L0:");
  for (const auto& c : kEveryOpcode) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.substr(0, line.find(' ')), std::string(c.line).substr(0, std::string(c.line).find(' ')));
  }
}

TEST(ScriptAsm, CommandsMatchTheLayoutByteForByte) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"SetVar var=0x102 value=-2", {0x04, 0x08, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"a:\nJumpIfLess var=5 value=0x01020304 target=a",
       {0x09, 0x10, 0, 0, 5, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0}},
      // "あ" is 0x82 0xA0 in Shift-JIS; the length sits in byte 3 and no zero follows.
      {"Message text=\"あA\"", {0x00, 0x04, 0x00, 0x03, 0x82, 0xA0, 'A'}},
      // AddChoice keeps the length in byte 2 and the target in word 1; the label points past the first command.
      {"EndScript\nb:\nAddChoice text=\"x\" target=b", {0x01, 0x04, 0, 0, 0x1D, 0x08, 0x01, 0, 4, 0, 0, 0, 'x'}},
      {"BalloonMessage x=-1 y=2 text=\"\\x00z\"", {0x37, 0x0A, 0, 0, 0xFF, 0xFF, 0x02, 0x00, 0x02, 0x00, 0x00, 'z'}},
      {"StartShake kind=2 loop=1 amplitude=300 period=0x10000", {0x49, 0x0C, 2, 1, 0x2C, 0x01, 0, 0, 0, 0, 1, 0}},
      {"StopShake\nraw 1f 00 ff", {0x4A, 0x05, 0, 0, 0, 0x1F, 0x00, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AssembleScript(c.text), c.bytes);
  }
}

TEST(ScriptAsm, StoredFormIsComplemented) {
  const Bytes plain = {0x00, 0xFF, 0x12};
  EXPECT_EQ(scriptasm::Complement(plain), (Bytes{0xFF, 0x00, 0xED}));
}

TEST(ScriptAsm, DamagedBytesComeBackUnchanged) {
  const Bytes cases[] = {
      {0x1F, 0x04, 0x00, 0x00},                                            // invalid opcode
      {0x0D, 0x00, 0, 0, 0, 0, 0, 0},                                      // header length 0
      {0x00, 0x04, 0x00, 0x09, 'a'},                                       // string past the end
      {0x04, 0x06, 0x01, 0x00, 0x05, 0, 0, 0},                             // header shorter than the fixed bytes
      {0x18, 0x14, 1, 2, 3, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // Pan bytes 5-7 set
      {0x00, 0x04, 0x00, 0x02, 0x82, 0x00, 0x01, 0x04, 0x00, 0x00},        // text with a lone lead byte
      {0x0D, 0x08, 0, 0, 0x03, 0, 0, 0},                                   // jump into the middle of a command
      {0x4A, 0x05, 0, 0},                                                  // fixed bytes past the end
  };
  for (const auto& plain : cases) {
    const std::string listing = scriptasm::Disassemble(plain);
    SCOPED_TRACE(listing);
    EXPECT_EQ(AssembleScript(listing), plain);
  }
}

// Any bytes at all come back from their listing: commands that the named form cannot hold fall back to raw lines.
TEST(ScriptAsm, ListingsOfArbitraryBytesRoundTrip) {
  std::mt19937 random(12345);
  for (int round = 0; round < 500; ++round) {
    Bytes plain(random() % 80);
    for (auto& b : plain) b = random() % 3 == 0 ? static_cast<uint8_t>(random()) : 0;  // sparse, like real operands
    // Mostly plausible commands: a valid opcode and its usual header length at the front.
    if (plain.size() >= 2 && round % 2 == 0) {
      plain[0] = static_cast<uint8_t>(random() % 75);
      plain[1] = static_cast<uint8_t>(4 * (1 + random() % 6));
    }
    const std::string listing = scriptasm::Disassemble(plain);
    SCOPED_TRACE(listing);
    ASSERT_EQ(AssembleScript(listing), plain);
  }
}

TEST(ScriptAsm, RefusesBadText) {
  const char* cases[] = {
      "Mesage text=\"a\"",                 // unknown opcode
      "SetVar var=70000",                  // past 16 bits
      "SetAppMode mode=256",               // past a byte
      "Jump target=nowhere",               // unknown label
      "Message text=\"abc",                // unclosed string
      "Message text=\"\\q\"",              // unknown escape
      "Wait time=1 time=2",                // operand twice
      "Wait delay=5",                      // no such operand
      "raw 1 2",                           // raw bytes need two digits
      "a:\na:\nEndScript",                 // label twice
      "LoadScript name=\"\xE2\x98\x83\"",  // a snowman has no Shift-JIS form
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(scriptasm::Assemble(text, &error).has_value()) << text;
    EXPECT_NE(error.find("line "), std::string::npos) << text;
  }
  std::string longText(256, 'a');
  std::string error;
  EXPECT_FALSE(scriptasm::Assemble("Message text=\"" + longText + "\"", &error).has_value());
}

}  // namespace
