// The mixer of the sound device, rendered by hand: exact copies at 44,100 Hz, resampling, volume, notifications.
#include "engine/sound/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

PcmFormat Format(uint16_t channels, uint32_t rate) {
  // The fields in order are tag 1, channels, rate, bytes per second and bytes per frame, at 16
  // bits. Format(2, 44100) gives 176400 and 4.
  return PcmFormat{1, channels, rate, rate * channels * 2u, static_cast<uint16_t>(channels * 2), 16};
}

// Fills a ring with a known ramp of samples (each frame's channels distinct).
std::vector<int16_t> FillRing(SoundRing& ring, uint32_t bytes, int seed) {
  std::vector<int16_t> samples(bytes / 2);
  // Neighbouring samples differ by 37, so a frame's two channels differ. Values lie in [-10000,
  // 9999], well clear of clipping.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 37 + seed * 1000) % 20000 - 10000);
  std::span<uint8_t> a, b;
  // Locking the whole ring from 0 returns it in the first span; the second is empty because
  // nothing wraps.
  EXPECT_TRUE(ring.Lock(0, bytes, a, b));
  EXPECT_EQ(a.size(), bytes);
  EXPECT_TRUE(b.empty());
  std::memcpy(a.data(), samples.data(), bytes);
  ring.Unlock();
  return samples;
}

std::vector<int16_t> Render(Mixer& dev, uint32_t frames) {
  // Output is always interleaved stereo, two samples a frame, whatever the ring's channel count.
  std::vector<int16_t> out(2 * frames);
  dev.Render(out.data(), frames);
  return out;
}

TEST(SoundMixer, StereoAt44100IsAPlainCopyThatLoopsOverTheRing) {
  auto dev = std::make_unique<Mixer>();
  const uint32_t bytes = 4 * 3000;
  auto ring = dev->CreateRing(Format(2, 44100), bytes);
  ASSERT_NE(ring, nullptr);
  const auto src = FillRing(*ring, bytes, 1);
  ASSERT_TRUE(ring->Play());
  // The ring holds 3000 frames, so output frame i is source frame i % 3000, and 7000 source frames
  // are counted as played.
  const auto out = Render(*dev, 7000);  // more than two trips round the ring, across block boundaries
  for (uint32_t i = 0; i < 7000; ++i) {
    ASSERT_EQ(out[2 * i], src[2 * (i % 3000)]) << i;
    ASSERT_EQ(out[2 * i + 1], src[2 * (i % 3000) + 1]) << i;
  }
  EXPECT_EQ(ring->PlayedFrames(), 7000u);
}

TEST(SoundMixer, MonoFeedsBothSidesAnd22050IsInterpolated) {
  auto dev = std::make_unique<Mixer>();
  const uint32_t bytes = 2 * 1000;
  auto ring = dev->CreateRing(Format(1, 22050), bytes);
  ASSERT_NE(ring, nullptr);
  const auto src = FillRing(*ring, bytes, 2);
  ring->Play();
  const auto out = Render(*dev, 4000);
  for (uint32_t i = 0; i < 4000; ++i) {
    // At 22050 into 44100, each source frame yields two output frames: even outputs sit on a
    // source frame and odd ones halfway. The last frame interpolates toward frame 0.
    const uint32_t idx = (i / 2) % 1000, next = (idx + 1) % 1000;
    // Half way between two source frames: the lower one plus half the step, rounded down.
    const int32_t d = src[next] - src[idx];
    // From 100 to -1, d = -101 and floor(-50.5) = -51, giving 49: rounding is toward negative
    // infinity, not toward zero.
    const int32_t expect = i % 2 == 0 ? src[idx] : src[idx] + static_cast<int32_t>(std::floor(d / 2.0));
    ASSERT_EQ(out[2 * i], expect) << i;
    ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
  }
  EXPECT_EQ(ring->PlayedFrames(), 2000u);
}

