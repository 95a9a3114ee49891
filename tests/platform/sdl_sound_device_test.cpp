// The SDL sound device under SDL's dummy audio driver: the callback mixes the rings and posts their notifications.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/sound/mixer.h"
#include "platform/sdl/sdl_sound_output.h"

namespace {

TEST(PlatformSdlSoundDevice, CallbackPlaysRingsAndPostsNotifications) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto dev = Mixer::Open(plat::OpenSdlSoundOutput);
  ASSERT_NE(dev, nullptr);
  const PcmFormat f{1, 1, 22050, 44100, 2, 16};
  const uint32_t chunk = 2 * 256;
  auto ring = dev->CreateRing(f, 16 * chunk);
  ASSERT_NE(ring, nullptr);
  std::vector<uint32_t> offsets;
  for (uint32_t i = 1; i < 16; ++i) offsets.push_back(i * chunk);
  offsets.push_back(16 * chunk - 1);
  plat::Notifier n;
  ASSERT_TRUE(ring->SetNotifications(offsets, n));
  ASSERT_TRUE(ring->Play());
  // Real time: a few callbacks of 1024 frames; bounded so that a silent driver fails instead of hanging.
  std::atomic<int> woken = 0;
  auto waiter = plat::Thread::Start([&] {
    while (n.Wait() == plat::Notifier::Wake::Notify) ++woken;
  });
  for (int i = 0; i < 500 && woken < 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ring->Stop();
  EXPECT_GE(woken.load(), 20);
  EXPECT_GE(ring->PlayedFrames(), 20u * 256);
  n.PostQuit();
  waiter->Join();
  ring.reset();
  dev.reset();
}

}  // namespace
