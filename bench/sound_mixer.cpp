// Benchmark: the mixer's CPU time per second of audio with all six channels playing, as a share of one core.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/sound/mixer.h"
#include "platform/threads.h"

namespace {

PcmFormat Format(uint16_t channels, uint32_t rate) {
  return PcmFormat{1, channels, rate, rate * channels * 2u, static_cast<uint16_t>(channels * 2), 16};
}

// Sixteen chunks of 3/16 s, notifications at every chunk boundary, as the streaming buffers make them.
std::unique_ptr<SoundRing> MakeRing(Mixer& dev, const PcmFormat& f, plat::Notifier& n, int32_t volume) {
  uint32_t chunk = (f.rate * f.blockAlign * 3) >> 4;
  chunk = (chunk + f.blockAlign - 1) / f.blockAlign * f.blockAlign;
  auto ring = dev.CreateRing(f, 16 * chunk);
  std::vector<uint32_t> offsets;
  for (uint32_t i = 1; i < 16; ++i) offsets.push_back(chunk * i);
  offsets.push_back(16 * chunk - 1);
  ring->SetNotifications(offsets, n);
  std::span<uint8_t> a, b;
  ring->Lock(0, 16 * chunk, a, b);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 97 + 13);
  ring->Unlock();
  ring->SetVolume(volume);
  ring->Play();
  return ring;
}

double SecondsToMix(Mixer& dev, uint32_t seconds) {
  std::vector<int16_t> out(2 * 1024);
  const uint32_t blocks = seconds * 44100 / 1024;
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < blocks; ++i) dev.Render(out.data(), 1024);  // the audio callback's block
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const uint32_t audioSeconds = 120;
  plat::Notifier notifier;  // nobody waits: the counts only pile up

  // Baseline: one 44,100 Hz stereo ring at unity, a plain copy.
  auto single = std::make_unique<Mixer>();
  auto only = MakeRing(*single, Format(2, 44100), notifier, 0);
  const double baseline = SecondsToMix(*single, audioSeconds);

  // The full load: music, four effects (one looping ambience) and a voice, at the formats and volumes they use.
  auto dev = std::make_unique<Mixer>();
  std::vector<std::unique_ptr<SoundRing>> rings;
  rings.push_back(MakeRing(*dev, Format(2, 44100), notifier, -602));   // music
  rings.push_back(MakeRing(*dev, Format(2, 44100), notifier, -602));   // story effect
  rings.push_back(MakeRing(*dev, Format(1, 22050), notifier, -1204));  // ambience
  rings.push_back(MakeRing(*dev, Format(1, 44100), notifier, -602));   // interface click
  rings.push_back(MakeRing(*dev, Format(2, 22050), notifier, -249));   // settings sample
  rings.push_back(MakeRing(*dev, Format(1, 22050), notifier, 0));      // voice
  const double six = SecondsToMix(*dev, audioSeconds);

  std::printf("sound mixer, %u s of 44,100 Hz stereo output in 1024-frame blocks\n", audioSeconds);
  std::printf("  one ring (plain copy):  %.3f ms CPU per s of audio, %.4f%% of one core\n",
              baseline * 1000 / audioSeconds, 100.0 * baseline / audioSeconds);
  std::printf("  six channels playing:   %.3f ms CPU per s of audio, %.4f%% of one core (goal: under 1%%)\n",
              six * 1000 / audioSeconds, 100.0 * six / audioSeconds);
  std::printf("  six channels / one ring: %.2f\n", six / baseline);
  return 0;
}
