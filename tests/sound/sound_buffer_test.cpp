// The streaming buffer and its feeder, rendered by hand through the manual device: ends, loops, restarts, teardown.
#include "engine/sound/sound_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/sound/mixer.h"
#include "engine/sound/ogg_decoder.h"
#include "platform/sdl/sdl_sound_output.h"

namespace {

int16_t SampleAt(uint32_t frame, uint16_t channel) {
  return static_cast<int16_t>(static_cast<int32_t>((frame * 7 + channel * 3001) % 30000) - 15000 + channel);
}

// A decoder of a known ramp. `yields` frames can be read although the header promises `length` (a damaged stream).
class RampDecoder : public AudioDecoder {
 public:
  RampDecoder(uint16_t channels, uint32_t rate, uint32_t length, uint32_t yields, int32_t loop)
      : format_{1, channels, rate, rate * channels * 2u, static_cast<uint16_t>(channels * 2), 16},
        length_(length),
        yields_(yields),
        loop_(loop) {}

  void Close() override {}
  bool IsOpen() const override { return true; }
  bool Read(void* buffer, uint32_t bytes, uint32_t* read) override {
    ++reads;
    auto* out = static_cast<int16_t*>(buffer);
    const uint32_t want = bytes / format_.blockAlign;
    const uint32_t n = std::min(want, yields_ - pos_);
    for (uint32_t i = 0; i < n; ++i) {
      for (uint16_t c = 0; c < format_.channels; ++c) out[i * format_.channels + c] = SampleAt(pos_ + i, c);
    }
    pos_ += n;
    if (n < want) end_ = true;
    if (read != nullptr) *read = n * format_.blockAlign;
    return true;
  }
  bool Seek(uint32_t sample) override {
    if (sample > yields_) return false;
    pos_ = sample;
    end_ = false;
    return true;
  }
  uint32_t Tell() override { return pos_; }
  bool IsEnd() const override { return end_; }
  PcmFormat GetFormat() const override { return format_; }
  uint32_t GetLength() const override { return length_; }
  uint32_t LoopStart() const override { return 0; }
  uint32_t LoopEnd() const override { return length_; }
  int32_t LoopValue() const override { return loop_; }
  bool IsLong() const override { return length_ > 44100; }

  std::atomic<int> reads = 0;

 private:
  PcmFormat format_;
  uint32_t length_, yields_;
  int32_t loop_;
  uint32_t pos_ = 0;
  bool end_ = false;
};

// Renders one chunk's worth of output at a time and lets the feeder settle after each, as the real device's
// callback would with a feeder that keeps up.
class Renderer {
 public:
  Renderer(Mixer& dev, SoundBuffer& buf, uint32_t outputFramesPerStep)
      : dev_(dev), buf_(buf), step_(outputFramesPerStep) {}

  // Renders `steps` steps; returns the left channel of each output frame and, per step, whether it still played.
  std::vector<int16_t> Run(uint32_t steps, std::vector<bool>* playing = nullptr,
                           std::vector<int16_t>* right = nullptr) {
    std::vector<int16_t> left;
    std::vector<int16_t> out(2 * step_);
    for (uint32_t s = 0; s < steps; ++s) {
      dev_.Render(out.data(), step_);
      Settle();
      for (uint32_t i = 0; i < step_; ++i) {
        left.push_back(out[2 * i]);
        if (right) right->push_back(out[2 * i + 1]);
      }
      if (playing) playing->push_back(buf_.IsPlaying());
    }
    return left;
  }

  void Settle() { buf_.WaitFeederIdle(); }

 private:
  Mixer& dev_;
  SoundBuffer& buf_;
  uint32_t step_;
};

std::vector<int16_t> Expected(uint32_t length, uint32_t yields, int plays, size_t total) {
  std::vector<int16_t> e;
  for (int p = 0; p < plays; ++p) {
    for (uint32_t i = 0; i < std::min(length, yields); ++i) e.push_back(SampleAt(i, 0));
  }
  e.resize(total, 0);
  return e;
}

TEST(SoundBuffer, ChunkSizesFollowTheFormat) {
  auto dev = std::make_unique<Mixer>();
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint32_t chunk;
  };
  const Case cases[] = {{2, 44100, 33076}, {1, 22050, 8268}, {2, 22050, 16540}, {1, 44100, 16538}};
  for (const Case& c : cases) {
    RampDecoder d(c.channels, c.rate, 1000, 1000, 0);
    SoundBuffer b;
    ASSERT_TRUE(b.Create(dev.get(), &d));
    EXPECT_TRUE(b.IsCreated());
    EXPECT_EQ(b.ChunkBytes(), c.chunk) << c.rate;
    EXPECT_EQ(b.BufferBytes(), 16 * c.chunk);
  }
  RampDecoder d(2, 44100, 1000, 1000, 0);
  SoundBuffer none;
  EXPECT_FALSE(none.Create(nullptr, &d));
  EXPECT_FALSE(none.IsCreated());
  EXPECT_FALSE(none.Play());
  EXPECT_FALSE(none.IsPlaying());
}

