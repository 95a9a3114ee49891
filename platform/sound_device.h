// The sound output: one 44,100 Hz 16-bit stereo stream, pulled in blocks from a source on the device's own thread;
// and the rings of PCM a mixer offers to the producers below the engine (the movie player).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/threads.h"

namespace plat {

// A stream's PCM format, as a wave format header states it.
struct PcmFormat {
  uint16_t tag = 1, channels = 2;
  uint32_t rate = 44100, bytesPerSec = 176400;
  uint16_t blockAlign = 4, bits = 16;
};

// A ring of PCM that a mixer plays round and round until stopped.
class SoundRing {
 public:
  virtual ~SoundRing() = default;
  virtual bool SetNotifications(std::span<const uint32_t> offsets, Notifier& n) = 0;  // one Post per crossing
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

// What makes rings: the engine's mixer.
class RingMixer {
 public:
  virtual ~RingMixer() = default;
  virtual std::unique_ptr<SoundRing> CreateRing(const PcmFormat& f, uint32_t bytes) = 0;  // null: unsupported format
};

// The output's fixed format: every source renders 44,100 Hz interleaved 16-bit stereo.
constexpr uint32_t kSoundOutputRate = 44100;

// What the output plays. Render runs on the output's thread: it must not allocate or wait on the engine's guards.
class SoundSource {
 public:
  virtual ~SoundSource() = default;
  virtual void Render(int16_t* stereo, uint32_t frames) = 0;
};

// An open output. Destroying it waits for a running Render and makes no call after; its source must outlive it.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
};

// Opens an output that plays the source; null when there is no device.
using OpenSoundOutput = std::function<std::unique_ptr<SoundOutput>(SoundSource&)>;

}  // namespace plat
