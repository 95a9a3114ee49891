// tour.txt: the player tour as far as the program goes, played by `make test` with `morivane-tool play`.
#include "demo/demo.h"

namespace demo {
namespace {

// One block per stretch of the tour, in order; each issue that builds a screen, a mode or a sequence adds its steps.
constexpr const char* kTourSteps[] = {
    R"(# start: the two logos, the cross-fade to the warning, the warning text in, held and out, then the title in
# the normal variant with extras locked; its first item starts the new game
frames 2
state
ms 6000
shot logos.png
ms 6000
shot cross-fade.png
ms 7000
shot warning.png
until-mode Title 1800
state
ms 1500
state
shot title.png
shot title.pam
click 400 400
until-mode Script 600
state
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
