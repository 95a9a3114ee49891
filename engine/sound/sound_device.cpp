// The program's one sound device and its set-up at window creation.
#include "engine/sound/sound_device.h"

#include "platform/dialogs.h"
#include "platform/host.h"

// Opens the program's one mixer on the host's sound output; when that fails, one box is shown and
// the device stays null, so every channel stays silent.
SoundDevice soundDevice;
plat::Window* soundOwnerWindow = nullptr;

SoundDevice::~SoundDevice() { Release(); }

bool SoundDevice::Init(plat::Window* window) {
  auto opened = Mixer::Open(plat::host().openSound);
  if (!opened) return false;
  device = std::move(opened);
  CreatePrimaryBuffer();
  return true;
}

bool SoundDevice::CreatePrimaryBuffer() { return device != nullptr; }

void SoundDevice::Release() { device.reset(); }

bool InitSound(plat::Window* window) {
  if (window == nullptr) return false;
  soundOwnerWindow = window;
  // An open device is kept, so a later call with another window only changes the boxes' owner.
  if (soundDevice.device != nullptr || soundDevice.Init(window)) return true;
  if (plat::Dialogs* dialogs = plat::host().dialogs) {
    dialogs->Show("DirectSound\x8f\x89\x8a\xfa\x89\xbb\x8e\xb8\x94\x73", "error", plat::BoxKind::Ok, true);
  }
  return false;
}
