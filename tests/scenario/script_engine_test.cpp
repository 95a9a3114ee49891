// The script engine on the headless host: construction, loading, the interpreter's commands and damaged scripts.
#include "scenario/script_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/resource/pack_builder.h"
#include "engine/resource/pack_stages.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_ahead.h"
#include "platform/cp932.h"
#include "platform/headless/headless_host.h"
#include "scenario/script_asm.h"
#include "support/bmp_bytes.h"
#include "support/quiet_host.h"
#include "support/script_text.h"
#include "support/temp_tree.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testsupport::AssembleScript;

// A 24-bit BMP of one row of pixels given as 0xRRGGBB.
std::vector<uint8_t> OneRowBmp(const std::vector<uint32_t>& pixels) {
  // The picture is one row high, so the generator ignores its row argument and column x takes
  // pixels[x].
  return bmptest::MakeBmp24(static_cast<int>(pixels.size()), 1, [&pixels](int x, int) { return pixels[size_t(x)]; });
}

// Each test gets a fresh temporary tree as the host's root, a zeroed settings block and new global
// theApp and theScriptEngine objects; tests then write scripts under script/, call Start and drive
// frames with Run or Step.
class ScriptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is installed on the tree's root before the app and engine are built, and is kept so
    // Boxes can read the dialogs it recorded.
    host = testsupport::InstallQuietHost(tree.Root());
    // ResourceDirectories is shared between tests, so it is emptied here and again in TearDown;
    // otherwise directories from an earlier test could take part in lookups.
    ResourceDirectories::ClearAll();
    // Zeroed settings let each test check exactly which scene, ending and read flags its script
    // set.
    std::memset(&theSettings, 0, sizeof theSettings);
    theApp = new App(&host->window, nullptr);
    // The engine goes into the global theScriptEngine, which Engine and Offset dereference.
    theScriptEngine = new ScriptEngine(&host->window);
    theApp->mode = AppMode::Script;
  }
  void TearDown() override {
    delete theApp;  // deletes the engine too
    theApp = nullptr;
    // Cleared again so the next test starts from no directories.
    ResourceDirectories::ClearAll();
    // As at the window's end: nothing read ahead outlives the test's files.
    PictureCache::Shared().Clear();
    SoundAhead::Shared().Clear();
  }

  ScriptEngine& Engine() { return *theScriptEngine; }
  App& TheApp() { return *theApp; }
  const std::vector<plat::RecordingDialogs::Box>& Boxes() { return host->dialogs.Boxes(); }

  // The loader complements the file's bytes, so the assembled plain bytes are complemented here
  // into the stored form.
  void WriteScript(const std::string& name, const std::string& text) {
    tree.Write("script/" + name, scriptasm::Complement(AssembleScript(text)));
  }
  // Writes plain bytes as given, after the same complement, for scripts that the assembler's named
  // commands cannot express.
  void WriteRawScript(const std::string& name, const Bytes& plain) {
    tree.Write("script/" + name, scriptasm::Complement(plain));
  }
  // A failed ASSERT in a helper ends only this helper, so the test itself goes on and its later
  // checks fail instead.
  void Start(const std::string& name) {
    ASSERT_NE(Engine().LoadScript(name), nullptr) << name;
    // Set after the load so a test can start again after an earlier run left the mode at Title.
    theApp->mode = AppMode::Script;
  }
  // Frames of the story as far as this code goes: the interpreter while the mode is AppMode::Script, and the message
  // window's part of taking a page up (it counts the backlog row) before it hands back. Stops in any other mode.
  int Run(int maxFrames) {
    // Only interpreter calls are counted, not the message frames. For Message then EndScript:
    // frame 0 steps into Message mode, frame 1 counts the backlog row, frame 2 steps EndScript
    // into Title, and frame 3 breaks, returning 2.
    int steps = 0;
    for (int frame = 0; frame < maxFrames; ++frame) {
      if (theApp->mode == AppMode::Message) {
        theApp->backlogCount += 1;
        theApp->mode = AppMode::Script;
        continue;
      }
      // Wait, Choice, Title and the other modes end the run, so the caller sees the mode the
      // script reached.
      if (theApp->mode != AppMode::Script) break;
      Engine().Step();
      ++steps;
    }
    return steps;
  }
  // Compared with scriptSize, this shows whether the counter ran to the end of the script.
  int32_t Offset() const { return theScriptEngine->ProgramOffset(); }

  // Declared before host, so the members are destroyed in reverse order: host first, then the tree
  // it was rooted on.
  testsupport::TempTree tree;
  std::unique_ptr<plat::HeadlessHost> host;
};

