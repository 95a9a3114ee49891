// The one application object's pointer, reachable from every layer that reads or writes the App's state, and the
// backlog's bookkeeping that the story's lines and the choices share.
#include "engine/runtime/app.h"

#include <algorithm>
#include <cstring>

App* theApp = nullptr;

int App::NewBacklogRow() {
  if (backlogCount >= kBacklogMax) {
    for (int row = 1; row < kBacklogMax; ++row) {
      std::memcpy(backlogText[row - 1], backlogText[row], sizeof backlogText[row]);
      std::memcpy(backlogSpeaker[row - 1], backlogSpeaker[row], sizeof backlogSpeaker[row]);
      std::memcpy(backlogVoice[row - 1], backlogVoice[row], sizeof backlogVoice[row]);
    }
    backlogCount -= 1;
  }
  // A count from a damaged save is clamped when the save is applied; this keeps a stray one off the tables too.
  return std::clamp(backlogCount, 0, kBacklogMax - 1);
}
