// tour.txt: the player tour as far as the program goes, played by `make test` with `morivane-tool play`.
#include "demo/demo.h"

namespace demo {
namespace {

// One block per stretch of the tour, in order; each issue that builds a screen, a mode or a sequence adds its steps.
constexpr const char* kTourSteps[] = {
    R"(# start: the two logos, the cross-fade to the warning, the warning text in, held and out, then the title in
# the normal variant with extras locked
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
)",
    R"(# title: settings (item 3), the voice page, a sample, OK, OK; back on the title
click 400 480
until-mode Settings 600
frames 60
# expect mode=Settings
state
shot settings.png
move 510 555
frames 2
click 510 555
frames 60
shot voice-page.png
move 200 156
frames 2
click 200 156
frames 10
move 528 560
frames 2
click 528 560
frames 80
# expect mode=Settings
state
move 738 520
frames 2
click 738 520
until-mode Title 200
# expect mode=Title
state
ms 1500
)",
    R"(# the title's first item starts the new game
click 400 400
until-mode Script 600
# expect mode=Script script=start.s
state
)",
    R"(# the opening: the movie, a shot a second in, a click to leave it; Ctrl through the prologue; then the first
# day's date card and its first page
until-mode OpeningMovie 600
# expect mode=OpeningMovie script=opning.s
state
ms 1000
shot opening-movie.png
click 400 300
frames 2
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
)",
    R"(# save and load: the right click on the page opens the system menu; slot 1 saved and loaded there, as the save
# and load screens will do it; the page comes back waiting for its click
rclick 400 300
frames 2
save 1 はじめ
load 1
frames 2
# expect mode=Message script=0206-01-00.s
state
)",
    R"(# the save screen from the system menu: page 1, slot 1 saved with a typed comment, then back to the page
rclick 400 300
until-mode SystemMenu 10
ms 1500
click 760 211
until-mode Save 200
ms 700
# expect mode=Save script=0206-01-00.s
state
type はじめての記録
click 200 130
ms 800
click 400 334
frames 3
click 340 370
ms 1000
shot save-page.png
rclick 400 300
until-mode Message 200
# expect mode=Message script=0206-01-00.s
state
# QuickSave, Yes; QuickLoad, Yes: the same page again
click 614 458
until-mode QuickSave 120
ms 800
shot quick-save.png
click 340 370
until-mode Message 200
click 669 458
until-mode QuickLoad 120
ms 800
shot quick-load.png
click 340 370
until-mode Message 200
frames 2
# expect mode=Message script=0206-01-00.s
state
# right click, Load: page 1, slot 2 (the save made above by the play event), Yes
rclick 400 300
until-mode SystemMenu 10
ms 1500
click 760 249
until-mode Load 200
ms 700
move 200 232
frames 3
shot load-page.png
click 200 232
ms 800
shot load-dialog.png
click 340 370
until-mode Message 200
# expect mode=Message script=0206-01-00.s
state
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
    R"(# the first day, 0206-01-00.s: the date card, the snowy day background with its band, music and rain