TEST_F(ScriptEngineTest, StartsWithTheDocumentedState) {
  EXPECT_EQ(Engine().day, 6);
  EXPECT_EQ(Engine().snowStyle, 1);
  EXPECT_EQ(Engine().snowArea.left, 0);
  EXPECT_EQ(Engine().snowArea.right, 800);
  EXPECT_EQ(Engine().snowArea.bottom, 600);
  // A bitwise OR is zero only when every one of the five flags is zero.
  EXPECT_EQ(Engine().skipOn | Engine().autoOn | Engine().skipWaits | Engine().replayMode | Engine().pageAtOnce, 0);
  EXPECT_EQ(Engine().shake.active, 0);
  EXPECT_EQ(Engine().programCounter, nullptr);
  // The tables the icon animation walks: ends and lengths as listed.
  EXPECT_EQ(Engine().iconPathX[14], 519);
  EXPECT_EQ(Engine().iconPathX[26], 508);
  EXPECT_EQ(Engine().iconPathX[38], 514);
  EXPECT_EQ(Engine().iconPathY[38], 436);
  EXPECT_EQ(Engine().iconPathY2[33], 444);
  EXPECT_EQ(Engine().iconPathAlpha[8], 255);
  EXPECT_EQ(Engine().iconPathAlpha[30], 255);
  EXPECT_EQ(Engine().iconPathAlpha[31], 224);
  EXPECT_EQ(Engine().chapterTitleRects[5][1].w, 510);
  EXPECT_EQ(IconRects[36].right, 784);
  EXPECT_EQ(Engine().quickRects[2].left, 225);
  // Every snow particle starts on the screen.
  for (const auto& group : Engine().snowFlakes.groups) {
    for (int i = 0; i < 64; ++i) {
      EXPECT_GE(group.x[i], 0);
      EXPECT_LT(group.x[i], 800);
      EXPECT_GE(group.drift[i], -1);
      EXPECT_LE(group.drift[i], 1);
      EXPECT_GE(group.speed[i], 2);
      EXPECT_LE(group.speed[i], 5);
    }
  }
}

// Both ways of loading: at construction, and on the worker pool finished by AwaitSystemPictures (the program's start).
TEST(ScriptEngineSystemPictures, LoadedFromTheSystemFolderWithAKeyedComposite) {
  // Builds its own tree and host, with no fixture, because each engine here is built with an
  // explicit load mode and must also be destroyed inside the test.
  testsupport::TempTree tree;
  // Red, pure green and blue; the composite check below expects the green pixel to be keyed out.
  tree.Write("system/window.bmp", OneRowBmp({0xFF0000, 0x00FF00, 0x0000FF}));
  tree.Write("system/T_ICON.bmp", OneRowBmp({0x123456}));
  // Each pixel encodes its own position, so the corner read at (36, 22) proves the whole image was
  // decoded in place.
  tree.Write("system/select_p.bmp", bmptest::MakeBmp24(37, 23, [](int x, int y) { return uint32_t(x * 0x10101 + y); }));
  auto host = testsupport::InstallQuietHost(tree.Root());
  ResourceDirectories::ClearAll();
  // Both load modes must give the same pictures and the same cleanup.
  for (SystemPictureLoad load : {SystemPictureLoad::Now, SystemPictureLoad::OnPool}) {
    SCOPED_TRACE(load == SystemPictureLoad::Now ? "now" : "on the pool");
    {
      ScriptEngine engine(&host->window, load);
      engine.AwaitSystemPictures();
      engine.AwaitSystemPictures();  // a second wait changes nothing
      EXPECT_EQ(EnginePictures.windowSkin->Width(), 3);
      EXPECT_EQ(EnginePictures.emoteIcons->Width(), 1);
      ASSERT_EQ(EnginePictures.choiceBars->Width(), 37);
      ASSERT_EQ(EnginePictures.choiceBars->Height(), 23);
      // The mask drops the top byte. Worked value: 36 * 0x10101 = 0x242424, plus 22 (0x16) gives
      // 0x24243A.
      EXPECT_EQ(*EnginePictures.choiceBars->image->PixelAddress(36, 22) & 0xFFFFFFu, uint32_t(36 * 0x10101 + 22));
      // Missing files leave empty pictures, which draw nothing.
      ASSERT_NE(EnginePictures.black, nullptr);
      EXPECT_EQ(EnginePictures.black->Width(), 0);
      // The composite has the skin's size and the skin drawn keyed: the pure green pixel is not copied.
      Picture* composite = EnginePictures.windowComposite;
      ASSERT_EQ(composite->Width(), 3);
      ASSERT_EQ(composite->Height(), 1);
      EXPECT_EQ(*composite->image->PixelAddress(0, 0) & 0xFFFFFFu, 0xFF0000u);
      // The keyed green pixel is not copied, so the composite keeps 0 there.
      EXPECT_EQ(*composite->image->PixelAddress(1, 0) & 0xFFFFFFu, 0u);
      EXPECT_EQ(*composite->image->PixelAddress(2, 0) & 0xFFFFFFu, 0x0000FFu);
      // The blender exists while an engine lives and, as checked below, is reset when it is
      // destroyed.
      EXPECT_NE(pixelBlender, nullptr);
    }
    // The destructor leaves no dangling pointers behind.
    EXPECT_EQ(EnginePictures.windowSkin, nullptr);
    EXPECT_EQ(EnginePictures.windowComposite, nullptr);
    EXPECT_EQ(pixelBlender, nullptr);
  }
  {
    // An engine ended before anyone waited: its destructor waits for the decodes still writing its pictures.
    ScriptEngine engine(&host->window, SystemPictureLoad::OnPool);
  }
  // Null here shows the destructor finished with the pictures even though nobody waited on the
  // pool.
  EXPECT_EQ(EnginePictures.choiceBars, nullptr);
  // Missing system files raise no dialog; they only leave empty pictures.
  EXPECT_TRUE(host->dialogs.Boxes().empty());
  ResourceDirectories::ClearAll();
}

