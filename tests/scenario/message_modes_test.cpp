// The text windows in the real frame loop with a manual clock: typing speeds, clicks, skip, auto, the voice wait,
// hiding with Space, the right click, and the vertical columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "engine/sound/sound_channel.h"
#include "message_test_util.h"
#include "support/script_text.h"
#include "support/sound_render.h"
#include "support/tone_file.h"

namespace {

using msgtest::Pen;
using msgtest::Sjis;
using Pens = std::vector<Pen>;

constexpr uint32_t kFrameMs = 16;

// A short voice: a mono tone encoded by oggenc into the game's voice folder.
bool WriteVoice(const std::filesystem::path& file, int ms) {
  return mvtest::WriteTone(file, 0.05 * 22050 / (2 * mvtest::kPi), ms,
                           {.rate = 22050, .amplitude = 8000, .quality = 3});
}

class WindowModes : public ::testing::Test, public msgtest::BoxGlyphProgram {
 protected:
  void SetUp() override {
    ASSERT_TRUE(started);
    for (const char* ch : {"あ", "い", "う", "え", "お"}) Box(ch, 26);
    theSettings.textSpeed = 50;
  }

  // Runs a script from its start until the first frame of its first page (the frame of the Message command).
  void StartScript(const std::string& text) {
    h.WriteGameFile("script/t.s", testsupport::StoredScript(text));
    ASSERT_NE(engine->LoadScript("t.s"), nullptr);
    theApp->mode = AppMode::Script;
    engine->modeStep = 0;  // an earlier case may have left its page unfinished
    for (int i = 0; i < 20 && theApp->mode != AppMode::Message; ++i) h.Frame(kFrameMs);
    ASSERT_EQ(theApp->mode, AppMode::Message);
  }
  static std::string Page(int id, const std::string& utf8) {
    char line[64];
    std::snprintf(line, sizeof line, "SetMessageId id=%d\n", id);
    return line + std::string("Message text=\"") + utf8 + "\"\n";
  }
  // A left press held over two frames, as a person's click is: a press seen only by the typing delay would
  // only hurry the next glyph.
  void HeldClick() {
    h.MouseMove(400, 300);
    h.ButtonDown(400, 300);
    h.Frames(2, kFrameMs);
    h.ButtonUp(400, 300);
  }
  // Frames until the page is complete (step 3) or the mode changes; -1 when it takes longer than `max`.
  int FramesToComplete(int max = 400) {
    for (int n = 1; n <= max; ++n) {
      h.Frame(kFrameMs);
      if (engine->modeStep == 3 || theApp->mode != AppMode::Message) return n;
    }
    return -1;
  }
};

// A quiet frame is 16 ms plus the 1 ms it sleeps (none with Ctrl). The delay step hands back to typing without
// typing, so a glyph takes at least two frames.
TEST_F(WindowModes, TypingSpeeds) {
  struct Case {
    int speed;
    bool ctrl;
    int frames;  // to complete a page of four glyphs: set-up, speaker step, then the glyphs
  };
  const Case cases[] = {{100, false, 3}, {99, false, 9}, {90, false, 9}, {50, false, 15}, {0, false, 24}, {0, true, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << (c.ctrl ? " with Ctrl" : ""));
    theSettings.textSpeed = static_cast<uint8_t>(c.speed);
    theSettings.messageRead[1] = 0;
    StartScript(Page(1, "あいうえ") + "EndScript\n");
    if (c.ctrl) h.KeyDown(vk::Control);
    EXPECT_EQ(FramesToComplete(), c.frames);
    EXPECT_EQ(theApp->mode, AppMode::Message);  // an unread page is not skipped, even with Ctrl
    if (c.ctrl) h.KeyUp(vk::Control);
    h.Frame(kFrameMs);
  }
}

TEST_F(WindowModes, AClickCompletesThePageAndTheNextAdvancesIt) {
  StartScript(Page(5, "あいうえ") + Page(6, "お") + "EndScript\n");
  h.Frames(3, kFrameMs);  // the first glyph is typed
  EXPECT_EQ(engine->textIndex, 2);
  HeldClick();  // the delay step sees it first, then typing completes the page
  EXPECT_EQ(engine->modeStep, 3);
  EXPECT_EQ(engine->textIndex, 8);
  EXPECT_EQ(Find("え"), (Pens{{140, 51}}));
  h.Frames(5, kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Message);  // complete, waiting
  EXPECT_EQ(theSettings.messageRead[5], 0);
  HeldClick();  // advanced in the first frame; the second runs SetMessageId
  EXPECT_EQ(theApp->mode, AppMode::Script);
  EXPECT_EQ(theSettings.messageRead[5], 1);
  h.Frame(kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Message);
  EXPECT_EQ(engine->messageId, 6);
}

TEST_F(WindowModes, AMessageIdBeyondTheReadFlagsMarksNothing) {
  theSettings.textSpeed = 100;
  StartScript(Page(60000, "あ") + "EndScript\n");
  ASSERT_EQ(FramesToComplete(), 3);
  HeldClick();
  EXPECT_EQ(theSettings.scriptChecked[0], 0);  // the field after the 60,000 flags
  EXPECT_EQ(theApp->mode, AppMode::Title);
}

TEST_F(WindowModes, SkipByCtrlOrSkipModeOnReadOrAllMessages) {
  struct Case {
    bool ctrl, skipOn, read;
    int skipMode;
    bool skipped;
  };
  const Case cases[] = {
      {false, false, true, 1, false}, {true, false, false, 0, false}, {true, false, true, 0, true},
      {true, false, false, 1, true},  {false, true, false, 0, false}, {false, true, true, 0, true},
      {false, true, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ctrl " << c.ctrl << " skipOn " << c.skipOn << " read " << c.read << " skipMode "
                                    << c.skipMode);
    theSettings.messageRead[9] = c.read ? 1 : 0;
    theSettings.skipMode = static_cast<uint8_t>(c.skipMode);
    engine->skipOn = c.skipOn ? 1 : 0;
    StartScript(Page(9, "あいうえ") + "EndScript\n");
    if (c.ctrl) h.KeyDown(vk::Control);
    h.Frames(3, kFrameMs);  // set-up, speaker step, text
    EXPECT_EQ(engine->modeStep == 3, c.skipped);
    h.Frame(kFrameMs);
    EXPECT_EQ(theApp->mode == AppMode::Script, c.skipped);  // a skipped page advances on the next frame
    if (c.ctrl) h.KeyUp(vk::Control);
    h.Frame(kFrameMs);
  }
  engine->skipOn = 0;
  theSettings.skipMode = 0;
}

TEST_F(WindowModes, AutoAdvanceAfterItsDelayOrWhenTheVoiceEnds) {
  theSettings.textSpeed = 100;
  engine->autoOn = 1;
  struct Case {
    int autoSpeed;
    int waitFrames;  // frames after completion that still wait
  };
  for (const Case c : {Case{100, 0}, Case{0, 176}}) {
    SCOPED_TRACE(testing::Message() << "auto speed " << c.autoSpeed);
    theSettings.autoSpeed = static_cast<uint8_t>(c.autoSpeed);
    StartScript(Page(3, "あい") + "EndScript\n");
    ASSERT_EQ(FramesToComplete(), 3);
    h.Frames(c.waitFrames, kFrameMs);
    EXPECT_EQ(theApp->mode, AppMode::Message);
    h.Frame(kFrameMs);  // more than 3000 - 30 x speed ms have passed: 17 after completion, or 177 x 17 = 3009
    EXPECT_EQ(theApp->mode, AppMode::Script);
  }

  // With a voice the page waits for its end, however long that is.
  ASSERT_TRUE(WriteVoice(h.GameDir() / "voice" / "nan_0001.ogg", 300));
  theSettings.autoSpeed = 100;
  StartScript(Page(4, "あい") + "EndScript\n");
  voiceChannel = new VoiceChannel();
  ASSERT_TRUE(voiceChannel->PlayFile("nan_0001.ogg"));
  voiceChannel->Prepare();
  voiceChannel->Start(false);
  ASSERT_EQ(FramesToComplete(), 3);
  h.Frames(300, kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Message);
  mvtest::RenderSoundUntilSilent(2000);
  h.Frame(kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Script);
  EXPECT_EQ(voiceChannel, nullptr);
  engine->autoOn = 0;
}

TEST_F(WindowModes, VoiceWaitHoldsTypingUntilTheVoiceEndsThenStartsTheChainedVoice) {
  ASSERT_TRUE(WriteVoice(h.GameDir() / "voice" / "nan_0001.ogg", 300));
  ASSERT_TRUE(WriteVoice(h.GameDir() / "voice" / "kad_0002.ogg", 300));
  theSettings.textSpeed = 100;
  StartScript(Page(7, "あ#v(0)kad_0002#い") + "EndScript\n");
  voiceChannel = new VoiceChannel();
  ASSERT_TRUE(voiceChannel->PlayFile("nan_0001.ogg"));
  voiceChannel->Prepare();
  voiceChannel->Start(false);
  VoiceChannel* first = voiceChannel;
  h.Frames(3, kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::VoiceWait);
  EXPECT_EQ(Find("あ").size(), 1u);
  EXPECT_TRUE(Find("い").empty());
  h.Frames(100, kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::VoiceWait);
  EXPECT_EQ(voiceChannel, first);
  mvtest::RenderSoundUntilSilent(2000);
  h.Frames(3, kFrameMs);  // the end is seen, the chained voice starts, typing resumes
  EXPECT_EQ(theApp->mode, AppMode::Message);
  ASSERT_NE(voiceChannel, nullptr);
  EXPECT_NE(voiceChannel->Buffer(), nullptr);
  EXPECT_FALSE(voiceChannel->IsFinished());
  h.Frame(kFrameMs);
  EXPECT_EQ(engine->modeStep, 3);
  EXPECT_EQ(Find("い"), (Pens{{88, 51}}));
}

TEST_F(WindowModes, VoiceWaitEndsOnAClickOrAfterItsTimeOutWithoutAVoice) {
  theSettings.textSpeed = 100;
  // A click ends the wait at once, the playing voice with it.
  ASSERT_TRUE(WriteVoice(h.GameDir() / "voice" / "nan_0001.ogg", 300));
  StartScript(Page(8, "あ#v(0)kad_0009#い") + "EndScript\n");
  voiceChannel = new VoiceChannel();
  ASSERT_TRUE(voiceChannel->PlayFile("nan_0001.ogg"));
  voiceChannel->Prepare();
  voiceChannel->Start(false);
  h.Frames(3, kFrameMs);
  ASSERT_EQ(theApp->mode, AppMode::VoiceWait);
  h.Click(400, 300);
  h.Frame(kFrameMs);
  EXPECT_EQ(engine->modeStep, 1);

  struct Case {
    int autoSpeed;
    uint32_t timeOut;
  };
  for (const Case c : {Case{0, 5000}, Case{1, 3000}, Case{2, 1000}, Case{3, 0}}) {
    SCOPED_TRACE(testing::Message() << "auto speed " << c.autoSpeed);
    theSettings.autoSpeed = static_cast<uint8_t>(c.autoSpeed);
    delete voiceChannel;
    voiceChannel = nullptr;
    StartScript(Page(8, "あ#v(0)kad_0009#い") + "EndScript\n");
    h.Frames(2, kFrameMs);
    h.Frame();  // the tag enters the wait at this time; every waiting frame sleeps 1 ms
    ASSERT_EQ(theApp->mode, AppMode::VoiceWait);
    if (c.timeOut > 0) {
      h.host().clock.Advance(c.timeOut - 1);
      h.Frame();
      EXPECT_EQ(engine->modeStep, 0);
    }
    h.Frame();
    EXPECT_EQ(engine->modeStep, 1);
    h.Frames(3, kFrameMs);
  }
}

TEST_F(WindowModes, SpaceHidesTheWindowAndAnyClickOrSpaceShowsIt) {
  theSettings.textSpeed = 100;
  StartScript(Page(2, "あい") + "EndScript\n");
  ASSERT_EQ(FramesToComplete(), 3);
  Picture* screen = PictureTable[PictureSlot::Screen];
  screen->FillRect(0, 0, 800, 600, 0x112233);  // the screen with the window
  PictureTable[PictureSlot::Stage]->FillRect(0, 0, 800, 600, 0x445566);
  effectChannels[0] = new SeChannel();
  h.KeyDown(vk::Space);
  h.Frame(kFrameMs);
  h.KeyUp(vk::Space);
  EXPECT_EQ(engine->windowHidden, 1);
  EXPECT_EQ(engine->windowShown, 0);
  EXPECT_EQ(h.ScreenPixel(100, 500), 0x445566u);
  EXPECT_EQ(effectChannels[0], nullptr);  // the page's sounds stop
  // Hidden, a right click only shows the window again; the menu does not open.
  h.Click(400, 300, 2);
  h.Frame(kFrameMs);
  EXPECT_EQ(engine->windowHidden, 0);
  EXPECT_EQ(theApp->mode, AppMode::Message);
  // The kept screen is back; the window's own area is composed from the stage and the window again.
  EXPECT_EQ(h.ScreenPixel(100, 300), 0x112233u);
  h.Frames(5, kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Message);
}

TEST_F(WindowModes, RightClickOpensTheSystemMenuFromTheTypingStepOn) {
  struct Case {
    int framesBefore;  // frames of the page before the right click's frame
    int step;          // the step that frame runs
    bool opens;
  };
  for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{2, 2, true}, Case{30, 3, true}}) {
    SCOPED_TRACE(testing::Message() << "step " << c.step);
    StartScript(Page(11, "あいうえ") + "EndScript\n");
    h.Frames(c.framesBefore, kFrameMs);
    ASSERT_EQ(engine->modeStep == 3 ? 3 : std::min<int>(engine->modeStep, 2), c.step);
    h.Click(400, 300, 2);
    h.Frame(kFrameMs);
    EXPECT_EQ(theApp->mode == AppMode::SystemMenu, c.opens);
    if (c.opens) {
      EXPECT_EQ(theApp->returnMode, AppMode::Message);
      EXPECT_NE(ScreenSnapshot, nullptr);
    }
    h.Frame(kFrameMs);
    theApp->mode = AppMode::Title;
  }
}

