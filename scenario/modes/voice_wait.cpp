// The pause a "#v" tag makes in a message: until the voice that plays has ended (or a click, or a time-out without a
// voice), then the tag's voice starts and typing resumes.
#include <algorithm>

#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/modes/message_page.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"

namespace {

// Without a voice the wait ends this long after it began: 5, 3 and 1 seconds for auto speeds 0-2, at once above.
int64_t TimeOutMs() { return std::max<int64_t>(0, 5000 - 2000 * int64_t{theSettings.autoSpeed}); }

}  // namespace

bool ScriptEngine::RunVoiceWait() {
  switch (modeStep) {
    case 0:
      if (msgpage::LeftClick()) {
        theMouseState->left = 0;
        DeleteVoiceSlot();
        modeStep = 1;
      }
      if (voiceChannel != nullptr) {
        if (voiceChannel->IsFinished()) {
          DeleteVoiceSlot();
          if (theMouseState != nullptr) theMouseState->left = 0;
          modeStep = 1;
        }
      } else if (int64_t{modes::NowMs() - stepStart} > TimeOutMs()) {
        if (theMouseState != nullptr) theMouseState->left = 0;
        modeStep = 1;
      }
      break;
    case 1:
      DeleteVoiceSlot();
      voiceChannel = new VoiceChannel();
      if (voiceChannel->PlayFile(pendingVoice)) {
        voiceChannel->Prepare();
        voiceChannel->Start(false);
      }
      modeStep = 2;
      break;
    case 2:
      if (theMouseState != nullptr) theMouseState->left = 0;
      theApp->mode = AppMode::Message;
      modeStep = 2;
      break;
    default:
      break;
  }
  return true;
}