TEST_F(ScriptEngineTest, LoaderComplementsTheFileAndAddsAZero) {
  // Stored 0xFF decodes to 0x00 and 0x00 to 0xFF.
  tree.Write("script/a.s", std::string("\xFF\xFB\x00\x12", 4));
  // Each byte is complemented: FF FB 00 12 becomes 00 04 FF ED.
  ASSERT_NE(Engine().LoadScript("a.s"), nullptr);
  EXPECT_EQ(Engine().scriptSize, 4);
  // The buffer holds one more byte than scriptSize, the added zero at the end.
  ASSERT_EQ(Engine().scriptBuffer.size(), 5u);
  EXPECT_EQ(Engine().scriptBuffer, (Bytes{0x00, 0x04, 0xFF, 0xED, 0x00}));
  // After a load both the counter and the resume point sit at the first byte.
  EXPECT_EQ(Engine().programCounter, Engine().scriptBase);
  EXPECT_EQ(Engine().resumePosition, Engine().scriptBase);
  EXPECT_STREQ(TheApp().scriptName, "a.s");
}

TEST_F(ScriptEngineTest, ControlVariableJumpAndFlagCommandsReachTheirState) {
  WriteScript("s.s", R"(
    SetVar var=0 value=0
  loop:
    AddVar var=0 value=1
    JumpIfLess var=0 value=5 target=loop
    SetVar var=1 value=-1
    JumpIfGreater var=1 value=0 target=wrong     # signed: -1 is not above 0
    JumpIfGreaterEqual var=1 value=-1 target=ge
    Jump target=wrong
  wrong:
    SetVar var=127 value=666
    EndScript
  ge:
    AddVar var=2 value=2147483647
    AddVar var=2 value=1                          # wraps as 32-bit two's complement
    JumpIfNotEqual var=2 value=-2147483648 target=wrong
    JumpIfLessEqual var=0 value=4 target=wrong
    JumpIfEqual var=0 value=5 target=flags
    Jump target=wrong
  flags:
    SetDay day=-1
    SetVar var=3 value=1
    SetDay day=0
    SetSnowStyle style=2
    SetScriptTag tag=9
    SetMessageId id=1234
    SetFlag scene=14
    SetGlobalFlag flag=7
    JumpIfGlobalFlag flag=6 target=wrong
    JumpIfGlobalFlag flag=7 target=done
    Jump target=wrong
  done:
    Reserved48 w1=1 w2=2
    Reserved49 w1=1
    Reserved50 w1=1
    SetAppMode mode=7
  )");
  // The script sets mode 7 at its end, which stops Run before the 200-frame limit.
  Start("s.s");
  const int steps = Run(200);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(theApp->mode, static_cast<AppMode>(7));
  EXPECT_EQ(Engine().variables[0], 5);
  EXPECT_EQ(Engine().variables[1], -1);
  // 2147483647 + 1 wraps to INT32_MIN, so the JumpIfNotEqual to wrong is not taken.
  EXPECT_EQ(Engine().variables[2], INT32_MIN);
  // Variable 127 is only written on the wrong path, so 0 proves no jump went there.
  EXPECT_EQ(Engine().variables[127], 0);
  EXPECT_EQ(Engine().day, 0);  // -1 left 6 alone, then 0 set 0
  EXPECT_EQ(Engine().snowStyle, 2);
  EXPECT_EQ(Engine().scriptTag, 9);
  EXPECT_EQ(Engine().messageId, 1234);
  // SetFlag writes sceneSeen and SetGlobalFlag writes endingSeen.
  EXPECT_EQ(theSettings.sceneSeen[14], 1);
  EXPECT_EQ(theSettings.endingSeen[7], 1);
  // 1 + 5 x 2 loop commands, then the path through ge, flags and done.
  EXPECT_EQ(steps, 1 + 10 + 3 + 5 + 10 + 4);
  // SetAppMode is the last command, so the counter stands at the end of the script.
  EXPECT_EQ(Offset(), Engine().scriptSize);
}

