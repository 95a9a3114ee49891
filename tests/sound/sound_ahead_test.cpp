// Sounds decoded ahead: what a channel plays from a predicted decoder is what it plays without one, sample for sample;
// a file changed after its prediction, a missing one and the bound on what is held.
#include "engine/sound/sound_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/resource/resource_paths.h"
#include "engine/runtime/interface_sound.h"
#include "engine/sound/ogg_decoder.h"
#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_channel.h"
#include "engine/sound/sound_device.h"
#include "ogg_fixtures.h"
#include "platform/headless/headless_host.h"
#include "support/quiet_host.h"
#include "support/temp_tree.h"

namespace {

// Longer than a Play's fill (15 chunks of 3/16 s: 2.81 s), so that it is decoded ahead.
constexpr uint32_t kLongFrames = 3 * 44100 + 20000;

class SoundAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = testsupport::InstallQuietHost(dir_.Root());
    ResourceDirectories::ClearAll();
    std::filesystem::create_directories(dir_.Root() / "bgm");
    SoundAhead::Shared().Clear();
  }
  void TearDown() override {
    SoundAhead::Shared().Clear();
    soundDevice.Release();
    ResourceDirectories::ClearAll();
  }

  // Plays the music once or looping and renders it chunk by chunk, the feeder settled after each.
  std::vector<int16_t> PlayMusic(const char* name, bool loop, uint32_t steps) {
    BgmChannel c;
    EXPECT_TRUE(c.PlayFile(name));
    c.SetVolume(100);
    EXPECT_TRUE(c.Start(loop));
    std::vector<int16_t> all, out(2 * 8269);
    for (uint32_t s = 0; s < steps && c.Buffer() != nullptr; ++s) {
      soundDevice.device->Render(out.data(), 8269);
      c.Buffer()->WaitFeederIdle();
      all.insert(all.end(), out.begin(), out.end());
    }
    BgmChannel::volume = 50;
    return all;
  }

  static std::vector<int16_t> Looped(const std::vector<int16_t>& once, size_t size) {
    std::vector<int16_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = once[i % once.size()];
    return v;
  }

  testsupport::TempTree dir_;
  std::unique_ptr<plat::HeadlessHost> host_;
};

TEST_F(SoundAheadTest, APredictedSoundPlaysAsTheFileDoesOnceAndLooping) {
  ASSERT_TRUE(InitSound(&host_->window));
  struct Case {
    const char* name;
    uint32_t frames;
    bool predicted, loop;
  };
  // A long sound is held for the fill, then read on from the file; a short one whole, served again at each loop.
  const Case cases[] = {{"long.ogg", kLongFrames, false, false}, {"long.ogg", kLongFrames, true, false},
                        {"long.ogg", kLongFrames, false, true},  {"long.ogg", kLongFrames, true, true},
                        {"short.ogg", 30000, false, true},       {"short.ogg", 30000, true, true},
                        {"short.ogg", 30000, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.predicted ? ", predicted" : ", opened by the channel") +
                 (c.loop ? ", looping" : ""));
    const auto file = dir_.Root() / "bgm" / c.name;
    if (!std::filesystem::exists(file)) {
      ASSERT_TRUE(soundtest::EncodeOgg(file, 2, 44100, c.frames));
    }
    const auto reference = soundtest::ReferenceDecode(file);
    if (c.predicted) {
      PredictSound(ResourceKind::Bgm, c.name);
      SoundAhead::Shared().WaitIdle();
      ASSERT_EQ(SoundAhead::Shared().Entries(), 1u);
    }
    const auto out = PlayMusic(c.name, c.loop, 45);
    EXPECT_EQ(SoundAhead::Shared().Entries(), 0u) << "the prediction was taken";
    const auto expected = c.loop ? Looped(reference, out.size()) : reference;
    ASSERT_GE(out.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    if (!c.loop) {
      EXPECT_TRUE(std::all_of(out.begin() + expected.size(), out.end(), [](int16_t v) { return v == 0; }));
    }
  }
  EXPECT_TRUE(host_->dialogs.Boxes().empty());
}

