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
    R"(# the window's close box: answered No the program goes on
answer no
close
frames 2
state
)",
    R"(# the backlog and the system menu over a voiced page (menu_demo.s stands in for the demo story's scene)
script menu_demo.s
until-mode Message 600
frames 120
click 400 300
frames 120
click 400 300
frames 120
click 400 300
frames 120
state
# wheel up in a message: the backlog on the newest page
wheel -1
until-mode Backlog 60
frames 80
state
shot backlog.png
# a click on an entry with a voice (the third line) replays it; a right click goes back to the story
move 300 370
frames 5
click 300 370
frames 30
move 300 300
frames 2
rclick 300 300
until-mode Message 120
state
# right click: the system menu; exit, return to title, OK
rclick 400 300
frames 2
state
frames 60
shot menu.png
click 769 363
frames 80
shot exit-panel.png
click 400 250
frames 60
click 330 300
until-mode Title 120
state
)",
    R"(# at the end: the story again, right click, exit, quit, OK: the program ends without a question
script menu_demo.s
until-mode Message 600
frames 60
rclick 400 300
frames 60
click 769 363
frames 80
click 400 300
frames 60
click 330 300
frames 30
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