TEST_F(ScriptEngineTest, SetDayLeavesTheDayAloneForNegativeValues) {
  WriteScript("d.s", "SetDay day=-1\nSetAppMode mode=7");
  Start("d.s");
  Run(5);
  EXPECT_EQ(Engine().day, 6);
}

TEST_F(ScriptEngineTest, MessageStoresTextBacklogRowAndSwitchesToTheWindow) {
  // Two rubies ("<" base "<" reading ">"): both bases stay, both readings go; single-byte characters are dropped.
  WriteScript("m.s", R"(
    SetMessageId id=7
    Message text="ab漢<字<かんじ>c＄花<は<な>"
    EndScript
  )");
  Start("m.s");
  // Voice and speaker are set before the Message step, because the backlog row copies them then.
  std::strcpy(Engine().lineVoice, "yur0001.ogg");
  Engine().speakerName = "\x82\xe4\x82\xe8";  // ゆり
  // The first step runs SetMessageId and the second runs Message.
  Engine().Step();
  Engine().Step();
  EXPECT_EQ(theApp->mode, AppMode::Message);
  EXPECT_EQ(Engine().messageId, 7);
  EXPECT_EQ(theSettings.messageRead[7], 0);  // marked read by the window when the page is advanced, not here
  // messageText keeps the full encoded text, ruby markup included.
  EXPECT_EQ(Engine().messageText, *plat::Utf8ToCp932("ab漢<字<かんじ>c＄花<は<な>"));
  // Trace: a, b and c are single-byte and dropped; 漢 and 字 stay and かんじ goes; ＄ stays; 花 and は
  // stay and な goes.
  EXPECT_STREQ(Engine().plainTextNoRuby, plat::Utf8ToCp932("漢字＄花は")->c_str());
  // The resume point moves to just past the Message command, where the counter now stands.
  EXPECT_EQ(Engine().resumePosition - Engine().scriptBase, Offset());
  EXPECT_STREQ(TheApp().backlogText[0], Engine().messageText.c_str());
  EXPECT_STREQ(TheApp().backlogSpeaker[0], "\x82\xe4\x82\xe8");
  EXPECT_STREQ(TheApp().backlogVoice[0], "yur0001.ogg");
  // The voice name is emptied once it has been copied into the backlog row.
  EXPECT_EQ(Engine().lineVoice[0], 0);
  // The message window counts the row when it takes the page up.
  EXPECT_EQ(TheApp().backlogCount, 0);
  // Frame 0 counts the row and returns to Script, frame 1 steps EndScript into Title, and frame 2
  // breaks.
  Run(3);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  EXPECT_EQ(TheApp().backlogCount, 1);
}

TEST_F(ScriptEngineTest, TheTwoHundredFiftyFirstLineDropsTheFirst) {
  std::string text;
  for (int i = 0; i < 251; ++i) text += "Message text=\"line " + std::to_string(i) + "\"\n";
  text += "EndScript\n";
  WriteScript("many.s", text);
  Start("many.s");
  // Each message takes two frames, one step and one backlog count, so 2000 frames cover 251
  // messages and EndScript.
  Run(2000);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  EXPECT_EQ(TheApp().backlogCount, 250);
  EXPECT_STREQ(TheApp().backlogText[0], "line 1");
  EXPECT_STREQ(TheApp().backlogText[248], "line 249");
  EXPECT_STREQ(TheApp().backlogText[249], "line 250");
  EXPECT_EQ(TheApp().backlogText[250][0], 0);
}

