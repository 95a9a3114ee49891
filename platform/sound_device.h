// The sound output: one 44,100 Hz 16-bit stereo stream, pulled in blocks from a source on the device's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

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
