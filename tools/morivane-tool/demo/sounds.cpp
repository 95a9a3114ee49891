// bgm\, se\ and voice\: music loops at 44,100 Hz stereo, effects and voices at 22,050 Hz mono, each its own pitch.
#include "demo/demo.h"

namespace demo {

void AddSounds(DemoGame& game) { game.Add(Folder::Bgm, "ama01.ogg", Tone(220.0, 8.0, 44100, 2, true)); }

}  // namespace demo