TEST_F(ScriptEngineTest, BalloonMessageKeepsBacklogAndResumePosition) {
  WriteScript("b.s", "Message text=\"one\"\nBalloonMessage x=-20 y=300 text=\"ab<吹<ふ>\"\nEndScript");
  Start("b.s");
  Engine().Step();
  // The resume point set by the plain Message, which the balloon must leave alone.
  uint8_t* const resume = Engine().resumePosition;
  // The Message left the app in Message mode, so it is set back by hand before the next step.
  theApp->mode = AppMode::Script;
  Engine().Step();
  EXPECT_EQ(theApp->mode, AppMode::Balloon);
  EXPECT_EQ(Engine().balloonX, -20);
  EXPECT_EQ(Engine().balloonY, 300);
  // No ruby handling here: every double-byte character stays.
  EXPECT_STREQ(Engine().plainTextNoRuby, plat::Utf8ToCp932("吹ふ")->c_str());
  EXPECT_EQ(Engine().resumePosition, resume);
  // A balloon adds no backlog row, so row 1 stays empty.
  EXPECT_EQ(TheApp().backlogText[1][0], 0);
}

TEST_F(ScriptEngineTest, ChoiceListIsBuiltAndAFourthChoiceIsPassedOver) {
  WriteScript("c.s", R"(
    ClearChoices
    AddChoice text="諦める" target=a
    AddChoice text="進む" target=b
    AddChoice text="見る" target=c
    AddChoice text="四つ目" target=a
    ShowChoices set=4
  a:
    EndScript
  b:
    EndScript
  c:
    EndScript
  )");
  Start("c.s");
  // Stale values show that ClearChoices resets both the count and the texts.
  Engine().choiceCount = 2;  // left over from an earlier menu
  Engine().choiceText[1] = "old";
  Engine().Step();
  // ClearChoices leaves the resume point at the start of the script.
  EXPECT_EQ(Engine().resumePosition, Engine().scriptBase);
  EXPECT_EQ(Engine().choiceCount, 0);
  EXPECT_TRUE(Engine().choiceText[1].empty());
  Run(10);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(theApp->mode, AppMode::Choice);
  EXPECT_EQ(Engine().choiceSet, 4);
  // Only three choices are kept; the fourth AddChoice is stepped past without being stored.
  ASSERT_EQ(Engine().choiceCount, 3);
  EXPECT_EQ(Engine().choiceText[0], *plat::Utf8ToCp932("諦める"));
  // 諦める is three double-byte Shift-JIS characters, so 6 bytes.
  EXPECT_EQ(Engine().choiceLength[0], 6);
  EXPECT_EQ(Engine().choiceText[2], *plat::Utf8ToCp932("見る"));
  // Targets a, b and c are stored as offsets in script order, so they increase.
  EXPECT_LT(Engine().choiceTarget[0], Engine().choiceTarget[1]);
  EXPECT_LT(Engine().choiceTarget[1], Engine().choiceTarget[2]);
  // Target c indexes the EndScript under label c.
  EXPECT_EQ(Engine().scriptBase[Engine().choiceTarget[2]], static_cast<uint8_t>(Opcode::EndScript));
}

TEST_F(ScriptEngineTest, EndScriptGoesToTheTitleOrBackToTheSceneList) {
  WriteScript("e.s", "EndScript");
  Start("e.s");
  // A small dirty rectangle shows that EndScript widens it to the full 800-pixel width.
  TheApp().dirtyRect = {1, 2, 3, 4};
  Engine().Step();
  EXPECT_EQ(theApp->mode, AppMode::Title);
  EXPECT_EQ(TheApp().dirtyRect.right, 800);

  // Start reloads and puts the mode back to Script for the replay case.
  Start("e.s");
  Engine().replayMode = 1;
  Engine().Step();
  EXPECT_EQ(theApp->mode, AppMode::SceneReplay);
  // Ending the script in a replay leaves replayMode set.
  EXPECT_EQ(Engine().replayMode, 1);
}

TEST_F(ScriptEngineTest, SetAppModeOnlyContinuesInAReplay) {
  WriteScript("m.s", "SetAppMode mode=26\nEndScript");
  Start("m.s");
  Engine().replayMode = 1;
  // In a replay the mode switch is not applied, so the next step still runs and EndScript leads to
  // SceneReplay.
  Engine().Step();
  EXPECT_EQ(theApp->mode, AppMode::Script);
  Engine().Step();
  EXPECT_EQ(theApp->mode, AppMode::SceneReplay);
}

