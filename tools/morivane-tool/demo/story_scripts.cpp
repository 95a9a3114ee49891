// script\: the story, written in the assembler's text form. The new game's own start scripts ("start.s",
// "opning.s") come with the title (title_screens.cpp).
#include "demo/demo.h"

namespace demo {

void AddStoryScripts(DemoGame&) {}

}  // namespace demo
