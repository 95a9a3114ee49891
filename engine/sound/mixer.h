// The mixer: rings of PCM in their own formats, mixed to the sound output's 44,100 Hz 16-bit stereo.
//
// Threads: Render runs on the output's thread (or a test's); the rings' control calls come from the feeders and the
// main thread. A ring and the mixer may be deleted in either order.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound_device.h"
#include "platform/threads.h"

using PcmFormat = plat::PcmFormat;
using SoundRing = plat::SoundRing;

struct MixerCore;

// Without an output nothing plays by itself and a test calls Render; Open connects one that calls it.
class Mixer final : public plat::SoundSource, public plat::RingMixer {
 public:
  Mixer();
  ~Mixer() override;  // closes the output first, so no Render runs during the rest
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // A mixer played by the output `open` gives; null when it gives none.
  static std::unique_ptr<Mixer> Open(const plat::OpenSoundOutput& open);

  std::unique_ptr<SoundRing> CreateRing(const PcmFormat& f, uint32_t bytes) override;  // null: unsupported format
  // Never allocates and never takes the engine's guards.
  void Render(int16_t* stereo, uint32_t frames) override;

 private:
  std::shared_ptr<MixerCore> core_;
  std::unique_ptr<plat::SoundOutput> output_;
};
