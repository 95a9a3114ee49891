// The SDL audio device as the sound output: its callback renders the source.
#pragma once

#include <memory>

#include "platform/sound_device.h"

namespace plat {

// Opens the default SDL audio device at the output format and starts it; null when SDL has no audio device.
std::unique_ptr<SoundOutput> OpenSdlSoundOutput(SoundSource& source);

}  // namespace plat
