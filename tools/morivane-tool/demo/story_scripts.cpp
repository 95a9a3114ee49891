// script\: the story, written in the assembler's text form, a file each under demo/scripts/ with its steps commented.
// The script check's stubs for the names the story does not write come last (ending_and_script_check.cpp).
#include "demo/demo.h"

namespace demo {

void AddStoryScripts(DemoGame& game) {
  for (const StoryScriptText& script : StoryScriptTexts()) game.Add(Folder::Script, script.name, Script(script.text));
}

}  // namespace demo
