// The application object as the story and the screens see it: the mode byte that selects each frame's work, the
// story's names and character slots, the backlog and the rectangle to repaint. The frame itself (construction,
// RunFrame, the screens' creation and release, Redraw) is the program's and lives in app/.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace plat {
class Window;
}
class Screen;
struct ModeRow;

// What runs in the next frame. Values without a handler can still be stored by a script; they only sleep.
enum class AppMode : uint8_t {
  Logo = 0,
  Title = 1,
  Script = 2,
  Message = 3,
  Transition = 4,
  Quake = 5,
  Backlog = 6,
  Unused7 = 7,
  SystemMenu = 8,
  Settings = 9,
  Save = 10,
  Load = 11,
  Unused12 = 12,
  Unused13 = 13,
  SceneReplay = 14,
  CgGallery = 15,
  MusicRoom = 16,
  Choice = 17,
  Wait = 18,
  Eyecatch = 19,
  Unused20 = 20,
  Unused21 = 21,
  Unused22 = 22,
  VoiceWait = 23,
  OpeningMovie = 24,
  Pan = 25,
  Prologue = 26,
  StaffRoll = 27,
  Unused28 = 28,
  Unused29 = 29,
  Unused30 = 30,
  TintFade = 31,
  Balloon = 32,
  WindowFadeIn = 33,
  LayerWait = 34,
  CrossFade = 35,
  EmoteIcon = 36,
  SelectBackdrop = 37,
  DateCard = 38,
  Unused39 = 39,
  ChapterCurtain = 40,
  Unused41 = 41,
  AnnSequence = 42,
  QuickSave = 43,
  QuickLoad = 44,
  GameOver = 45,
  StaffRollMovie = 46,
};
inline constexpr int kAppModeCount = 47;

// The window's title, also the caption of the program's own questions; CP932.
inline constexpr const char* kWindowTitle = "\x83\x82\x83\x8A\x83\x94\x83\x40\x83\x6C";  // "モリヴァネ"

class App {
 public:
  static constexpr int kBacklogRows = 256;
  static constexpr int kBacklogMax = 250;  // rows in use; the 251st line drops row 0

  App(plat::Window* window, void* instance);
  ~App();  // deletes the ScriptEngine first, then every screen object
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  bool RunFrame();
  void CreateSceneForMode();
  void ReleaseOtherScenes();
  void ReleaseAllScenes();
  void Redraw();
  // The row the next backlog line goes into: a full backlog first drops its oldest line. The caller fills the row
  // and counts it.
  int NewBacklogRow();

  AppMode mode = AppMode::Logo;
  AppMode returnMode = AppMode::Logo;
  char slotNames[10][128] = {};  // entry 1 the background (a single 0x01 for a plain colour), 2-9 the sprites
  char bgmName[128] = {};
  char scriptName[128] = {};
  char loopSoundName[128] = {};
  int32_t backlogCount = 0;
  char backlogText[kBacklogRows][256] = {};
  char backlogSpeaker[kBacklogRows][256] = {};
  char backlogVoice[kBacklogRows][256] = {};
  uint8_t slotFace[10] = {};
  int16_t slotX[10] = {};
  int16_t slotShown[10] = {};
  plat::Rect dirtyRect{0, 0, plat::kScreenWidth, plat::kScreenHeight};
  plat::Window* window = nullptr;
  void* instance = nullptr;  // the module instance; nothing on this platform needs it

  // The frame's own bookkeeping, read and written only by app/: the mode table it walks (one row per mode value)
  // and the screen object of each row, null while that screen does not exist.
  const ModeRow* modeTable = nullptr;
  Screen* screens[kAppModeCount] = {};
  // The developer's script check, which no mode reaches: while it exists each frame runs it in place of the mode's
  // handler, and the frame that writes App::mode deletes it.
  Screen* scriptCheck = nullptr;
};

// The one application object, from window creation to window destruction; null outside that time.
extern App* theApp;
