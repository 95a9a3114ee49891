// Music, voice and sound effects.
#include "scenario/commands/command.h"

namespace commands {

// Stepped over by their lengths until the sound commands' own code is in.
void PlayBgm(const Command& c) { c.Proceed(); }
void StopBgm(const Command& c) { c.Proceed(); }
void FadeOutBgm(const Command& c) { c.Proceed(); }
void PlayBgmFadeIn(const Command& c) { c.Proceed(); }
void LowerBgm(const Command& c) { c.Proceed(); }
void PlayVoice(const Command& c) { c.Proceed(); }
void PlaySe(const Command& c) { c.Proceed(); }
void StopSe(const Command& c) { c.Proceed(); }
void FadeOutAmbient(const Command& c) { c.Proceed(); }
void PlaySeFadeIn(const Command& c) { c.Proceed(); }

}  // namespace commands