TEST_F(ScriptEngineTest, LoadScriptChainsLooseFilesAndArchiveEntries) {
  // start.s is loose; next.s and last.s live only in script.dat, one of them through decode stages.
  WriteScript("start.s", "SetVar var=1 value=1\nLoadScript name=\"next.s\"");
  // These scripts go into the archive rather than through WriteScript, so they are complemented
  // here.
  const Bytes next = scriptasm::Complement(AssembleScript("AddVar var=1 value=10\nLoadScript name=\"last.s\""));
  const Bytes last = scriptasm::Complement(AssembleScript("AddVar var=1 value=100\nEndScript"));
  // next.s is stored with no stages, while last.s passes through the scrambled, recency-code and
  // LZSS stages.
  auto archive = BuildPackArchive(
      {{"next.s", next, 0}, {"last.s", last, PackStage::Scrambled | PackStage::RecencyCode | PackStage::Lzss}});
  ASSERT_TRUE(archive.has_value());
  tree.Write("script.dat", *archive);
  // Slot state set here must be cleared by the loads.
  TheApp().slotShown[3] = 1;
  std::strcpy(TheApp().slotNames[1], "bg.bmp");
  Start("start.s");
  Run(20);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(theApp->mode, AppMode::Title);
  // 1 from start.s, plus 10 from next.s, plus 100 from last.s.
  EXPECT_EQ(Engine().variables[1], 111);
  EXPECT_STREQ(TheApp().scriptName, "last.s");
  EXPECT_EQ(TheApp().slotShown[3], 0);
  EXPECT_EQ(TheApp().slotNames[1][0], 0);
}

TEST_F(ScriptEngineTest, LoadScriptInAReplayClearsTheSlotsButStays) {
  // In a replay the missing file raises no box; the slots are cleared and the next command still
  // runs.
  WriteScript("r.s", "LoadScript name=\"missing.s\"\nSetVar var=0 value=3\nEndScript");
  Start("r.s");
  Engine().replayMode = 1;
  TheApp().slotFace[2] = 5;
  TheApp().slotX[2] = 400;
  Run(10);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(TheApp().slotFace[2], 0);
  EXPECT_EQ(TheApp().slotX[2], 0);
  EXPECT_EQ(Engine().variables[0], 3);
  EXPECT_STREQ(TheApp().scriptName, "r.s");
  EXPECT_EQ(theApp->mode, AppMode::SceneReplay);
}

TEST_F(ScriptEngineTest, AMissingScriptStopsTheStoryAndKeepsTheOldOne) {
  WriteScript("a.s", "SetVar var=0 value=1\nLoadScript name=\"gone.s\"");
  Start("a.s");
  Run(10);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].captionUtf8, "Erorr");
  EXPECT_NE(Boxes()[0].textUtf8.find("gone.s"), std::string::npos);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  EXPECT_STREQ(TheApp().scriptName, "a.s");
  // The failed load keeps the old script's size, so the buffer was not replaced.
  EXPECT_EQ(Engine().scriptSize,
            static_cast<int32_t>(AssembleScript("SetVar var=0 value=1\nLoadScript name=\"gone.s\"").size()));
}

// An invalid opcode: its box once, then the story stops as for every other script fault (the title, or the scene
// list in a replay); the counter stays on the command.
TEST_F(ScriptEngineTest, InvalidOpcodeShowsItsBoxOnceAndLeaves) {
  // box is the exact dialog text, offset the counter expected after the fault, and after the mode
  // the stop leads to.
  struct Case {
    const char* script;
    const char* box;
    int offset;
    bool replay;
    AppMode after;
  };
  // The offset keeps its 0x prefix at 0 too.
  const Case cases[] = {
      {"SetVar var=0 value=1\nraw 4b 04 00 00", "Not Found ScrNo\n[      75][0x000008]", 8, false, AppMode::Title},
      {"raw 1f 04 00 00", "Not Found ScrNo\n[      31][0x000000]", 0, false, AppMode::Title},
      {"SetVar var=0 value=1\nraw ff 04 00 00", "Not Found ScrNo\n[     255][0x000008]", 8, true, AppMode::SceneReplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host->dialogs.Clear();
    // The raw lines are assembled to plain bytes and written without going through named commands.
    WriteRawScript("i.s", AssembleScript(c.script));
    Start("i.s");
    // Set after Start so the replay flag holds while the fault is hit.
    Engine().replayMode = c.replay ? 1 : 0;
    Run(50);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].textUtf8, c.box);
    EXPECT_EQ(Boxes()[0].captionUtf8, "Erorr");
    EXPECT_EQ(theApp->mode, c.after);
    // 0x4B is 75; the 8-byte SetVar puts it at offset 8, as the box shows.
    EXPECT_EQ(Offset(), c.offset);
  }
}

