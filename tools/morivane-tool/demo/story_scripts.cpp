// script\: the story, written in the assembler's text form.
#include "demo/demo.h"

namespace demo {

void AddStoryScripts(DemoGame& game) {
  game.Add(Folder::Script, "start.s", Script(R"(# The demo story's first scene.
SetMessageId id=0
Message text="モリヴァネの世界へようこそ。"
SetMessageId id=1
Message text="これは生成されたデモのシナリオです。"
SetVar var=0 value=0
loop:
AddVar var=0 value=1
JumpIfLess var=0 value=3 target=loop
SetMessageId id=2
Message text="おしまい。"
EndScript
)"));
}

}  // namespace demo
