// tour.txt: the player tour as far as the program goes, played by `make test` with `morivane-tool play`.
#include "demo/demo.h"

namespace demo {
namespace {

// One block per stretch of the tour, in order; each issue that builds a screen, a mode or a sequence adds its steps.
constexpr const char* kTourSteps[] = {
    R"(# start: the program opens in the logo mode (no logo screen yet: it waits there)
frames 30
state
shot start.pam
)",
    R"(# the story, started as the title's new game starts it (the title screen does not exist yet)
script start.s
frames 1
state
until-mode Message 600
frames 120
state
shot first-page.png
# a click on a finished page goes on to the next message
click 400 300
frames 120
click 400 300
frames 120
click 400 300
until-mode Title 600
state
shot story-end.pam
shot story-end.png
)",
    R"(# the system icons on pages of their own: Skip, Auto and HideWindow, then Space
script icons.s
until-mode Message 600
frames 60
shot icons-page.png
# Skip lights up over 600 ms and keeps its mark circling; a right click switches it off, no menu opens
click 515 458
frames 60
shot icons-skip.png
rclick 400 300
frames 2
state
# Auto the same way; it may turn the page on its own, a right click ends it
click 560 458
frames 60
shot icons-auto.png
rclick 400 300
frames 60
# HideWindow: the scene without the window; a click brings it back
click 768 450
frames 2
shot icons-hidden.png
click 400 300
frames 2
shot icons-back.png
# Space hides it too, and Space shows it again
key SPACE
frames 2
shot icons-space.png
key SPACE
frames 2
state
# Menu: the system menu's mode (the menu itself is still to come)
click 730 458
frames 30
state
)",
    R"(# the window's close box: answered No the program goes on, answered Yes it ends
answer no
close
frames 2
state
answer yes
close
frames 2
state
)",
};

}  // namespace

void AddTour(DemoGame& game) {
  std::string text = "# Player tour of the demo game: morivane-tool play DEMO tour.txt --out DIR\n";
  for (const char* step : kTourSteps) text += std::string("\n") + step;
  game.Add(Folder::Game, "tour.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace demo