// Damaged scripts: every case ends in one box, the interpreter's for invalid opcodes or the stop box, and the title;
// none reads or writes outside the script or the engine's tables.
TEST_F(ScriptEngineTest, DamagedScriptsStopSafely) {
  // Stop expects the stop box naming the file, InvalidOpcode the interpreter's box, and Runs no
  // box at all.
  enum class Outcome { Stop, InvalidOpcode, Runs };
  struct Case {
    const char* what;
    std::string text;  // assembler text, raw bytes included
    Outcome outcome;
  };
  const Case cases[] = {
      {"opcode 31", "raw 1f 04 00 00", Outcome::InvalidOpcode},
      {"opcode 32", "raw 20 04 00 00", Outcome::InvalidOpcode},
      {"opcode 255", "raw ff 04 00 00", Outcome::InvalidOpcode},
      {"header length 0", "raw 0d 00 00 00 00 00 00 00", Outcome::Stop},
      {"string past the end", "raw 00 04 00 20 41 42", Outcome::Stop},
      {"fixed bytes past the end", "raw 04 08 00 00 01", Outcome::Stop},
      {"header past the end", "raw 11 40 00 00", Outcome::Stop},
      {"runs off the end", "SetMessageId id=1", Outcome::Stop},
      {"SetVar 128", "SetVar var=128 value=1", Outcome::Stop},
      {"AddVar 65535", "AddVar var=65535 value=1", Outcome::Stop},
      {"jump on variable -1", "JumpIfEqual var=-1 value=0 target=0", Outcome::Stop},
      {"jump on variable 128", "JumpIfLess var=128 value=0 target=0", Outcome::Stop},
      {"jump before the start", "Jump target=-1", Outcome::Stop},
      {"jump to the end", "Jump target=8", Outcome::Stop},
      {"conditional jump outside", "JumpIfEqual var=0 value=0 target=100000", Outcome::Stop},
      {"global-flag jump outside", "SetGlobalFlag flag=1\nJumpIfGlobalFlag flag=1 target=999", Outcome::Stop},
      {"empty script", "", Outcome::Stop},
      {"flags outside their tables",
       "SetFlag scene=20\nSetFlag scene=255\nSetGlobalFlag flag=8\n"
       "SetGlobalFlag flag=-1\nSetGlobalFlag flag=-128\nJumpIfGlobalFlag flag=-1 target=0\n"
       "JumpIfGlobalFlag flag=100 target=0\nEndScript",
       Outcome::Runs},
      {"zero inside a string", "Message text=\"ab\\x00cd\"\nEndScript", Outcome::Runs},
      {"lone lead byte in a message", "Message text=\"\\x82\"\nMessage text=\"\\x82\\x00\\x82\"\nEndScript",
       Outcome::Runs},
      {"unclosed ruby", "Message text=\"<漢<かん\"\nEndScript", Outcome::Runs},
      {"stage and sound commands",
       "LoadBackground picture=200 name=\"x\"\nShowCharacter slot=99\n"
       "PlaySe channel=9 name=\"x\"\nStopShake\nEndScript",
       Outcome::Runs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host->dialogs.Clear();
    // Settings are zeroed for every case so the flag checks below see only this case's writes.
    std::memset(&theSettings, 0, sizeof theSettings);
    WriteRawScript("bad.s", AssembleScript(c.text));
    Start("bad.s");
    Run(50);
    switch (c.outcome) {
      case Outcome::Stop:
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].captionUtf8, "Erorr");
        EXPECT_NE(Boxes()[0].textUtf8.find("bad.s"), std::string::npos);
        EXPECT_EQ(theApp->mode, AppMode::Title);
        break;
      case Outcome::InvalidOpcode:
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].textUtf8.rfind("Not Found ScrNo", 0), 0u);
        EXPECT_EQ(theApp->mode, AppMode::Title);
        // Every invalid-opcode case has the bad byte first, so the counter stays at 0.
        EXPECT_EQ(Offset(), 0);
        break;
      case Outcome::Runs:
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(theApp->mode, AppMode::Title);
        break;
    }
    // Nothing strayed into the settings block around the flag tables.
    EXPECT_EQ(theSettings.choiceTaken[99][2], 0);
    EXPECT_EQ(theSettings.cgSeen[0][0][0], 0);
    int sceneFlags = 0;
    for (uint8_t f : theSettings.sceneSeen) sceneFlags += f;
    EXPECT_EQ(sceneFlags, 0);
  }
  // A stop in a replay goes back to the scene list.
  host->dialogs.Clear();
  // Variable 300 is outside the 128-entry table, like the SetVar 128 case above.
  WriteRawScript("bad.s", AssembleScript("SetVar var=300"));
  Start("bad.s");
  Engine().replayMode = 1;
  Run(5);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(theApp->mode, AppMode::SceneReplay);
}