TEST_F(WindowModes, RightClickInAReplayAsksWhetherToStop) {
  engine->replayMode = 1;
  theSettings.textSpeed = 100;
  for (plat::BoxAnswer answer : {plat::BoxAnswer::Cancel, plat::BoxAnswer::Ok}) {
    const bool ok = answer == plat::BoxAnswer::Ok;
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    StartScript(Page(12, "あい") + "EndScript\n");
    ASSERT_EQ(FramesToComplete(), 3);
    std::strcpy(theApp->loopSoundName, "amb_rain.ogg");
    effectChannels[1] = new SeChannel();
    h.host().dialogs.Clear();
    h.host().dialogs.QueueAnswer(answer);
    h.Click(400, 300, 2);
    h.Frame(kFrameMs);
    ASSERT_EQ(h.Boxes().size(), 1u);
    EXPECT_EQ(h.Boxes()[0].textUtf8, "中断しますか？");
    EXPECT_EQ(h.Boxes()[0].captionUtf8, "モリヴァネ");
    EXPECT_EQ(h.Boxes()[0].kind, plat::BoxKind::OkCancelQuestion);
    EXPECT_EQ(theApp->mode, ok ? AppMode::SceneReplay : AppMode::Message);
    EXPECT_EQ(engine->modeStep, ok ? 0 : 3);
    EXPECT_EQ(effectChannels[1] == nullptr, ok);  // the ambient loop stops with its name
    EXPECT_STREQ(theApp->loopSoundName, ok ? "" : "amb_rain.ogg");
    EXPECT_EQ(theMouseState->right, 0);
    delete effectChannels[1];
    effectChannels[1] = nullptr;
    theApp->mode = AppMode::Title;
  }
  engine->replayMode = 0;
}

