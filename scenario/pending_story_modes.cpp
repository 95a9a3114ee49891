// Stand-ins for the story modes and frame-end drawing whose own code has not landed yet. Each mode handler hands
// straight back to the script, so a story runs through its waits; each drawing step draws nothing. A handler's
// stand-in is deleted here when its own file lands in scenario/modes/.
#include "engine/runtime/app.h"
#include "scenario/script_engine.h"

namespace {
bool HandBack(ScriptEngine& engine) {
  engine.modeStep = 0;
  theApp->mode = AppMode::Script;
  return true;
}
}  // namespace

bool ScriptEngine::RunBalloonWindow(const char*) { return HandBack(*this); }
bool ScriptEngine::RunChoiceMenu() { return HandBack(*this); }
bool ScriptEngine::RunWindowFadeIn() { return HandBack(*this); }
bool ScriptEngine::RunSelectBackdrop() { return HandBack(*this); }
bool ScriptEngine::RunQuickSave() { return HandBack(*this); }
bool ScriptEngine::RunQuickLoad() { return HandBack(*this); }

bool ScriptEngine::OnSystemIcon(uint8_t, int) { return true; }
uint8_t ScriptEngine::HitTestSystemIcons() { return 0; }
bool ScriptEngine::ComposeScreen() { return true; }
bool ScriptEngine::DrawMessageWindow() { return true; }
bool ScriptEngine::DrawSnow(uint8_t) { return true; }
