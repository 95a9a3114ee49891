// The interface sounds of the screens and panels (se\), each a short tone of its own pitch so a recording tells them
// apart; every area that needs one finds it here.
#include "demo/demo.h"

namespace demo {

void AddInterfaceSounds(DemoGame& game) {
  struct Sound {
    const char* name;
    double hz, seconds;
  };
  static constexpr Sound kSounds[] = {
      {"sys_010.ogg", 1320.0, 0.12},  {"sys_a002.ogg", 523.25, 0.2},   {"sys_c002.ogg", 880.0, 0.1},
      {"Pop_D002R.ogg", 392.0, 0.3},  {"TitleD_001.ogg", 987.77, 0.2}, {"sys_g004.ogg", 1174.66, 0.1},
      {"sys_f003.ogg", 698.46, 0.12}, {"sys_e002.ogg", 784.0, 0.25},
  };
  for (const Sound& s : kSounds) game.Add(Folder::Se, s.name, Tone(s.hz, s.seconds, 22050, 1, false));
}

}  // namespace demo
