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
)",
    R"(# save and load: the right click on the page opens the system menu; slot 1 saved and loaded there, as the save
# and load screens will do it; the page comes back waiting for its click
rclick 400 300
frames 2
save 1 はじめ
load 1
frames 2
state
)",
    R"(# a click on a finished page goes on to the next message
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
