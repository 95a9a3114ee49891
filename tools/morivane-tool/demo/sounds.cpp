// bgm\, se\ and voice\ of the interface: effects and voices at 22,050 Hz mono, each its own pitch. The story's music,
// effects and voices are in story_sounds.cpp.
#include "demo/demo.h"

namespace demo {

void AddSounds(DemoGame&) {}

}  // namespace demo
