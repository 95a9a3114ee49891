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
    R"(# the first day, 0206-01-00.s: the date card, the snowy day background with its band, music and rain
script 0206-01-00.s
until-mode Message 600
frames 600
state
shot day-first-page.pam
# a click on a finished page advances; on a typing page the first click completes it, the next advances
click 400 300
frames 3
state
click 400 300
frames 3
state
click 400 300
frames 40
state
# Space hides the window and shows it again
key SPACE
frames 5
state
key SPACE
frames 5
state
# page by page to the end of the text: the bell, the face change, the chained voice, the placed characters
click 400 300
frames 40
state
click 400 300
frames 40
state
click 400 300
frames 40
state
click 400 300
frames 40
state
click 400 300
frames 40
state
click 400 300
frames 40
state
click 400 300
frames 40
state
click 400 300
frames 40
state
# the cross-fade to another face, the emote icon, the window shake, the layers and the pan
until-mode CrossFade 600
state
until-mode EmoteIcon 600
frames 20
state
shot day-emote.png
until-mode Message 600
frames 60
click 400 300
until-mode Quake 600
frames 10
state
shot day-window-shake.png
until-mode Message 600
frames 60
click 400 300
until-mode LayerWait 600
frames 30
state
shot day-layer-wait.png
until-mode Message 600
frames 60
click 400 300
# ReleaseOverlays put the wide picture's left part on the screen; the pan then moves over it
until-mode Pan 600
state
shot day-release-overlays.pam
frames 90
state
shot day-pan.png
until-mode Transition 600
frames 55
state
shot day-transition45.png
until-mode Message 900
frames 60
state
click 400 300
until-mode Balloon 600
state
shot day-balloon.png
# the vertical pages
until-mode Message 600
frames 120
click 400 300
frames 120
click 400 300
frames 120
click 400 300
frames 120
state
click 400 300
# Ctrl held at a transition ends it at once
until-mode Transition 600
state
hold CONTROL
frames 3
state
release CONTROL
until-mode Message 600
frames 60
click 400 300
until-mode Message 600
frames 60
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
