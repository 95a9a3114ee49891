// The sound device: rings of PCM in their own formats, mixed to 44,100 Hz 16-bit stereo.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/threads.h"

namespace plat {

struct PcmFormat {
  uint16_t tag = 1, channels = 2;
  uint32_t rate = 44100, bytesPerSec = 176400;
  uint16_t blockAlign = 4, bits = 16;
};

class SoundRing {
 public:
  virtual ~SoundRing() = default;
  virtual bool SetNotifications(std::span<const uint32_t> offsets, Notifier& n) = 0;  // one Post per offset crossed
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

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  static std::unique_ptr<SoundDevice> OpenSdl();     // null: no device
  static std::unique_ptr<SoundDevice> OpenManual();  // tests: nothing plays by itself; Render mixes on demand
  virtual std::unique_ptr<SoundRing> CreateRing(const PcmFormat& f, uint32_t bytes) = 0;  // null: unsupported
  virtual void Render(int16_t* stereo, uint32_t frames) = 0;
};

}  // namespace plat
