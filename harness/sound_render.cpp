// Harness helper: the manual sound device rendered in steps, with the global channels' feeders settled after each.
#include "harness/sound_render.h"

#include <algorithm>
#include <vector>

#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_channel.h"
#include "engine/sound/sound_device.h"
#include "platform/host.h"
#include "platform/movie.h"
#include "platform/window.h"

namespace harness {
namespace {

constexpr uint32_t kStepFrames = 1024;  // below every chunk, so a ring crosses at most one boundary a step

template <typename Fn>
void ForEachSlot(Fn fn) {
  if (musicChannel != nullptr) fn(*musicChannel);
  for (SeChannel* c : effectChannels) {
    if (c != nullptr) fn(*c);
  }
  if (voiceChannel != nullptr) fn(*voiceChannel);
}

bool Step(uint32_t frames = kStepFrames, std::vector<int16_t>* capture = nullptr) {
  if (soundDevice.device == nullptr) return false;
  std::vector<int16_t> out(2 * size_t{frames});
  // An open movie decodes the sound about to be mixed first, as the channels' feeders have theirs ready.
  if (plat::Window* w = plat::host().window; w != nullptr && w->Movie() != nullptr) w->Movie()->PrepareSound(frames);
  soundDevice.device->Render(out.data(), frames);
  if (capture != nullptr) capture->insert(capture->end(), out.begin(), out.end());
  ForEachSlot([](SoundChannel& c) {
    if (SoundBuffer* b = c.Buffer(); b != nullptr && b->IsCreated()) b->WaitFeederIdle();
  });
  return true;
}

bool AnyPlaying() {
  bool playing = false;
  ForEachSlot([&](SoundChannel& c) {
    if (SoundBuffer* b = c.Buffer(); b != nullptr && b->IsCreated() && b->IsPlaying()) playing = true;
  });
  return playing;
}

}  // namespace

void RenderSound(uint32_t ms) {
  const uint64_t frames = uint64_t{ms} * 44100 / 1000;
  for (uint64_t done = 0; done < frames; done += kStepFrames) {
    if (!Step()) return;
  }
}

std::vector<int16_t> RenderSoundCapture(uint32_t ms) {
  std::vector<int16_t> all;
  const uint64_t frames = uint64_t{ms} * 44100 / 1000;
  for (uint64_t done = 0; done < frames; done += kStepFrames) {
    if (!Step(kStepFrames, &all)) break;
  }
  return all;
}

uint32_t RenderSoundUntilSilent(uint32_t maxMs) {
  const uint64_t maxFrames = uint64_t{maxMs} * 44100 / 1000;
  uint64_t done = 0;
  while (done < maxFrames && AnyPlaying() && Step()) done += kStepFrames;
  return static_cast<uint32_t>(done * 1000 / 44100);
}

void RenderSoundFrames(uint64_t frames, std::vector<int16_t>* capture) {
  while (frames > 0) {
    const auto step = static_cast<uint32_t>(std::min<uint64_t>(frames, kStepFrames));
    if (!Step(step, capture)) return;
    frames -= step;
  }
}

}  // namespace harness
