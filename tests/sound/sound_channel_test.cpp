// Channels end to end: files found by kind, decoded, streamed and mixed; the boxes for missing files and devices.
#include "engine/sound/sound_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "engine/resource/resource_paths.h"
#include "engine/sound/ogg_decoder.h"
#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_device.h"
#include "ogg_fixtures.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/system_timers.h"
#include "support/quiet_host.h"
#include "support/sound_render.h"
#include "support/temp_tree.h"

namespace {

// The exact text the device-failure box must carry, compared byte for byte with the box the host
// records.
const char kNoDevice[] = "DirectSound初期化失敗";

class SoundChannelTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary tree holding the three kind folders that channels search. The
  // resource directories are cleared so that none registered by an earlier test is still looked
  // up.
  void SetUp() override {
    host_ = testsupport::InstallQuietHost(dir_.Root());  // with the manual sound device
    ResourceDirectories::ClearAll();
    for (const char* d : {"bgm", "se", "voice"}) std::filesystem::create_directories(dir_.Root() / d);
  }
  // Releasing the global device and forgetting the owner window makes the next test's InitSound
  // open a new device instead of keeping this one.
  void TearDown() override {
    soundDevice.Release();
    soundOwnerWindow = nullptr;
    ResourceDirectories::ClearAll();
  }

  // Renders chunk by chunk, letting the channel's feeder settle after each; returns interleaved stereo.
  std::vector<int16_t> Render(SoundChannel& c, uint32_t framesPerStep, uint32_t steps, std::vector<bool>* playing) {
    // `out` holds one chunk of framesPerStep stereo frames, so two int16 samples per frame.
    std::vector<int16_t> all, out(2 * framesPerStep);
    for (uint32_t s = 0; s < steps; ++s) {
      // The wait comes after the render, so each entry pushed to `playing` is the state after this
      // chunk's refill, not a state that depends on thread timing.
      soundDevice.device->Render(out.data(), framesPerStep);
      c.Buffer()->WaitFeederIdle();
      all.insert(all.end(), out.begin(), out.end());
      // One entry per chunk: playing[k] is the state after chunk k.
      if (playing) playing->push_back(c.Buffer()->IsPlaying());
    }
    return all;
  }

  testsupport::TempTree dir_;
  std::unique_ptr<plat::HeadlessHost> host_;
};

TEST_F(SoundChannelTest, MusicPlaysTheFileSampleForSampleAndStops) {
  // 40,000 stereo frames at 44,100 Hz, the mixer's own rate, so output frames map one to one onto
  // source frames.
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "bgm" / "theme.ogg", 2, 44100, 40000));
  const auto reference = soundtest::ReferenceDecode(dir_.Root() / "bgm" / "theme.ogg");
  ASSERT_TRUE(InitSound(&host_->window));
  BgmChannel c;
  ASSERT_TRUE(c.PlayFile("some\\folder\\Theme.ogg"));  // the folder part is dropped, the case does not matter
  ASSERT_TRUE(c.Prepare());
  ASSERT_TRUE(c.SetVolume(100));
  ASSERT_TRUE(c.Start(false));
  std::vector<bool> playing;
  // 8 chunks of 8269 frames give 66,152 frames. Chunks 0 to 3 end at frame 33,076 and chunk 4 ends
  // at 41,345, so the sound runs out inside chunk 4 and the tail after it must be zeros.
  const auto out = Render(c, 8269, 8, &playing);
  // Both sides are interleaved stereo sample counts, so they compare element by element.
  ASSERT_GE(out.size(), reference.size());
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + reference.size(), out.end(), [](int16_t s) { return s == 0; }));
  EXPECT_TRUE(playing[3]);
  EXPECT_FALSE(playing[4]);  // 40,000 frames end in the fifth chunk
  EXPECT_TRUE(host_->dialogs.Boxes().empty());
  // `volume` is a static shared by every BgmChannel: SetVolume(100) wrote it, and the next line
  // puts it back to 50 for later tests.
  EXPECT_EQ(BgmChannel::volume.load(), 100);
  BgmChannel::volume = 50;
}

