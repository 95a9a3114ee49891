// The mixer: rings of PCM in their own formats, mixed to the sound output's 44,100 Hz 16-bit stereo.
//
// Threads: Render runs on the output's thread (or a test's); the rings' control calls come from the feeders and the
// main thread. A ring and the mixer may be deleted in either order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/sound_device.h"
#include "platform/threads.h"

struct PcmFormat {
  uint16_t tag = 1, channels = 2;
  uint32_t rate = 44100, bytesPerSec = 176400;
  uint16_t blockAlign = 4, bits = 16;
};

class SoundRing {
 public:
  virtual ~SoundRing() = default;
  virtual bool SetNotifications(std::span<const uint32_t> offsets, plat::Notifier& n) = 0;  // one Post per crossing
  virtual bool Lock(uint32_t off, uint32_t bytes, std::span<uint8_t>& a, std::span<uint8_t>& b) = 0;
  virtual void Unlock() = 0;
  virtual bool Play() = 0;
  virtual bool Stop() = 0;
  virtual bool SetPosition(uint32_t off) = 0;
  virtual bool IsPlaying() const = 0;
  virtual bool SetVolume(int32_t hundredthsDb) = 0;  // -10,000 (silence) to 0
  virtual int32_t Volume() const = 0;
  virtual uint64_t PlayedFrames() const = 0;  // since Play
};

struct MixerCore;

// Without an output nothing plays by itself and a test calls Render; Open connects one that calls it.
class Mixer final : public plat::SoundSource {
 public:
  Mixer();
  ~Mixer() override;  // closes the output first, so no Render runs during the rest
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // A mixer played by the output `open` gives; null when it gives none.
  static std::unique_ptr<Mixer> Open(const plat::OpenSoundOutput& open);

  std::unique_ptr<SoundRing> CreateRing(const PcmFormat& f, uint32_t bytes);  // null: unsupported format
  // Never allocates and never takes the engine's guards.
  void Render(int16_t* stereo, uint32_t frames) override;

 private:
  std::shared_ptr<MixerCore> core_;
  std::unique_ptr<plat::SoundOutput> output_;
};
