// Stand-ins for the story modes whose own code has not landed yet. Each mode handler hands straight back to the
// script, so a story runs through its waits. A handler's stand-in is deleted here when its own file lands in
// scenario/modes/.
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
