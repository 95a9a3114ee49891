// Stand-ins for the story modes whose own code has not landed yet. Each mode handler hands straight back to the
// script, so a story runs through its waits. A handler's stand-in is deleted here when its own file lands in
// scenario/modes/.
#include "engine/runtime/app.h"
#include "scenario/script_engine.h"

// The quick panels: the icons have set the mode and kept the snapshot; the screen waits here, since handing back
// to the script would drop the page.
bool ScriptEngine::RunQuickSave() { return true; }
bool ScriptEngine::RunQuickLoad() { return true; }
