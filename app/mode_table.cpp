// The program's mode table. Screen rows make their screen object (ScreenRow<LogoScreen>, and MovieRow for the two
// movie objects); values without a handler run nothing.
#include "app/mode_table.h"

#include "scenario/script_engine.h"
#include "screens/backlog_screen.h"
#include "screens/cg_gallery_screen.h"
#include "screens/load_screen.h"
#include "screens/logo_screen.h"
#include "screens/movie_screen.h"
#include "screens/music_room_screen.h"
#include "screens/save_screen.h"
#include "screens/scene_replay_screen.h"
#include "screens/settings_screen.h"
#include "screens/staff_roll_screen.h"
#include "screens/system_menu_screen.h"
#include "screens/title_screen.h"

namespace {

using Run = void (*)(ScriptEngine&);

// A row with only its value: no screen and no handler, so a frame in that mode runs nothing, and
// its end draws nothing and sleeps as FrameSleep::Always says.
constexpr ModeRow Nothing(AppMode mode) { return ModeRow{mode}; }

// Both screen functions stay null, so RunFrame makes no screen and calls run on theScriptEngine
// when one exists; left at their defaults, the frame end draws nothing and always yields.
constexpr ModeRow Story(AppMode mode, Run run, uint8_t draw = 0, FrameSleep sleep = FrameSleep::Always) {
  return ModeRow{mode, nullptr, nullptr, run, draw, sleep};
}

// Bits 1 and 8, value 9: the frame end calls OnSystemIcon and then DrawSnow, with no composition
// or message window between them.
constexpr uint8_t kIconAndSnow = kDrawSystemIcon | kDrawSnow;

}  // namespace

// A namespace-scope constexpr object is const and would otherwise have internal linkage; declared
// extern first, the one table is the definition that the header's extern declaration names in
// other files.
extern const ModeTable kModeTable;
// Each row's place is its mode's value: the Message row is the fourth, value 3, and Nothing rows
// hold the unused values. Every row given draw bits also sets FrameSleep::Never or
// UnlessFastForwarding in place of the default.
constexpr ModeTable kModeTable = {{
    ScreenRow<LogoScreen>(AppMode::Logo),
    ScreenRow<TitleScreen>(AppMode::Title),
    Story(
        AppMode::Script, [](ScriptEngine& e) { e.Step(); }, kDrawSystemIcon, FrameSleep::Never),
    Story(
        AppMode::Message,
        [](ScriptEngine& e) {
          // A non-zero windowStyle takes the vertical text and zero the message window; both read
          // messageText afresh each frame, and the frame end then draws the composition and the
          // message window over it.
          if (e.windowStyle != 0) {
            e.RunVerticalText(e.messageText.c_str());
          } else {
            e.RunMessageWindow(e.messageText.c_str());
          }
        },
        kDrawSystemIcon | kDrawComposition | kDrawMessageWindow, FrameSleep::UnlessFastForwarding),
    Story(
        AppMode::Transition, [](ScriptEngine& e) { e.RunTransitionEffect(e.type, e.duration); }, kIconAndSnow,
        FrameSleep::Never),
    Story(AppMode::Quake, [](ScriptEngine& e) { e.RunQuake(e.type, e.duration); }),
    ScreenRow<BacklogScreen>(AppMode::Backlog),
    Nothing(AppMode::Unused7),
    ScreenRow<SystemMenuScreen>(AppMode::SystemMenu),
    ScreenRow<SettingsScreen>(AppMode::Settings),
    ScreenRow<SaveScreen>(AppMode::Save),
    ScreenRow<LoadScreen>(AppMode::Load),
    Nothing(AppMode::Unused12),
    Nothing(AppMode::Unused13),
    ScreenRow<SceneReplayScreen>(AppMode::SceneReplay),
    ScreenRow<CgGalleryScreen>(AppMode::CgGallery),
    ScreenRow<MusicRoomScreen>(AppMode::MusicRoom),
    Story(AppMode::Choice, [](ScriptEngine& e) { e.RunChoiceMenu(); }),
    Story(
        AppMode::Wait, [](ScriptEngine& e) { e.RunWait(); }, kDrawSystemIcon | kDrawComposition | kDrawSnow,
        FrameSleep::Never),
    Story(AppMode::Eyecatch, [](ScriptEngine& e) { e.RunEyecatch(); }),
    Nothing(AppMode::Unused20),
    Nothing(AppMode::Unused21),
    Nothing(AppMode::Unused22),
    Story(AppMode::VoiceWait, [](ScriptEngine& e) { e.RunVoiceWait(); }),
    MovieRow<MovieScreen, kOpeningMovieFile>(AppMode::OpeningMovie),
    Story(
        AppMode::Pan, [](ScriptEngine& e) { e.RunPan(); }, kIconAndSnow, FrameSleep::Never),
    Story(AppMode::Prologue, [](ScriptEngine& e) { e.RunPrologue(); }),
    ScreenRow<StaffRollScreen>(AppMode::StaffRoll),
    Nothing(AppMode::Unused28),
    Nothing(AppMode::Unused29),
    Nothing(AppMode::Unused30),
    Story(AppMode::TintFade, [](ScriptEngine& e) { e.RunTintFade(); }),
    Story(
        AppMode::Balloon, [](ScriptEngine& e) { e.RunBalloonWindow(e.messageText.c_str()); },
        kDrawComposition | kDrawMessageWindow, FrameSleep::UnlessFastForwarding),
    Story(AppMode::WindowFadeIn, [](ScriptEngine& e) { e.RunWindowFadeIn(); }),
    Story(
        AppMode::LayerWait, [](ScriptEngine& e) { e.RunLayerWait(); }, kDrawSystemIcon | kDrawComposition,
        FrameSleep::Never),
    Story(
        AppMode::CrossFade, [](ScriptEngine& e) { e.RunCrossFade(); }, kIconAndSnow, FrameSleep::Never),
    Story(
        AppMode::EmoteIcon, [](ScriptEngine& e) { e.RunEmoteIcon(); }, kIconAndSnow, FrameSleep::Never),
    Story(AppMode::SelectBackdrop, [](ScriptEngine& e) { e.RunSelectBackdrop(); }),
    Story(AppMode::DateCard, [](ScriptEngine& e) { e.RunDateCard(); }),
    Nothing(AppMode::Unused39),
    Story(AppMode::ChapterCurtain, [](ScriptEngine& e) { e.RunChapterCurtain(); }),
    Nothing(AppMode::Unused41),
    Story(AppMode::AnnSequence, [](ScriptEngine& e) { e.RunAnnSequence(); }),
    Story(AppMode::QuickSave, [](ScriptEngine& e) { e.RunQuickSave(); }),
    Story(AppMode::QuickLoad, [](ScriptEngine& e) { e.RunQuickLoad(); }),
    Story(AppMode::GameOver, [](ScriptEngine& e) { e.RunGameOver(); }),
    MovieRow<MovieScreen, kStaffRollMovieFile>(AppMode::StaffRollMovie),
}};

namespace {
// Compares each index with its row's value; constant-evaluated in the static_assert, a misplaced
// row stops compilation, as Transition and Quake exchanged would put value 5 at index 4. A row
// left out of the list is value-initialized to value 0 and fails the same way.
constexpr bool InValueOrder() {
  for (int i = 0; i < kAppModeCount; ++i) {
    if (static_cast<int>(kModeTable[i].mode) != i) return false;
  }
  return true;
}
static_assert(InValueOrder(), "the mode table's rows are in the order of their values");
}  // namespace
