// The five overlay layers: pictures, motion and fades, and the layer timers with their wait.
#include "scenario/commands/command.h"

namespace commands {

void WaitTimer(const Command& c) {
  const uint8_t layer = c.B2();
  c.engine.waitLayer = layer;
  // A layer past the five tables is not written; its wait then ends at once.
  if (layer < 5) c.engine.timerLength[layer] = static_cast<uint32_t>(c.Word(1));
  c.Proceed(AppMode::LayerWait);
}

// Stepped over by their lengths until the layers' own code is in.
void LoadOverlay(const Command& c) { c.Proceed(); }
void SetLayerTarget(const Command& c) { c.Proceed(); }
void ReleaseOverlays(const Command& c) { c.Proceed(); }
void SetLayerMotion(const Command& c) { c.Proceed(); }
void FadeLayer(const Command& c) { c.Proceed(); }
void ResetLayerMotion(const Command& c) { c.Proceed(); }
void StartTimer(const Command& c) { c.Proceed(); }
void DrawLayer(const Command& c) { c.Proceed(); }
void Reserved66(const Command& c) { c.Proceed(); }

}  // namespace commands