TEST_F(SoundChannelTest, VoiceAt22050MonoIsHeardOnBothSidesAndFinishes) {
  // 9000 mono frames at half the output rate.
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "voice" / "v001.ogg", 1, 22050, 9000));
  const auto reference = soundtest::ReferenceDecode(dir_.Root() / "voice" / "v001.ogg");
  ASSERT_TRUE(InitSound(&host_->window));
  VoiceChannel c;
  EXPECT_TRUE(c.IsFinished());
  ASSERT_TRUE(c.PlayFile("v001.ogg"));
  VoiceChannel::volume = 100;
  ASSERT_TRUE(c.Start(false));
  EXPECT_FALSE(c.IsFinished());
  std::vector<bool> playing;
  // At 22,050 Hz each source frame becomes two output frames, so 18,000 output frames are needed.
  // Chunks of 8268 end at 8268, 16,536 and 24,804, so the end falls in chunk 2, matching the
  // playing pattern checked below.
  const auto out = Render(c, 8268, 4, &playing);
  for (size_t i = 0; i < reference.size(); ++i) {
    // Output frame 2i sits at index 4i (left) and 4i+1 (right).
    ASSERT_EQ(out[4 * i], reference[i]) << i;      // even output frames are the source frames
    ASSERT_EQ(out[4 * i + 1], reference[i]) << i;  // mono on both sides
  }
  EXPECT_TRUE(c.IsFinished());
  EXPECT_EQ(playing, (std::vector<bool>{true, true, false, false}));
  VoiceChannel::volume = 50;
}

TEST_F(SoundChannelTest, EffectVolumeAttenuatesTheRing) {
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "se" / "click.ogg", 2, 44100, 5000));
  ASSERT_TRUE(InitSound(&host_->window));
  // The pairs map percent to hundredths of a decibel, and 0 maps to the floor of -10000.
  const std::pair<int32_t, int32_t> table[] = {{75, -249}, {50, -602}, {1, -4000}, {0, -10000}, {100, 0}};
  SeChannel c;
  ASSERT_TRUE(c.PlayFile("click.ogg"));
  for (auto [percent, cb] : table) {
    c.SetVolume(percent);
    EXPECT_EQ(c.Buffer()->GetVolume(), cb) << percent;
  }
  c.ApplyVolume(150);  // a positive attenuation is refused and the volume stays
  EXPECT_EQ(c.Buffer()->GetVolume(), 0);
  SeChannel::volume = 50;
}

TEST_F(SoundChannelTest, LoopingEffectPlaysOnAndPlayRestartsIt) {
  // 10,000 stereo frames, played in a loop.
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "se" / "rain.ogg", 2, 44100, 10000));
  const auto reference = soundtest::ReferenceDecode(dir_.Root() / "se" / "rain.ogg");
  ASSERT_TRUE(InitSound(&host_->window));
  SeChannel c;
  ASSERT_TRUE(c.PlayFile("rain.ogg"));
  c.SetVolume(100);
  ASSERT_TRUE(c.Start(true));
  std::vector<bool> playing;
  // 40 chunks give 330,760 frames, about 33 passes of the file. Each sample must equal the
  // reference at its index modulo the file length, so the loop joins with no gap and no repeated
  // sample.
  auto out = Render(c, 8269, 40, &playing);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], reference[i % reference.size()]) << i;
  EXPECT_TRUE(playing.back());
  ASSERT_TRUE(c.Play(1));  // restarts with one more time: two plays, then the end
  // Restarting begins at the file's first sample. Two passes of 10,000 frames end inside the third
  // of these 8269-frame chunks, so the state after the fourth chunk is stopped.
  out = Render(c, 8269, 4, &playing);
  for (size_t i = 0; i < 2 * reference.size(); ++i) ASSERT_EQ(out[i], reference[i % reference.size()]) << i;
  EXPECT_FALSE(playing.back());
  ASSERT_TRUE(c.Stop());
  SeChannel::volume = 50;
}