TEST_F(SoundAheadTest, TheTakenDecoderReadsSeeksAndTellsAsAFreshOne) {
  const auto file = dir_.Root() / "bgm" / "theme.ogg";
  ASSERT_TRUE(soundtest::EncodeOgg(file, 2, 44100, kLongFrames));
  const auto reference = soundtest::ReferenceDecode(file);
  constexpr uint32_t kPiece = 777 * 4;
  const auto readAll = [&](OggDecoder& d) {
    std::vector<int16_t> pcm;
    std::vector<uint8_t> buf(kPiece);
    while (!d.IsEnd()) {
      uint32_t got = 0;
      EXPECT_TRUE(d.Read(buf.data(), kPiece, &got));
      pcm.insert(pcm.end(), reinterpret_cast<int16_t*>(buf.data()), reinterpret_cast<int16_t*>(buf.data() + got));
    }
    return pcm;
  };
  // Read in odd pieces across the end of the held bytes: straight through, and after a seek back to the start from
  // inside them and from past them.
  for (const uint32_t pieces : {0u, 5u, 170u}) {
    SCOPED_TRACE(pieces);
    PredictSound(ResourceKind::Bgm, "theme.ogg");
    SoundAhead::Shared().WaitIdle();
    std::unique_ptr<OggDecoder> d = SoundAhead::Shared().Take(SoundPathOf(ResourceKind::Bgm, "theme.ogg"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Seek(0));
    EXPECT_EQ(d->Tell(), 0u);
    std::vector<uint8_t> buf(kPiece);
    for (uint32_t i = 0; i < pieces; ++i) {
      uint32_t got = 0;
      ASSERT_TRUE(d->Read(buf.data(), kPiece, &got));
      ASSERT_EQ(got, kPiece);
    }
    EXPECT_EQ(d->Tell(), pieces * kPiece / 4);
    if (pieces > 0) {
      ASSERT_TRUE(d->Seek(0));
    }
    EXPECT_EQ(readAll(*d), reference);
  }
}

TEST_F(SoundAheadTest, AFileReplacedAfterItsPredictionIsOpenedAnew) {
  const auto file = dir_.Root() / "bgm" / "theme.ogg";
  ASSERT_TRUE(soundtest::EncodeOgg(file, 2, 44100, kLongFrames));
  ASSERT_TRUE(InitSound(&host_->window));
  PredictSound(ResourceKind::Bgm, "theme.ogg");
  SoundAhead::Shared().WaitIdle();
  // The same name, other bytes (another length and so another signal).
  ASSERT_TRUE(soundtest::EncodeOgg(file, 1, 22050, kLongFrames / 2 + 5000));
  const auto reference = soundtest::ReferenceDecode(file);
  const auto out = PlayMusic("theme.ogg", false, 40);
  EXPECT_EQ(SoundAhead::Shared().Entries(), 0u);
  ASSERT_GE(out.size(), 4 * reference.size());
  for (size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(out[4 * i], reference[i]) << i;
}

TEST_F(SoundAheadTest, MissingAndSurplusPredictionsAreLeftToTheChannel) {
  ASSERT_TRUE(InitSound(&host_->window));
  // A missing file: no box from the pool, whether or not it is ever played; the play gives the box of today.
  PredictSound(ResourceKind::Bgm, "missing.ogg");
  PredictSound(ResourceKind::Bgm, "..\\outside.ogg");  // refused by name: not even looked for
  SoundAhead::Shared().WaitIdle();
  EXPECT_EQ(SoundAhead::Shared().Entries(), 1u);
  EXPECT_TRUE(host_->dialogs.Boxes().empty());
  {
    BgmChannel c;
    EXPECT_FALSE(c.PlayFile("missing.ogg"));
  }
  ASSERT_EQ(host_->dialogs.Boxes().size(), 1u);
  EXPECT_EQ(host_->dialogs.Boxes()[0].captionUtf8, "Error:OggOpen");

  // More predictions than are held: the oldest go, and the newest is still there to take. One predicted again
  // becomes the newest: the next to give way is the one after it.
  const int count = static_cast<int>(SoundAhead::kHeld) + 3;
  auto track = [](int i) { return "track" + std::to_string(i) + ".ogg"; };
  for (int i = 0; i <= count; ++i) {
    ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "bgm" / track(i), 2, 44100, kLongFrames));
    if (i == count) break;  // made for later
    PredictSound(ResourceKind::Bgm, track(i));
    EXPECT_LE(SoundAhead::Shared().Entries(), SoundAhead::kHeld);
  }
  const int oldest = count - static_cast<int>(SoundAhead::kHeld);
  PredictSound(ResourceKind::Bgm, track(oldest));
  PredictSound(ResourceKind::Bgm, track(count));
  SoundAhead::Shared().WaitIdle();
  EXPECT_EQ(SoundAhead::Shared().Take(SoundPathOf(ResourceKind::Bgm, track(0))), nullptr);
  EXPECT_EQ(SoundAhead::Shared().Take(SoundPathOf(ResourceKind::Bgm, track(oldest + 1))), nullptr);
  EXPECT_NE(SoundAhead::Shared().Take(SoundPathOf(ResourceKind::Bgm, track(oldest))), nullptr);
  EXPECT_NE(SoundAhead::Shared().Take(SoundPathOf(ResourceKind::Bgm, track(count))), nullptr);
  EXPECT_EQ(host_->dialogs.Boxes().size(), 1u);
}

// An interface sound, played on every press or hover, is made ready again on the pool once played: the next press
// takes it instead of opening and decoding its head in the frame.
TEST_F(SoundAheadTest, AnInterfaceSoundIsReadyAgainForTheNextPress) {
  ASSERT_TRUE(InitSound(&host_->window));
  std::filesystem::create_directories(dir_.Root() / "se");
  ASSERT_TRUE(soundtest::EncodeOgg(dir_.Root() / "se" / "press.ogg", 2, 44100, kLongFrames));
  for (int press = 0; press < 2; ++press) {
    PlayInterfaceSound("press.ogg");
    SoundAhead::Shared().WaitIdle();
    EXPECT_EQ(SoundAhead::Shared().Entries(), 1u) << press;
  }
  EXPECT_NE(SoundAhead::Shared().Take(SoundPathOf(ResourceKind::Se, "press.ogg")), nullptr);
  DeleteEffectSlot(kInterfaceSoundSlot);
}

}  // namespace
