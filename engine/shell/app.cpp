// The application object and the frame: lazy screen creation, one handler per mode, release of the screens of other
// modes, and the frame end that composes the story's picture, yields in the quiet modes and invalidates.
#include "engine/shell/app.h"

#include <cstring>

#include "engine/shell/input.h"
#include "engine/shell/settings.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/window.h"
#include "scenario/script_engine.h"

App* theApp = nullptr;

LogoScreen* theLogoScreen = nullptr;
TitleScreen* theTitleScreen = nullptr;
BacklogScreen* theBacklogScreen = nullptr;
SystemMenuScreen* theSystemMenuScreen = nullptr;
SettingsScreen* theSettingsScreen = nullptr;
SaveScreen* theSaveScreen = nullptr;
LoadScreen* theLoadScreen = nullptr;
SceneReplayScreen* theSceneReplayScreen = nullptr;
CgGalleryScreen* theCgGalleryScreen = nullptr;
MusicRoomScreen* theMusicRoomScreen = nullptr;
StaffRollScreen* theStaffRollScreen = nullptr;
MovieScreen* theOpeningMovie = nullptr;
MovieScreen* theStaffRollMovie = nullptr;

App::App(plat::Window* window, void* instance) : window(window), instance(instance) {}

App::~App() {
  if (theScriptEngine != nullptr) {
    delete theScriptEngine;
    theScriptEngine = nullptr;
  }
  ReleaseAllScenes();
}

// The screens are wired in here as their classes come: construction in CreateSceneForMode, the Update call in
// RunFrame, and the release in ReleaseOtherScenes / ReleaseAllScenes in the order logo, title, settings, system menu,
// save, load, backlog, scene replay, gallery, music room, staff roll, opening movie, staff-roll movie.
void App::CreateSceneForMode() {
  switch (mode) {
    default:
      break;
  }
}

void App::ReleaseOtherScenes() {}

void App::ReleaseAllScenes() {}

bool App::RunFrame() {
  CreateSceneForMode();
  ScriptEngine* engine = theScriptEngine;
  if (engine != nullptr) {
    switch (mode) {
      case AppMode::Script:
        engine->Step();
        break;
      case AppMode::Message:
        if (engine->windowStyle != 0) {
          engine->RunVerticalText(engine->messageText.c_str());
        } else {
          engine->RunMessageWindow(engine->messageText.c_str());
        }
        break;
      case AppMode::Transition:
        engine->RunTransitionEffect(engine->type, engine->duration);
        break;
      case AppMode::Quake:
        engine->RunQuake(engine->type, engine->duration);
        break;
      case AppMode::Choice:
        engine->RunChoiceMenu();
        break;
      case AppMode::Wait:
        engine->RunWait();
        break;
      case AppMode::Eyecatch:
        engine->RunEyecatch();
        break;
      case AppMode::VoiceWait:
        engine->RunVoiceWait();
        break;
      case AppMode::Pan:
        engine->RunPan();
        break;
      case AppMode::Prologue:
        engine->RunPrologue();
        break;
      case AppMode::TintFade:
        engine->RunTintFade();
        break;
      case AppMode::Balloon:
        engine->RunBalloonWindow(engine->messageText.c_str());
        break;
      case AppMode::WindowFadeIn:
        engine->RunWindowFadeIn();
        break;
      case AppMode::LayerWait:
        engine->RunLayerWait();
        break;
      case AppMode::CrossFade:
        engine->RunCrossFade();
        break;
      case AppMode::EmoteIcon:
        engine->RunEmoteIcon();
        break;
      case AppMode::SelectBackdrop:
        engine->RunSelectBackdrop();
        break;
      case AppMode::DateCard:
        engine->RunDateCard();
        break;
      case AppMode::ChapterCurtain:
        engine->RunChapterCurtain();
        break;
      case AppMode::AnnSequence:
        engine->RunAnnSequence();
        break;
      case AppMode::QuickSave:
        engine->RunQuickSave();
        break;
      case AppMode::QuickLoad:
        engine->RunQuickLoad();
        break;
      case AppMode::GameOver:
        engine->RunGameOver();
        break;
      default:
        break;
    }
  }
  switch (mode) {
    // The screens' Update(window) calls: logo, title, backlog, system menu, settings, save, load, scene replay,
    // gallery, music room, staff roll, opening movie, staff-roll movie.
    default:
      // No handler, a value above 46, or a handler whose object does not exist: the frame only ends.
      break;
  }
  // A handler may have asked for the window's destruction: the frame stops here and the shell destroys after it.
  auto alive = [this] { return theApp == this && (window == nullptr || !window->DestroyRequested()); };
  if (!alive()) return true;
  ReleaseOtherScenes();
  if (!alive()) return true;
  Redraw();
  return true;
}

void App::Redraw() {
  ScriptEngine* engine = theScriptEngine;
  if (engine == nullptr || theApp != this) return;
  bool sleep = true;
  auto fastForwarding = [engine] {
    return (theMouseState != nullptr && theMouseState->ctrl) || engine->pageAtOnce ||
           (engine->skipOn && MessageRead(engine->messageId));
  };
  switch (mode) {
    case AppMode::Script:
      engine->OnSystemIcon(engine->hoveredButton, 0);
      sleep = false;
      break;
    case AppMode::Message:
      engine->OnSystemIcon(engine->hoveredButton, 0);
      engine->ComposeScreen();
      engine->DrawMessageWindow();
      sleep = !fastForwarding();
      break;
    case AppMode::Transition:
    case AppMode::Pan:
    case AppMode::CrossFade:
    case AppMode::EmoteIcon:
      engine->OnSystemIcon(engine->hoveredButton, 0);
      engine->DrawSnow(0);
      sleep = false;
      break;
    case AppMode::Wait:
      engine->OnSystemIcon(engine->hoveredButton, 0);
      engine->ComposeScreen();
      engine->DrawSnow(0);
      sleep = false;
      break;
    case AppMode::Balloon:
      engine->ComposeScreen();
      engine->DrawMessageWindow();
      sleep = !fastForwarding();
      break;
    case AppMode::LayerWait:
      engine->OnSystemIcon(engine->hoveredButton, 0);
      engine->ComposeScreen();
      sleep = false;
      break;
    default:
      break;
  }
  if (sleep && plat::host().clock != nullptr) plat::host().clock->SleepMs(1);
  if (window != nullptr) window->Invalidate(dirtyRect);
}