TEST(SoundBuffer, PlaysEachLoopCountAndStopsAfterItsLastChunk) {
  struct Case {
    const char* what;
    uint32_t length;  // frames the header promises
    uint32_t yields;  // frames the stream really gives
    int32_t loop;
    int plays;  // times the whole sound is heard; 0: endless
  };
  const uint32_t chunkFrames = 33076 / 4;  // 8269
  const Case cases[] = {
      {"shorter than a chunk", 3000, 3000, 0, 1},
      {"several chunks", 5 * chunkFrames + 17, 5 * chunkFrames + 17, 0, 1},
      {"longer than the ring", 40 * chunkFrames + 5, 40 * chunkFrames + 5, 0, 1},
      {"loop 2 plays three times", 2 * chunkFrames + 100, 2 * chunkFrames + 100, 2, 3},
      {"loop 1 of a short sound", 1000, 1000, 1, 2},
      {"fewer samples than promised", 6 * chunkFrames, 3 * chunkFrames + 11, 0, 1},
      {"endless", 3 * chunkFrames + 501, 3 * chunkFrames + 501, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dev = std::make_unique<Mixer>();
    RampDecoder d(2, 44100, c.length, c.yields, c.loop);
    SoundBuffer b;
    ASSERT_TRUE(b.Create(dev.get(), &d));
    ASSERT_TRUE(b.Play());
    Renderer r(*dev, b, chunkFrames);
    const uint32_t heard = std::min(c.length, c.yields) * (c.plays == 0 ? 12 : c.plays);
    const uint32_t steps = heard / chunkFrames + 4;
    std::vector<bool> playing;
    const auto left = r.Run(steps, &playing);
    if (c.plays == 0) {
      // Endless: the sound repeats without a gap for as long as we listen.
      for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], SampleAt(i % c.length, 0)) << i;
      EXPECT_TRUE(playing.back());
      continue;
    }
    EXPECT_EQ(left, Expected(c.length, c.yields, c.plays, left.size()));
    // It stops at the boundary of the chunk that held the last sample, and not before.
    const uint32_t lastChunk = (heard - 1) / chunkFrames;
    for (uint32_t s = 0; s < steps; ++s) EXPECT_EQ(playing[s], s < lastChunk) << "step " << s;
  }
}

TEST(SoundBuffer, FeederLateBySeveralChunksLosesNoNotification) {
  auto dev = std::make_unique<Mixer>();
  const uint32_t chunkFrames = 8269;
  const uint32_t length = 37 * chunkFrames + 1234;
  RampDecoder d(2, 44100, length, length, 1);
  SoundBuffer b;
  ASSERT_TRUE(b.Create(dev.get(), &d));
  ASSERT_TRUE(b.Play());
  // Seven chunks play before the feeder gets to run: it must refill all seven.
  Renderer r(*dev, b, 7 * chunkFrames);
  std::vector<bool> playing;
  const auto left = r.Run(13, &playing);
  EXPECT_EQ(left, Expected(length, length, 2, left.size()));
  EXPECT_TRUE(playing[9]);
  EXPECT_FALSE(playing[10]);  // the last sample is in chunk 74 (from 0), heard in the eleventh step
}

TEST(SoundBuffer, PlayRestartsFromTheBeginning) {
  auto dev = std::make_unique<Mixer>();
  const uint32_t chunkFrames = 8269;
  RampDecoder d(2, 44100, 30 * chunkFrames, 30 * chunkFrames, 0);
  SoundBuffer b;
  ASSERT_TRUE(b.Create(dev.get(), &d));
  ASSERT_TRUE(b.Play());
  Renderer r(*dev, b, chunkFrames);
  r.Run(7);
  ASSERT_TRUE(b.Play());  // while playing
  const auto left = r.Run(20);
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], SampleAt(static_cast<uint32_t>(i), 0)) << i;
  // Stopped and played again: from the start too.
  ASSERT_TRUE(b.Stop());
  EXPECT_FALSE(b.IsPlaying());
  const auto silent = r.Run(2);
  EXPECT_EQ(silent, std::vector<int16_t>(silent.size(), 0));
  ASSERT_TRUE(b.Play());
  const auto again = r.Run(3);
  for (size_t i = 0; i < again.size(); ++i) ASSERT_EQ(again[i], SampleAt(static_cast<uint32_t>(i), 0)) << i;
}

