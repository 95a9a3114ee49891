// The program's one sound device: opened when the window is created, or missing, in which case every sound is silent.
#pragma once

#include <memory>

#include "engine/sound/mixer.h"

namespace plat {
class Window;
}

// One static instance, `soundDevice`, lives for the whole run. Main thread only.
class SoundDevice {
 public:
  SoundDevice() = default;
  virtual ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Opens the mixer on the output plat::host().openSound gives; false when there is none.
  bool Init(plat::Window* window);
  // The mixer's output format is fixed at 44,100 Hz 16-bit stereo, so there is no primary buffer to make: true with a
  // device.
  bool CreatePrimaryBuffer();
  void Release();

  // Null while there is no device: the channels and buffers test it directly.
  std::unique_ptr<Mixer> device;
};

extern SoundDevice soundDevice;

// The owner of the sound layer's message boxes, set by InitSound.
extern plat::Window* soundOwnerWindow;

// False for a null window. True when a device exists already or opens now; otherwise shows "DirectSound初期化失敗"
// (caption "error") once and returns false, and the program runs silently.
bool InitSound(plat::Window* window);
