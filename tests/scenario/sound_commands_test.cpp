// The sound commands on the manual sound device: which slot plays which file (tones of distinct pitch), at which
// volume, once or looping; the skip rules; each voice code's volume and group switch.
#include <cmath>
#include <string>

#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_channel.h"
#include "story_commands_fixture.h"
#include "support/sound_render.h"
#include "support/tone_file.h"

namespace {

using mvtest::Strength;
using mvtest::WriteTone;

// The volume of the channel's buffer, or 1 when there is no channel or no buffer, so the tests can
// compare volumes without a null check of their own.
int32_t VolumeOf(SoundChannel* channel) {
  return channel != nullptr && channel->Buffer() != nullptr ? channel->Buffer()->GetVolume() : 1;
}

class SoundCommandsTest : public storytest::StoryCommandsTest {
 protected:
  // Each file gets its own pitch (track 220 Hz for 300 ms, door 660, rain 1320, voice 990, each
  // 150 ms), so a capture's strength at one frequency tells which file sounded and for how long.
  void SetUp() override {
    const auto root = h_.GameDir();
    WriteTone(root / "bgm" / "track.ogg", 220, 300);
    WriteTone(root / "se" / "door.ogg", 660, 150);
    WriteTone(root / "se" / "rain.ogg", 1320, 150);
    WriteTone(root / "voice" / "kad_0001.ogg", 990, 150);
    StartProgram();
    // The music and effect volumes the tests compare against through VolumeToHundredthsDb(80) and
    // VolumeToHundredthsDb(60).
    theSettings.bgmVolume = 80;
    theSettings.seVolume = 60;
  }
  void TearDown() override {
    // The tests hold Ctrl through the shared mouse state; releasing it keeps one test's Ctrl from
    // reaching the next.
    if (theMouseState != nullptr) theMouseState->ctrl = 0;
  }
};

TEST_F(SoundCommandsTest, EachSlotPlaysItsFileOnceOrLooping) {
  theApp->backlogCount = 1;
  // The names come in with a wrong extension ("track.wav", "kad_0001.x"), with none ("door") or in
  // another case ("RAIN.ogg"); the checks below show the first three resolved to .ogg, while the
  // loop name keeps the case as written.
  Run(R"(
    PlayBgm loop=1 name="track.wav"
    PlaySe channel=0 loop=0 name="door"
    PlaySe channel=1 loop=1 name="RAIN.ogg"
    PlayVoice loop=0 name="kad_0001.x"
  )");
  ASSERT_NE(musicChannel, nullptr);
  ASSERT_NE(effectChannels[0], nullptr);
  ASSERT_NE(effectChannels[1], nullptr);
  ASSERT_NE(voiceChannel, nullptr);
  EXPECT_STREQ(theApp->bgmName, "track.ogg");
  EXPECT_EQ(theScriptEngine->currentBgmName, "track.ogg");
  EXPECT_STREQ(theApp->loopSoundName, "RAIN.ogg");
  EXPECT_STREQ(theScriptEngine->lineVoice, "kad_0001.ogg");
  EXPECT_EQ(VolumeOf(musicChannel), VolumeToHundredthsDb(80));
  EXPECT_EQ(VolumeOf(effectChannels[0]), VolumeToHundredthsDb(60));
  // The kad voice code takes element 0 of the voice volumes, as the voice-code test below also
  // expects.
  EXPECT_EQ(VolumeOf(voiceChannel), VolumeToHundredthsDb(theSettings.voiceVolumes[0]));

  const auto out = mvtest::RenderSoundCapture(1000);
  // At 44100 samples a second, 4410 is 100 ms and 30870 is 700 ms; by then the 300 ms track and
  // the 150 ms rain have only kept sounding by looping, while the once-only door and voice have
  // ended.
  const size_t early = 4410, late = 44100 * 7 / 10;  // 100 ms in; 700 ms in, past every file's end
  for (double hz : {220.0, 660.0, 1320.0, 990.0}) EXPECT_GT(Strength(out, 0, early, hz), 500) << hz;
  EXPECT_GT(Strength(out, late, late + 4410, 220), 500);
  EXPECT_GT(Strength(out, late, late + 4410, 1320), 500);
  EXPECT_LT(Strength(out, late, late + 4410, 660), 50);
  EXPECT_LT(Strength(out, late, late + 4410, 990), 50);
}

TEST_F(SoundCommandsTest, MusicAndEffectEdgeCases) {
  Run("PlayBgm loop=1 name=\"track.ogg\"");
  BgmChannel* first = musicChannel;
  // The same name after the extension change, compared without case: nothing restarts.
  Run("PlayBgm loop=1 name=\"Track.wav\"");
  EXPECT_EQ(musicChannel, first);

  // With music switched off, the fade-out clears only the program's music name; the engine still
  // counts the track as playing and keeps its name.
  theSettings.bgmVolume = 0;
  theSettings.bgmOff = 1;
  Run("FadeOutBgm time=500");
  EXPECT_EQ(theScriptEngine->bgmPlaying, 1);
  EXPECT_EQ(theScriptEngine->currentBgmName, "track.ogg");
  EXPECT_STREQ(theApp->bgmName, "");
  theSettings.bgmVolume = 80;
  theSettings.bgmOff = 0;
  Run("FadeOutBgm time=500");
  EXPECT_EQ(theScriptEngine->bgmPlaying, 0);
  EXPECT_EQ(theScriptEngine->currentBgmName, "");

  Run("PlaySe channel=1 loop=1 name=\"rain\"\nPlaySe channel=0 name=\"door\"");
  EXPECT_STREQ(theApp->loopSoundName, "");
  ASSERT_NE(effectChannels[1], nullptr);
  EXPECT_TRUE(effectChannels[1]->Buffer()->IsPlaying());
  // StopSe removes the ambient slot 1 and clears ambientPlaying, while the one-shot effect in slot
  // 0 is kept.
  Run("StopSe");
  EXPECT_EQ(effectChannels[1], nullptr);
  EXPECT_NE(effectChannels[0], nullptr);
  EXPECT_EQ(theScriptEngine->ambientPlaying, 0);

  // Only the ambient slot takes a fade-in.
  Run("PlaySeFadeIn channel=0 time=300 name=\"rain\"");
  EXPECT_EQ(effectChannels[1], nullptr);
  EXPECT_EQ(theScriptEngine->seFadeTime, 300);
}

TEST_F(SoundCommandsTest, FadeInWithCtrlStartsAtOnceAndLoopsWhateverTheLoopByte) {
  theMouseState->ctrl = 1;
  // With Ctrl held, a 2000 ms fade-in starts at full volume and loops even though its loop byte is
  // 0.
  Run("PlayBgmFadeIn loop=0 time=2000 name=\"track\"");
  EXPECT_EQ(VolumeOf(musicChannel), VolumeToHundredthsDb(80));
  const auto out = mvtest::RenderSoundCapture(900);
  EXPECT_GT(Strength(out, 44100 * 7 / 10, 44100 * 8 / 10, 220), 500);  // past the 300 ms file: it loops
  theMouseState->ctrl = 0;
  Run("StopBgm\nPlayBgmFadeIn loop=0 time=2000 name=\"track\"");
  // Without Ctrl, the same fade-in starts at the volume for 0 and rises from there.
  EXPECT_EQ(VolumeOf(musicChannel), VolumeToHundredthsDb(0));
}

// Skip mode x Ctrl x read flag x skipOn, against the rules as the settings describe them.
TEST_F(SoundCommandsTest, SkipTruthTables) {
  // All 16 cases. For example, mode 0 with Ctrl, an unread line and skipOn 0 gives: voice plays,
  // door skipped, music at once, ambient fading (mode 0 needs Ctrl and read). Mode 1 with skipOn 1
  // and no Ctrl silences only the voice.
  for (int mode = 0; mode <= 1; ++mode) {
    for (int ctrl = 0; ctrl <= 1; ++ctrl) {
      for (int read = 0; read <= 1; ++read) {
        for (int skipOn = 0; skipOn <= 1; ++skipOn) {
          const std::string label = "mode " + std::to_string(mode) + " ctrl " + std::to_string(ctrl) + " read " +
                                    std::to_string(read) + " skipOn " + std::to_string(skipOn);
          theSettings.skipMode = uint8_t(mode);
          theSettings.messageRead[7] = uint8_t(read);
          theScriptEngine->skipOn = uint8_t(skipOn);
          // The message id 7 makes messageRead[7] the read flag for the commands that follow. The
          // stops and deletes below leave every slot empty, so a null slot after the run means
          // this pass skipped it.
          Run("SetMessageId id=7\nStopBgm\nStopSe");
          for (SeChannel*& c : effectChannels) {
            delete c;
            c = nullptr;
          }
          delete voiceChannel;
          voiceChannel = nullptr;
          theMouseState->ctrl = uint8_t(ctrl);
          Run(R"(
            PlayVoice name="kad_0001"
            PlaySe channel=0 name="door"
            PlayBgmFadeIn loop=1 time=2000 name="track"
            PlaySeFadeIn channel=1 time=2000 name="rain"
          )");
          // Released before the checks so the next pass's stop commands run without Ctrl.
          theMouseState->ctrl = 0;
          const bool voiceSilent =
              (mode == 1 && ctrl) || (mode == 0 && ctrl && read) || (skipOn && read) || (skipOn && mode == 1);
          const bool effectSkipped = mode == 0 ? ctrl : ctrl && read;
          const bool bgmAtOnce = mode == 0 ? ctrl : ctrl && read;
          const bool ambientAtOnce = mode == 1 ? ctrl : ctrl && read;
          EXPECT_EQ(voiceChannel == nullptr, voiceSilent) << label;
          EXPECT_EQ(effectChannels[0] == nullptr, effectSkipped) << label;
          // A fade has risen a few steps by the end of the script; a start at once is at the volume.
          if (bgmAtOnce) {
            EXPECT_EQ(VolumeOf(musicChannel), VolumeToHundredthsDb(80)) << label;
          }
          if (!bgmAtOnce) {
            EXPECT_LE(VolumeOf(musicChannel), VolumeToHundredthsDb(5)) << label;
          }
          if (ambientAtOnce) {
            EXPECT_EQ(VolumeOf(effectChannels[1]), VolumeToHundredthsDb(60)) << label;
          }
          if (!ambientAtOnce) {
            EXPECT_LE(VolumeOf(effectChannels[1]), VolumeToHundredthsDb(5)) << label;
          }
        }
      }
    }
  }
  // The ambient loop starts even while effects are skipped.
  theSettings.skipMode = 0;
  theMouseState->ctrl = 1;
  // In mode 0 with Ctrl held, the looping ambient slot 1 still starts, while the one-shot in slot
  // 2 is skipped.
  Run("StopSe\nPlaySe channel=1 loop=1 name=\"rain\"\nPlaySe channel=2 loop=0 name=\"door\"");
  EXPECT_NE(effectChannels[1], nullptr);
  EXPECT_EQ(effectChannels[2], nullptr);
}

TEST_F(SoundCommandsTest, VoiceCodeVolumesAndGroups) {
  // Element i gets volume 10 + 5i, so a volume names its element: for example, kei at element 16
  // plays at 90, and any unknown code (xyz) falls to element 17 at 95.
  for (int i = 0; i < 18; ++i) theSettings.voiceVolumes[i] = uint8_t(10 + 5 * i);
  struct Case {
    const char* code;
    int element;
    char group;  // 'A', 'B' or '-' (never silenced)
  };
  // The codes are matched without case (HAT finds element 1). Several codes share element 17 but
  // split between groups A and B.
  const Case cases[] = {{"kad", 0, 'A'},  {"HAT", 1, 'A'},  {"ser", 11, 'A'}, {"syu", 12, 'B'}, {"kei", 16, 'B'},
                        {"oba", 17, 'A'}, {"ryo", 17, 'A'}, {"cod", 17, 'B'}, {"yab", 17, 'B'}, {"xyz", 17, '-'}};
  for (const Case& c : cases) {
    WriteTone(h_.GameDir() / "voice" / (std::string(c.code) + "_0001.ogg"), 440, 50);
    for (int off = 0; off < 3; ++off) {  // nothing off, group A off, group B off
      theSettings.voiceGroupAOff = off == 1;
      theSettings.voiceGroupBOff = off == 2;
      // Emptied each pass, so a null voice channel shows that this PlayVoice was silenced by its
      // group switch.
      delete voiceChannel;
      voiceChannel = nullptr;
      Run("PlayVoice name=\"" + std::string(c.code) + "_0001\"");
      const bool silent = (off == 1 && c.group == 'A') || (off == 2 && c.group == 'B');
      if (silent) {
        EXPECT_EQ(voiceChannel, nullptr) << c.code << " off " << off;
      } else {
        EXPECT_EQ(VolumeOf(voiceChannel), VolumeToHundredthsDb(10 + 5 * c.element)) << c.code << " off " << off;
      }
    }
  }
}

}  // namespace