TEST_F(SoundChannelTest, MissingAndDamagedFilesShowTheOpenBox) {
  ASSERT_TRUE(InitSound(&host_->window));
  // A file that exists but does not decode, giving the second way into the same error box.
  soundtest::WriteBytes(dir_.Root() / "se" / "bad.ogg", std::vector<uint8_t>(3000, 0x4F));
  for (const char* name : {"missing.ogg", "bad.ogg"}) {
    SCOPED_TRACE(name);
    // Cleared on each pass so that the size check counts only this file's box.
    host_->dialogs.Clear();
    SeChannel c;
    EXPECT_FALSE(c.PlayFile(name));
    ASSERT_EQ(host_->dialogs.Boxes().size(), 1u);
    const auto& box = host_->dialogs.Boxes()[0];
    EXPECT_EQ(box.captionUtf8, "Error:OggOpen");
    // The box names the file as the host does, not in the engine's drive form.
    const std::string path = (std::filesystem::canonical(dir_.Root()) / "se" / name).string();
    EXPECT_EQ(box.textUtf8, "\"" + path + "\"が開けない");
    EXPECT_EQ(box.kind, plat::BoxKind::Ok);
    // The channel stays silent and harmless.
    EXPECT_FALSE(c.Start(false));
    EXPECT_TRUE(c.Stop());
    // A failed open leaves the channel without a buffer, and Start and Stop still answer without
    // touching one.
    EXPECT_EQ(c.Buffer(), nullptr);
  }
}

TEST_F(SoundChannelTest, WithoutADeviceOneBoxAtStartThenSilence) {
  // The host hook returns no output, as when no device can be opened. Install registers the host
  // again so that the hook is used.
  host_->openSound = [](plat::SoundSource&) { return std::unique_ptr<plat::SoundOutput>(); };
  host_->Install();
  // Without an owner window InitSound fails before it shows any box.
  EXPECT_FALSE(InitSound(nullptr));
  EXPECT_TRUE(host_->dialogs.Boxes().empty());
  EXPECT_FALSE(InitSound(&host_->window));
  ASSERT_EQ(host_->dialogs.Boxes().size(), 1u);
  EXPECT_EQ(host_->dialogs.Boxes()[0].textUtf8, kNoDevice);
  EXPECT_EQ(host_->dialogs.Boxes()[0].captionUtf8, "error");
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "bgm" / "theme.ogg", 2, 44100, 3000));
  BgmChannel c;
  // Every channel call after a failed init must answer quietly. The final count proves that the
  // box from InitSound stays the only one.
  EXPECT_FALSE(c.PlayFile("theme.ogg"));
  EXPECT_FALSE(c.Start(true));
  EXPECT_TRUE(c.Stop());
  // A fade started on a channel without a buffer, run past its length on the manual clock and then
  // stopped, must neither fault nor show a box.
  c.FadeIn(100);
  host_->clock.Advance(200);
  c.StopFade();
  VoiceChannel v;
  EXPECT_TRUE(v.IsFinished());
  EXPECT_EQ(host_->dialogs.Boxes().size(), 1u);
}

TEST_F(SoundChannelTest, InitSoundKeepsAnExistingDevice) {
  int opened = 0;
  host_->openSound = [&opened](plat::SoundSource&) {
    ++opened;
    return std::make_unique<plat::SoundOutput>();
  };
  host_->Install();
  ASSERT_TRUE(InitSound(&host_->window));
  Mixer* first = soundDevice.device.get();
  // A second InitSound returns true, keeps the same mixer and does not call the host's open hook
  // again.
  EXPECT_TRUE(InitSound(&host_->window));
  EXPECT_EQ(soundDevice.device.get(), first);
  EXPECT_EQ(opened, 1);
}

