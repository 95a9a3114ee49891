// The manual sound rendering lives in the harness library; tests keep their old names for it.
#pragma once

#include "harness/sound_render.h"

namespace mvtest {
using harness::RenderSound;
using harness::RenderSoundCapture;
using harness::RenderSoundUntilSilent;
}  // namespace mvtest