TEST_F(ScriptEngineTest, WaitingCommandsStoreTheirOperandsAndEnterTheirModes) {
  struct Case {
    const char* text;
    AppMode mode;
  };
  const Case cases[] = {
      {"Wait time=1500", AppMode::Wait},
      {"Transition code=39 time=500", AppMode::Transition},
      {"Quake kind=15 time=800", AppMode::Quake},
      {"Pan picture=1 easing=4 blend=3 fromX=-100 fromY=5 toX=7 toY=-600 time=3000", AppMode::Pan},
      {"Eyecatch variant=1", AppMode::Eyecatch},
      {"TintFade index=2 time=600 alpha=255 red=1 green=2 blue=3", AppMode::TintFade},
      {"WaitTimer layer=3 time=1200", AppMode::LayerWait},
      {"EmoteIcon slot=2 icon=7 time=900", AppMode::EmoteIcon},
      {"SelectBackdrop", AppMode::SelectBackdrop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteScript("w.s", std::string(c.text) + "\nEndScript");
    Start("w.s");
    Engine().Step();
    EXPECT_EQ(theApp->mode, c.mode);
    // The counter has moved past the waiting command onto the EndScript that follows.
    EXPECT_EQ(Engine().scriptBase[Offset()], static_cast<uint8_t>(Opcode::EndScript));
  }
  EXPECT_EQ(Engine().penX, 712);
  WriteScript("w.s", "Pan picture=1 easing=4 blend=3 fromX=-100 fromY=5 toX=7 toY=-600 time=3000");
  Start("w.s");
  Engine().Step();
  // Pan stores picture and easing in the shared index and type fields.
  EXPECT_EQ(Engine().index, 1);
  EXPECT_EQ(Engine().type, 4);
  EXPECT_EQ(Engine().panBlend, 3);
  EXPECT_EQ(Engine().panFrom[0], -100);
  EXPECT_EQ(Engine().panTo[1], -600);
  EXPECT_EQ(Engine().panTime, 3000u);
  WriteScript("w.s", "TintFade index=2 time=600 alpha=255 red=1 green=2 blue=3\nWaitTimer layer=9 time=5");
  Start("w.s");
  Engine().Step();
  // Packed as alpha, red, green, blue: 255, 1, 2, 3 gives 0xFF010203.
  EXPECT_EQ(Engine().tintArgb, 0xFF010203u);
  EXPECT_EQ(Engine().duration, 600);
  // The TintFade step left TintFade mode, so the mode is set back by hand before WaitTimer.
  theApp->mode = AppMode::Script;
  Engine().Step();
  EXPECT_EQ(Engine().waitLayer, 9);
  EXPECT_EQ(theApp->mode, AppMode::LayerWait);
}

TEST_F(ScriptEngineTest, ToolAssemblesAndDisassemblesFiles) {
  const std::string text = "top:\nSetVar var=1 value=2\nMessage text=\"やあ\"\nJump target=top\n";
  tree.Write("in.txt", text);
  // The tool's path comes from the build as MV_TOOL_PATH.
  const std::string tool = MV_TOOL_PATH;
  const std::string in = tree.Path("in.txt").string(), out = tree.Path("out.s").string();
  // Paths are single-quoted for the shell; an exit status of 0 means the file was written.
  ASSERT_EQ(std::system((tool + " asm '" + in + "' '" + out + "'").c_str()), 0);
  // The tool's output must equal the in-process assembly in its stored, complemented form.
  EXPECT_EQ(tree.Read("out.s"), [&] {
    const Bytes stored = scriptasm::Complement(AssembleScript(text));
    return std::string(stored.begin(), stored.end());
  }());
  const std::string listing = tree.Path("listing.txt").string();
  ASSERT_EQ(std::system((tool + " disasm '" + out + "' > '" + listing + "'").c_str()), 0);
  // The assembled bytes are compared, not the text, because the disassembler names labels itself,
  // as L0 above.
  EXPECT_EQ(AssembleScript(tree.Read("listing.txt")), AssembleScript(text));
  // A text that does not assemble leaves no output file.
  tree.Write("bad.txt", "Nonsense\n");
  const std::string bad = tree.Path("bad.txt").string(), none = tree.Path("none.s").string();
  // stderr is discarded; the failure must show only as a nonzero exit status.
  EXPECT_NE(std::system((tool + " asm '" + bad + "' '" + none + "' 2>/dev/null").c_str()), 0);
  EXPECT_FALSE(tree.Exists("none.s"));
}

}  // namespace