TEST_F(WindowModes, VerticalColumnsRunRightToLeftAcrossMessages) {
  theSettings.textSpeed = 100;
  engine->windowStyle = 1;
  engine->penX = 712;  // set by the backdrop commands
  Picture* stage = PictureTable[PictureSlot::Stage];
  // 32 bytes fill a column; "。" after a full column hangs at its foot; a "＄" starts the next column.
  Box("。", 26);
  StartScript(Page(20, "ああああああああああああああああ。いい＄う") + Page(21, "え") + "EndScript\n");
  ASSERT_EQ(FramesToComplete(), 3);
  const int top = 52 - 19;
  EXPECT_EQ(FindIn(stage, "あ", Ink::Fixed).front(), (Pen{712, top}));
  EXPECT_EQ(FindIn(stage, "。", Ink::Fixed), (Pens{{712, top + 16 * 26}}));
  EXPECT_EQ(FindIn(stage, "い", Ink::Fixed), (Pens{{670, top}, {670, top + 26}}));
  EXPECT_EQ(FindIn(stage, "う", Ink::Fixed), (Pens{{628, top}}));
  EXPECT_EQ(engine->penX, 586);
  h.Click(400, 300);
  h.Frames(6, kFrameMs);
  EXPECT_EQ(engine->messageId, 21);
  EXPECT_EQ(FindIn(stage, "え", Ink::Fixed), (Pens{{586, top}}));
  EXPECT_EQ(engine->lineCount, 2);
  EXPECT_EQ(engine->balloonWidth, 586);
  engine->windowStyle = 0;
}

}  // namespace