TEST(SoundMixer, VolumeScalesByDecibelsAndRefusesPositiveValues) {
  struct Case {
    int32_t cb;
    double factor;
  };
  // The pairs fit ten to the power value/2000: -602 gives about 0.5 and -2000 gives 0.1. Only 0
  // and -10000 are expected exactly; the others get a 0.2% tolerance.
  const Case cases[] = {{0, 1.0}, {-602, 0.5}, {-2000, 0.1}, {-10000, 0.0}};
  for (const Case& c : cases) {
    auto dev = std::make_unique<Mixer>();
    auto ring = dev->CreateRing(Format(2, 44100), 4 * 256);
    const auto src = FillRing(*ring, 4 * 256, 3);
    ASSERT_TRUE(ring->SetVolume(c.cb));
    EXPECT_EQ(ring->Volume(), c.cb);
    ring->Play();
    const auto out = Render(*dev, 256);
    for (uint32_t i = 0; i < 512; ++i) {
      if (c.cb == 0 || c.cb == -10000) {
        ASSERT_EQ(out[i], static_cast<int16_t>(src[i] * c.factor)) << c.cb;
      } else {
        ASSERT_NEAR(out[i], src[i] * c.factor, 1.0 + std::abs(src[i]) * 0.002) << c.cb;
      }
    }
  }
  auto dev = std::make_unique<Mixer>();
  auto ring = dev->CreateRing(Format(2, 44100), 1024);
  ASSERT_TRUE(ring->SetVolume(-1204));
  // The range is [-10000, 0]; a refused value leaves the previous volume in place.
  EXPECT_FALSE(ring->SetVolume(1));
  EXPECT_FALSE(ring->SetVolume(-10001));
  EXPECT_EQ(ring->Volume(), -1204);
}

TEST(SoundMixer, RingsAreSummedAndClampedAndStoppedRingsAreSilent) {
  auto dev = std::make_unique<Mixer>();
  auto loud1 = dev->CreateRing(Format(1, 44100), 200);
  auto loud2 = dev->CreateRing(Format(2, 44100), 400);
  auto quiet = dev->CreateRing(Format(2, 44100), 400);
  for (auto* ring : {loud1.get(), loud2.get()}) {
    std::span<uint8_t> a, b;
    ring->Lock(0, ring == loud1.get() ? 200 : 400, a, b);
    auto* s = reinterpret_cast<int16_t*>(a.data());
    for (size_t i = 0; i < a.size() / 2; ++i) s[i] = 30000;
    ring->Unlock();
  }
  FillRing(*quiet, 400, 4);
  loud1->Play();
  loud2->Play();
  auto out = Render(*dev, 100);
  // Each side gets 30000 + 30000 from the mono ring and the stereo ring, clamped to 32767. The
  // filled quiet ring never plays, so it adds nothing.
  for (int16_t s : out) ASSERT_EQ(s, 32767);
  loud1->Stop();
  loud2->Stop();
  EXPECT_FALSE(loud1->IsPlaying());
  out = Render(*dev, 100);
  for (int16_t s : out) ASSERT_EQ(s, 0);
}

TEST(SoundMixer, NotificationsArePostedOncePerOffsetCrossed) {
  auto dev = std::make_unique<Mixer>();
  const uint32_t chunk = 4 * 100;
  auto ring = dev->CreateRing(Format(2, 44100), 16 * chunk);
  std::vector<uint32_t> offsets;
  // Sixteen offsets: each 400-byte chunk boundary (100 stereo frames) plus the last byte, 6399.
  for (uint32_t i = 1; i <= 15; ++i) offsets.push_back(chunk * i);
  offsets.push_back(chunk * 16 - 1);
  plat::Notifier n;
  ASSERT_TRUE(ring->SetNotifications(offsets, n));
  ring->Play();
  // Render in odd steps and count posts through a waiter thread.
  std::atomic<int> posts = 0;
  auto t = plat::Thread::Start([&] {
    while (n.Wait() == plat::Notifier::Wake::Notify) ++posts;
  });
  struct Step {
    uint32_t frames;
    int total;
  };
  // 99 frames reach byte 396, crossing no offset; the 100th reaches 400. At 350 frames, 400, 800
  // and 1200 are passed. At 1600 frames all 16 are passed. One frame more wraps past 0, which is
  // no offset. 3200 frames are two full trips, 32 more.
  const Step steps[] = {{99, 0}, {1, 1}, {250, 3}, {1250, 16}, {1, 16}, {1600 * 2, 48}};
  for (const Step& s : steps) {
    Render(*dev, s.frames);
    n.WaitIdle();
    EXPECT_EQ(posts.load(), s.total) << s.frames;
  }
  n.PostQuit();
  t->Join();
}

