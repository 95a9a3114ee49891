// tour.txt: the player tour as far as the program goes, played by `make test` with `morivane-tool play`.
#include "demo/demo.h"

namespace demo {
namespace {

// One block per stretch of the tour, in order; each issue that builds a screen, a mode or a sequence adds its steps.
constexpr const char* kTourSteps[] = {
    R"(# start: the two logos, the cross-fade to the warning, the warning text in, held and out, then the title in
# the normal variant with extras locked; its first item starts the new game
frames 2
# expect mode=Logo
state
ms 6000
shot logos.png
ms 6000
shot cross-fade.png
ms 7000
shot warning.png
until-mode Title 1800
# expect mode=Title script=-
state
ms 1500
# expect mode=Title
state
shot title.png
shot title.pam
click 400 400
until-mode Script 600
# expect mode=Script script=start.s
state
)",
    R"(# the opening: Ctrl through the prologue, then the story's first pages; a click on a finished page goes on
until-mode Prologue 600
# expect mode=Prologue script=opning.s
state
hold CONTROL
frames 2
release CONTROL
until-mode Message 600
frames 120
# expect mode=Message script=0206-01-00.s
state
shot first-page.png
click 400 300
frames 120
click 400 300
frames 120
click 400 300
until-mode Title 600
# expect mode=Title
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
# expect mode=Message script=icons.s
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
# expect mode=Message script=icons.s
state
# Menu: the system menu's mode (the menu itself is still to come)
click 730 458
frames 30
# expect mode=SystemMenu script=icons.s
state
)",
    R"(# the set pieces, from their own test script: Ctrl through the prologue, the date card at 1.2 s and 4.5 s,
# the eyecatch with its glyphs, a chapter curtain, the game over and the ann sequence
script setpiece-test.s
until-mode Prologue 10
# expect mode=Prologue script=setpiece-test.s
state
hold CONTROL
frames 2
release CONTROL
until-mode DateCard 10
# expect mode=DateCard
state
ms 1200
shot date-card-1200.png
ms 3300
shot date-card-4500.png
shot date-card-4500.pam
until-mode Eyecatch 600
# expect mode=Eyecatch
state
ms 3500
shot eyecatch.png
until-mode ChapterCurtain 600
# expect mode=ChapterCurtain
state
ms 4000
shot curtain.png
until-mode GameOver 6000
# expect mode=GameOver
state
ms 3000
shot game-over.png
until-mode AnnSequence 1200
# expect mode=AnnSequence
state
ms 15000
shot ann.png
until-mode Message 2000
# expect mode=Message
state
)",
    R"(# the window's close box: answered No the program goes on
answer no
close
# expect box モリヴァネ: 終了します、よろしいですか？ -> Cancel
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
# expect mode=Message script=menu_demo.s
state
# wheel up in a message: the backlog on the newest page
wheel -1
until-mode Backlog 60
frames 80
# expect mode=Backlog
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
# expect mode=Message
state
# right click: the system menu; exit, return to title, OK
rclick 400 300
frames 2
# expect mode=SystemMenu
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
# expect mode=Title
state
)",
    R"(# balloons and the choice (choice_demo.s stands in for the story's balloons and choice): a click closes each
# finished balloon; shots of the first skin and of the sixth, built from window_05's mini frame. The title opens
# first: it starts a new game's counters (the balloon skins count from the first again)
frames 30
script choice_demo.s
until-mode Balloon 600
frames 120
# expect mode=Balloon script=choice_demo.s
state
shot balloon-1.png
shot balloon-1.pam
click 400 300
frames 120
click 400 300
frames 120
click 400 300
frames 120
click 400 300
frames 120
click 400 300
frames 120
# expect mode=Balloon
state
shot balloon-6.png
shot balloon-6.pam
click 400 300
until-mode Message 60
frames 60
# expect mode=Message
state
click 400 120
until-mode Choice 60
frames 30
# expect mode=Choice
state
shot choice.png
shot choice.pam
# "諦める": the game over, a page, and the same choice again with that answer in its taken colour
move 400 180
frames 30
click 400 180
until-mode GameOver 10
# expect mode=GameOver
state
until-mode Message 1200
frames 120
click 400 300
until-mode Choice 60
move 400 120
frames 30
# expect mode=Choice
state
shot choice-again.png
shot choice-again.pam
# "進む": on to its page
move 400 280
frames 30
click 400 280
until-mode Message 60
# expect mode=Message script=choice_demo.s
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
)",
};

}  // namespace

void AddTour(DemoGame& game) {
  std::string text = "# Player tour of the demo game: morivane-tool play DEMO tour.txt --out DIR\n";
  for (const char* step : kTourSteps) text += std::string("\n") + step;
  game.Add(Folder::Game, "tour.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace demo
