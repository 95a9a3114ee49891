// The frame: lazy screen creation, the current mode's handler, release of the screens of other modes, and the frame
// end that composes the story's picture, yields in the quiet modes and invalidates. All of it walks the mode table.
#include "engine/runtime/app.h"

#include <string>
#include <vector>

#include "app/mode_table.h"
#include "engine/graphics/picture_cache.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/window.h"
#include "scenario/script_engine.h"
#include "screens/screen.h"
#include "screens/system_menu_screen.h"

App::App(plat::Window* window, void* instance) : window(window), instance(instance), modeTable(kModeTable.data()) {}

App::~App() {
  if (theScriptEngine != nullptr) {
    delete theScriptEngine;
    theScriptEngine = nullptr;
  }
  ReleaseAllScenes();
  delete scriptCheck;
  scriptCheck = nullptr;
}

void App::CreateSceneForMode() {
  const ModeRow* row = RowOf(modeTable, mode);
  if (row == nullptr || row->makeScreen == nullptr) return;
  Screen*& screen = screens[static_cast<uint8_t>(mode)];
  if (screen == nullptr) screen = row->makeScreen(*this);
}

namespace {
void Release(App& app, AppMode mode) {
  Screen*& screen = app.screens[static_cast<uint8_t>(mode)];
  if (screen == nullptr) return;
  const ModeRow* row = RowOf(app.modeTable, mode);
  if (row != nullptr && row->releaseScreen != nullptr) {
    row->releaseScreen(screen);
  } else {
    delete screen;
  }
  screen = nullptr;
}
}  // namespace

void App::ReleaseOtherScenes() {
  for (AppMode m : kScreenReleaseOrder) {
    if (m != mode) Release(*this, m);
  }
}

void App::ReleaseAllScenes() {
  for (AppMode m : kScreenReleaseOrder) Release(*this, m);
}

namespace {
// While a page of the story waits for the reader, the system menu's pictures wait decoded for the right click that
// opens it: named once each time such a page comes up.
void PredictMenuPictures(bool pageUp) {
  static bool named = false;
  if (pageUp && !named) {
    // The wheel opens the backlog from the same page.
    std::vector<std::string> files = SystemMenuScreen::PicturesToCome();
    files.insert(files.end(), {"system\\backlog_base.bmp", "system\\backlog_p.bmp", "system\\backlog_w.bmp"});
    PictureCache::Shared().Predict(PictureCache::Reader::Screens, files);
  }
  named = pageUp;
}
}  // namespace

bool App::RunFrame() {
  Screen* check = scriptCheck;
  const AppMode modeBefore = mode;
  if (check != nullptr) {
    check->Update(window);
  } else {
    CreateSceneForMode();
  }
  // A value past the table, or a row without a handler, runs nothing; a handler whose object is missing neither.
  if (check != nullptr) {
    // The script check ran in place of the mode's handler.
  } else if (const ModeRow* row = RowOf(modeTable, mode)) {
    PredictMenuPictures(mode == AppMode::Message);
    Screen* screen = screens[static_cast<uint8_t>(mode)];
    if (row->makeScreen != nullptr && screen != nullptr) {
      screen->Update(window);
    } else if (row->runStory != nullptr && theScriptEngine != nullptr) {
      row->runStory(*theScriptEngine);
    }
  }
  // A handler may have asked for the window's destruction: the frame stops here and the shell destroys after it.
  auto alive = [this] { return theApp == this && (window == nullptr || !window->DestroyRequested()); };
  if (!alive()) return true;
  ReleaseOtherScenes();
  if (!alive()) return true;
  // The title writes the settings as it opens, next frame: their file is written meanwhile.
  if (mode == AppMode::Title && modeBefore != AppMode::Title && check == nullptr) StageSettings();
  Redraw();
  if (check != nullptr && mode != modeBefore && scriptCheck == check) {
    delete check;
    scriptCheck = nullptr;
  }
  return true;
}

void App::Redraw() {
  ScriptEngine* engine = theScriptEngine;
  if (engine == nullptr || theApp != this) return;
  const ModeRow* row = RowOf(modeTable, mode);
  const uint8_t draw = row != nullptr ? row->frameDraw : 0;
  const FrameSleep sleep = row != nullptr ? row->sleep : FrameSleep::Always;
  if (draw & kDrawSystemIcon) engine->OnSystemIcon(engine->hoveredButton, 0);
  if (draw & kDrawComposition) engine->ComposeScreen();
  if (draw & kDrawMessageWindow) engine->DrawMessageWindow();
  if (draw & kDrawSnow) engine->DrawSnow(0);
  bool sleeps = sleep == FrameSleep::Always;
  if (sleep == FrameSleep::UnlessFastForwarding) {
    const bool fastForwarding = (theMouseState != nullptr && theMouseState->ctrl) || engine->pageAtOnce ||
                                (engine->skipOn && MessageRead(engine->messageId));
    sleeps = !fastForwarding;
  }
  if (sleeps && plat::host().clock != nullptr) plat::host().clock->SleepMs(1);
  if (window != nullptr) window->Invalidate(dirtyRect);
}