namespace {

TEST_F(WindowModes, WheelUpOnALaterPageOpensTheBacklogUnlessTheWindowIsHidden) {
  theSettings.textSpeed = 100;
  StartScript(Page(30, "あ") + Page(31, "い") + "EndScript\n");
  ASSERT_EQ(FramesToComplete(), 3);
  h.Wheel(1);
  h.Frame(kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Message);  // the first page has no history to show yet
  HeldClick();                                // advance, then SetMessageId
  h.Frames(4, kFrameMs);                      // Message, set-up, speaker step, text
  ASSERT_EQ(engine->messageId, 31);
  ASSERT_EQ(engine->modeStep, 3);
  h.KeyDown(vk::Space);
  h.Frame(kFrameMs);
  h.KeyUp(vk::Space);
  ASSERT_EQ(engine->windowHidden, 1);
  h.Wheel(1);
  h.Frame(kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Message);
  h.KeyDown(vk::Space);
  h.Frame(kFrameMs);
  h.KeyUp(vk::Space);
  ASSERT_EQ(engine->windowHidden, 0);
  h.Wheel(1);
  h.Frame(kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Backlog);
  EXPECT_EQ(theApp->returnMode, AppMode::Message);
}

}  // namespace

namespace {

// A press and release that both arrive before a frame runs (a touchpad tap, a 12 ms click, a key tapped between two
// frames) count as one click: one page advance, not none and not two. A click held over three frames is unchanged.
TEST_F(WindowModes, ATapBetweenTwoFramesAdvancesOnePage) {
  struct Case {
    const char* what;
    std::function<void(harness::ProgramHarness&)> press;
  };
  const Case cases[] = {
      {"mouse tap",
       [](harness::ProgramHarness& p) {
         p.MouseMove(400, 300);
         p.ButtonDown(400, 300);
         p.ButtonUp(400, 300);
       }},
      {"Return tapped",
       [](harness::ProgramHarness& p) {
         p.KeyDown(vk::Return);
         p.KeyUp(vk::Return);
       }},
      {"click held over three frames", [](harness::ProgramHarness& p) { p.Click(400, 300, vk::LButton, 3); }},
  };
  theSettings.textSpeed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    theSettings.messageRead[11] = theSettings.messageRead[12] = 0;
    StartScript(Page(11, "あ") + Page(12, "い") + Page(13, "う") + "EndScript\n");
    ASSERT_EQ(FramesToComplete(), 3);
    h.Frames(3, kFrameMs);
    c.press(h);
    h.Frames(8, kFrameMs);
    EXPECT_EQ(theApp->mode, AppMode::Message);
    EXPECT_EQ(engine->messageId, 12) << "one page on";
    EXPECT_EQ(theSettings.messageRead[11], 1);
    EXPECT_EQ(theSettings.messageRead[12], 0);
    EXPECT_EQ(theMouseState->left, 0) << "the release cleared the flag after the frame that used it";
  }
}

}  // namespace