script 0206-01-00.s
until-mode Message 600
frames 600
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
shot day-first-page.pam
# a click on a finished page advances; on a typing page the first click completes it, the next advances
click 400 300
frames 3
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 3
# expect mode=Script script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 40
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
# Space hides the window and shows it again
key SPACE
frames 5
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
key SPACE
frames 5
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
# page by page to the end of the text: the bell, the face change, the chained voice, the placed characters
click 400 300
frames 40
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 40
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 40
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 40
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 40
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 40
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 40
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300
frames 40
click 400 300
frames 40
# expect mode=CrossFade script=0206-01-00.s bgm=ama01.ogg
state
# the cross-fade to another face, the emote icon, the window shake, the layers and the pan
until-mode CrossFade 600
# expect mode=CrossFade script=0206-01-00.s bgm=ama01.ogg
state
until-mode EmoteIcon 600
frames 20
# expect mode=EmoteIcon script=0206-01-00.s bgm=ama01.ogg
state
shot day-emote.png
until-mode Message 600
frames 60
click 400 300
until-mode Quake 600
frames 10
# expect mode=Quake script=0206-01-00.s bgm=ama01.ogg
state
shot day-window-shake.png
until-mode Message 600
frames 60
click 400 300
until-mode LayerWait 600
frames 30
# expect mode=LayerWait script=0206-01-00.s bgm=ama01.ogg
state
shot day-layer-wait.png
until-mode Message 600
frames 60
click 400 300
# ReleaseOverlays put the wide picture's left part on the screen; the pan then moves over it
until-mode Pan 600
# expect mode=Pan script=0206-01-00.s bgm=ama01.ogg
state
shot day-release-overlays.pam
frames 90
# expect mode=Pan script=0206-01-00.s bgm=ama01.ogg
state
shot day-pan.png
until-mode Transition 600
frames 55
# expect mode=Transition script=0206-01-00.s bgm=ama01.ogg
state
shot day-transition45.png
until-mode Message 900
frames 60
# expect mode=Message script=0206-01-00.s bgm=ama02.ogg
state
click 400 300
until-mode Balloon 600
# expect mode=Balloon script=0206-01-00.s
state
shot day-balloon.png
# a click completes a typing balloon, the next closes it: six balloons
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
click 400 300
frames 60
# the vertical pages
until-mode Message 600
frames 120
click 400 300
frames 120
click 400 300
frames 120
click 400 300
frames 120
# expect script=0206-01-00.s
state
click 400 300
# Ctrl held at a transition ends it at once
until-mode Transition 600
# expect mode=Transition script=0206-01-00.s
state
hold CONTROL
frames 3
# expect script=0206-01-00.s
state
release CONTROL
until-mode Message 600
frames 60
click 400 300
until-mode Message 600
frames 60
# expect script=0206-01-00.s
state
)",
    R"(# the ending: the staff-roll movie plays to its end, then the staff roll, which nothing skips before an ending
# has been seen; the script ends at the title
script 0308-01-00ED.s
until-mode StaffRollMovie 600
# expect mode=StaffRollMovie script=0308-01-00ED.s
state
ms 1000
shot staffroll-movie.png
until-mode StaffRoll 600
# expect mode=StaffRoll
state
ms 30000
shot staff-roll.png
until-mode Title 7000
# expect mode=Title
state
# the ending again, now seen: a click ends the movie, a right click in the scroll ends on black with the music on
script 0308-01-00ED.s
until-mode StaffRollMovie 600
click 400 300
until-mode StaffRoll 10
# expect mode=StaffRoll
state
ms 5000
rclick 400 300
frames 2
# expect bgm=ama22.ogg
state
shot staff-roll-skipped.pam
until-mode Title 600
)",
    R"(# the title's load: every slot shown; a right click returns to the title at once
ms 3000
move 400 440
frames 5
click 400 440
until-mode Load 120
ms 700
# expect mode=Load
state
rclick 400 300
until-mode Title 10
# expect mode=Title
state
)",
    R"(# the window's close box: answered No the program goes on
answer no
close
# expect box モリヴァネ: 終了します、よろしいですか？ -> Cancel
frames 2
# expect mode=Title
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
    R"(# the extras, unlocked by a script that plays the story's part (an ending, scenes 1 and 9, slot 1's first
# pictures seen), since a fresh game keeps them locked; the whole extras tour is extras-tour.txt on --all-seen
script extras-unlock.s
until-mode Title 600
frames 70
click 400 520
until-mode CgGallery 300
frames 70
# expect mode=CgGallery bgm=ama04.ogg
state
shot extras-gallery.png
click 130 90
until-mode SceneReplay 10
frames 70
# expect mode=SceneReplay bgm=ama04.ogg
state
rclick 400 590
until-mode Title 10
# expect mode=Title
state
frames 70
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

// Joins the tour's blocks into one text and adds it to the game folder as tour.txt; the blocks are
// used only here. Array order is playing order, and each block starts from the state the one
// before it leaves. The save-and-load block expects the first day's page the opening ends on. The
// Load step picks slot 2, which an earlier step saved. The last block ends the program, so any
// block placed after it would never play.
void AddTour(DemoGame& game) {
  // The heading starts with "# " like the blocks' own remark lines, so it is read as a remark. The
  // command it names uses tour.txt, which must match the name given to game.Add below.
  std::string text = "# Player tour of the demo game: morivane-tool play DEMO tour.txt --out DIR\n";
  // Each raw string begins right at its "#" and ends with a newline, so the added "\n" leaves
  // exactly one empty line before each block. With two blocks the text is: heading, newline, empty
  // line, block one, empty line, block two.
  for (const char* step : kTourSteps) text += std::string("\n") + step;
  // The bytes are copied from begin to end, so the file holds no terminating NUL. It is exactly
  // the characters above.
  game.Add(Folder::Game, "tour.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace demo
