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
    R"(# the ending: the staff-roll movie plays to its end, then the staff roll, which nothing skips before an ending
# has been seen; the script ends at the title
script 0308-01-00ED.s
until-mode StaffRollMovie 600
state
ms 1000
shot staffroll-movie.png
until-mode StaffRoll 600
state
ms 30000
shot staff-roll.png
until-mode Title 7000
state
# the ending again, now seen: a click ends the movie, a right click in the scroll ends on black with the music on
script 0308-01-00ED.s
until-mode StaffRollMovie 600
click 400 300
until-mode StaffRoll 10
state
ms 5000
rclick 400 300
frames 2
state
shot staff-roll-skipped.pam
until-mode Title 600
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
