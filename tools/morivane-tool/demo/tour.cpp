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
    R"(# the set pieces, from their own test script: Ctrl through the prologue, the date card at 1.2 s and 4.5 s,
# the eyecatch with its glyphs, a chapter curtain, the game over and the ann sequence
script setpiece-test.s
until-mode Prologue 10
state
hold CONTROL
frames 2
release CONTROL
until-mode DateCard 10
state
ms 1200
shot date-card-1200.png
ms 3300
shot date-card-4500.png
shot date-card-4500.pam
until-mode Eyecatch 600
state
ms 3500
shot eyecatch.png
until-mode ChapterCurtain 600
state
ms 4000
shot curtain.png
until-mode GameOver 6000
state
ms 3000
shot game-over.png
until-mode AnnSequence 1200
state
ms 15000
shot ann.png
until-mode Message 2000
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