TEST_F(SoundChannelTest, ChannelsFadedStoppedAndDeletedWhilePlayingOnRealThreads) {
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "se" / "amb.ogg", 2, 44100, 12000));
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "bgm" / "m.ogg", 1, 22050, 12000));
  // The real timer thread, and a mixer that renders without pause like the audio callback.
  auto timers = plat::MakeSystemTimers();
  plat::host().timers = timers.get();
  ASSERT_TRUE(InitSound(&host_->window));
  std::atomic<bool> stop = false;
  // Renders 441-frame chunks in a tight loop until `stop` is set.
  auto mixer = plat::Thread::Start([&] {
    std::vector<int16_t> out(2 * 441);
    while (!stop) soundDevice.device->Render(out.data(), 441);
  });
  // Each round replaces the effect in slot 1 and fades the music, deleting the music every third
  // round, while the timer and mixer threads may be inside either channel.
  for (int round = 0; round < 40; ++round) {
    host_->clock.Advance(7);  // fade ticks read the clock from the timer thread
    if (effectChannels[1] != nullptr) {
      // StopFade comes before each delete, so no fade timer is left pointing at the deleted
      // channel.
      effectChannels[1]->StopFade();
      delete effectChannels[1];
    }
    effectChannels[1] = new SeChannel;
    ASSERT_TRUE(effectChannels[1]->PlayFile("amb.ogg"));
    effectChannels[1]->Start(true);
    effectChannels[1]->FadeIn(100 + round);
    if (musicChannel != nullptr) {
      musicChannel->FadeOut(150);
      // Music is deleted on rounds 0, 3, 6 and so on. On other rounds the next round's FadeOut
      // replaces the running fade.
      if (round % 3 == 0) {
        musicChannel->StopFade();
        delete musicChannel;
        musicChannel = nullptr;
      }
    }
    if (musicChannel == nullptr) {
      musicChannel = new BgmChannel;
      ASSERT_TRUE(musicChannel->PlayFile("m.ogg"));
      // Music created on even rounds loops; music created on odd rounds plays once.
      musicChannel->Start(round % 2 == 0);
      musicChannel->FadeIn(120);
    }
  }
  // Every slot is cleared, not only slot 1, so that no channel outlives the test.
  for (SeChannel*& slot : effectChannels) {
    if (slot != nullptr) {
      slot->StopFade();
      delete slot;
      slot = nullptr;
    }
  }
  musicChannel->StopFade();
  delete musicChannel;
  musicChannel = nullptr;
  // The mixer stops only after every channel is gone, and it is joined before the manual timers
  // return.
  stop = true;
  mixer->Join();
  // Later tests fade on the controlled clock again.
  plat::host().timers = &host_->timers;
}

}  // namespace

namespace {

TEST_F(SoundChannelTest, RenderHelperPlaysTheSlotsUntilTheyEnd) {
  // 22,050 mono frames at 22,050 Hz.
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "voice" / "line.ogg", 1, 22050, 22050));  // one second
  ASSERT_TRUE(InitSound(&host_->window));
  // The channel goes into the global slot because the render helpers play the channels held in the
  // slots.
  voiceChannel = new VoiceChannel;
  ASSERT_TRUE(voiceChannel->PlayFile("line.ogg"));
  ASSERT_TRUE(voiceChannel->Start(false));
  mvtest::RenderSound(500);
  EXPECT_FALSE(voiceChannel->IsFinished());
  const uint32_t ms = mvtest::RenderSoundUntilSilent(5000);
  EXPECT_TRUE(voiceChannel->IsFinished());
  // The sound ends with the chunk that holds its last sample: within 3/16 s after its second.
  EXPECT_GE(500 + ms, 1000u);
  // 188 ms is 3/16 s rounded up to a whole millisecond.
  EXPECT_LE(500 + ms, 1000u + 188 + 24);
  // Deleted and set to null so that later tests and helpers do not see a freed channel.
  delete voiceChannel;
  voiceChannel = nullptr;
}

}  // namespace