TEST(SoundBuffer, MonoAt22050IsResampledAndEndsOnTime) {
  auto dev = std::make_unique<Mixer>();
  const uint32_t chunkFrames = 8268 / 2;  // 4134 source frames, 8268 output frames
  RampDecoder d(1, 22050, 3 * chunkFrames + 1000, 3 * chunkFrames + 1000, 1);
  SoundBuffer b;
  ASSERT_TRUE(b.Create(dev.get(), &d));
  ASSERT_TRUE(b.Play());
  Renderer r(*dev, b, 2 * chunkFrames);
  std::vector<bool> playing;
  std::vector<int16_t> right;
  const auto left = r.Run(12, &playing, &right);
  EXPECT_EQ(left, right);
  // Every even output frame is a source frame; the sound plays twice, gaplessly, then stops.
  const uint32_t length = 3 * chunkFrames + 1000;
  for (uint32_t i = 0; i < 2 * length; ++i) ASSERT_EQ(left[2 * i], SampleAt(i % length, 0)) << i;
  const uint32_t lastChunk = (2 * length - 1) / chunkFrames;
  for (uint32_t s = 0; s < 12; ++s) EXPECT_EQ(playing[s], s < lastChunk) << s;
}

TEST(SoundBuffer, VolumeIsRefusedOutsideItsRange) {
  auto dev = std::make_unique<Mixer>();
  RampDecoder d(2, 44100, 1000, 1000, 0);
  SoundBuffer b;
  ASSERT_TRUE(b.Create(dev.get(), &d));
  EXPECT_TRUE(b.SetVolume(-602));
  EXPECT_FALSE(b.SetVolume(5));
  EXPECT_EQ(b.GetVolume(), -602);
}

TEST(SoundBuffer, EndsInRealTimeOnTheSdlDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // SDL's silent driver, whose callback runs in real time
  auto dev = Mixer::Open(plat::OpenSdlSoundOutput);
  ASSERT_NE(dev, nullptr);
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint32_t frames;
    int32_t loop;
  };
  for (const Case& c : {Case{2, 44100, 11025, 0}, Case{1, 22050, 3000, 2}}) {
    RampDecoder d(c.channels, c.rate, c.frames, c.frames, c.loop);
    SoundBuffer b;
    ASSERT_TRUE(b.Create(dev.get(), &d));
    ASSERT_TRUE(b.Play());
    // Bounded, so that a feeder that never stops the sound fails instead of hanging.
    for (int i = 0; i < 500 && b.IsPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(b.IsPlaying()) << c.rate;
  }
}

TEST(SoundBuffer, CreatedPlayedAndDeletedWhileTheMixerRuns) {
  auto dev = std::make_unique<Mixer>();
  std::atomic<bool> stop = false;
  // A mixer thread that renders without pause, as the audio callback would.
  auto mixer = plat::Thread::Start([&] {
    std::vector<int16_t> out(2 * 512);
    while (!stop) dev->Render(out.data(), 512);
  });
  for (int round = 0; round < 30; ++round) {
    RampDecoder d1(2, 44100, 20000, 20000, -1), d2(1, 22050, 3000, 3000, 0);
    auto b1 = std::make_unique<SoundBuffer>();
    auto b2 = std::make_unique<SoundBuffer>();
    ASSERT_TRUE(b1->Create(dev.get(), &d1));
    ASSERT_TRUE(b2->Create(dev.get(), &d2));
    b1->Play();
    b2->Play();
    for (int k = 0; k < round % 4; ++k) {
      b1->SetVolume(-100 * k);
      b2->Play();
    }
    if (round % 2) b1->Stop();
    b1.reset();
    b2.reset();
  }
  stop = true;
  mixer->Join();
}

// A buffer deleted while the mixer keeps its feeder refilling: from the moment the destructor returns, the decoder
// (which its owner may free at once) is never read again, whatever the feeder was doing then.
TEST(SoundBuffer, DeletedBufferLeavesItsDecoderAlone) {
  auto dev = std::make_unique<Mixer>();
  std::atomic<bool> stop = false;
  auto mixer = plat::Thread::Start([&] {
    std::vector<int16_t> out(2 * 512);
    while (!stop) dev->Render(out.data(), 512);
  });
  for (int round = 0; round < 20; ++round) {
    RampDecoder d(2, 44100, 4000, 4000, -1);  // short and looping for ever: the feeder refills without pause
    auto b = std::make_unique<SoundBuffer>();
    ASSERT_TRUE(b->Create(dev.get(), &d));
    ASSERT_TRUE(b->Play());
    for (int i = 0; i < 200 && d.reads < 40 + round; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    b.reset();
    const int after = d.reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(d.reads, after) << "round " << round;
  }
  stop = true;
  mixer->Join();
}

}  // namespace