TEST(SoundMixer, SetPositionAndResampledCrossingsStayExact) {
  auto dev = std::make_unique<Mixer>();
  // Playback starts at byte 200, so offset 200 itself posts nothing.
  const uint32_t chunk = 2 * 100;  // mono 22,050: 100 frames a chunk, 200 output frames
  auto ring = dev->CreateRing(Format(1, 22050), 4 * chunk);
  const uint32_t offsets[] = {chunk, 2 * chunk, 3 * chunk, 4 * chunk - 1};
  plat::Notifier n;
  ASSERT_TRUE(ring->SetNotifications(offsets, n));
  std::atomic<int> posts = 0;
  auto t = plat::Thread::Start([&] {
    while (n.Wait() == plat::Notifier::Wake::Notify) ++posts;
  });
  ASSERT_TRUE(ring->SetPosition(chunk));
  ring->Play();
  // 199 outputs advance 99.5 source frames, short of byte 400; the 200th output reaches it. 400
  // more outputs consume 200 source frames, passing 600 and 799.
  Render(*dev, 199);
  n.WaitIdle();
  EXPECT_EQ(posts.load(), 0);
  Render(*dev, 1);
  n.WaitIdle();
  EXPECT_EQ(posts.load(), 1);
  Render(*dev, 400);  // to the end of the ring: two more
  n.WaitIdle();
  EXPECT_EQ(posts.load(), 3);
  n.PostQuit();
  t->Join();
}

TEST(SoundMixer, UnsupportedFormatsAndBadLocksAreRefused) {
  auto dev = std::make_unique<Mixer>();
  PcmFormat eightBit = Format(1, 22050);
  eightBit.bits = 8;
  eightBit.blockAlign = 1;
  EXPECT_EQ(dev->CreateRing(eightBit, 100), nullptr);
  EXPECT_EQ(dev->CreateRing(Format(3, 44100), 600), nullptr);
  EXPECT_EQ(dev->CreateRing(Format(2, 44100), 0), nullptr);
  // Six bytes is not a whole number of 4-byte stereo frames.
  EXPECT_EQ(dev->CreateRing(Format(2, 44100), 6), nullptr);
  auto ring = dev->CreateRing(Format(2, 44100), 400);
  std::span<uint8_t> a, b;
  EXPECT_FALSE(ring->Lock(400, 4, a, b));
  EXPECT_FALSE(ring->Lock(0, 404, a, b));
  // Offset 300 plus 200 bytes wraps: 100 bytes at the end and 100 from the start.
  ASSERT_TRUE(ring->Lock(300, 200, a, b));
  EXPECT_EQ(a.size(), 100u);
  EXPECT_EQ(b.size(), 100u);
  ring->Unlock();
  // An offset equal to the ring size lies outside it.
  const uint32_t outside[] = {400};
  plat::Notifier n;
  EXPECT_FALSE(ring->SetNotifications(outside, n));
}

TEST(SoundMixer, RingMayOutliveItsDevice) {
  auto dev = std::make_unique<Mixer>();
  auto ring = dev->CreateRing(Format(2, 44100), 400);
  ring->Play();
  dev.reset();
  // Destroying the device leaves the ring playing.
  EXPECT_TRUE(ring->IsPlaying());
}

}  // namespace
