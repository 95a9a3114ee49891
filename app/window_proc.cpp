// Program entry and window procedure: single instance, the long-lived objects built and freed with the window, paint
// with the screen shake, the close question, keys, mouse and wheel, and the frame loop.
#include "app/window_proc.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "app/mode_table.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/resource/resource_paths.h"
#include "engine/resource/staged_write.h"
#include "engine/runtime/app.h"
#include "engine/runtime/display_mode.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/movie_ahead.h"
#include "engine/sound/sound_ahead.h"
#include "engine/sound/sound_channel.h"
#include "engine/sound/sound_device.h"
#include "engine/text/text_font.h"
#include "platform/dialogs.h"
#include "platform/ending.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/host.h"
#include "platform/instance_lock.h"
#include "scenario/save_load.h"
#include "scenario/script_engine.h"
#include "screens/backlog_screen.h"
#include "screens/debug_script_screen.h"

namespace {

constexpr int kClientWidth = plat::kScreenWidth, kClientHeight = plat::kScreenHeight;
// "終了します、よろしいですか？"
constexpr const char* kCloseQuestion =
    "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x41\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48";

// The instance "mutex": held from the start until the window is destroyed.
std::unique_ptr<plat::InstanceLock> instanceMutex;
// The game folder's writer lock, held as long as the mutex: two processes on one folder would write one save folder.
std::unique_ptr<plat::FolderLock> folderLock;

// The options of the start in progress, read by the creation duties.
StartOptions startOptions;

// A second instance's request to raise the first window reached it.
bool raiseSent = false;

Picture* MakeScreenPicture(bool dibSection) {
  auto* picture = new Picture();
  if (dibSection) picture->image->SetFlags(Image::kDibSection);
  if (picture->image->Create(kClientWidth, kClientHeight)) picture->image->SetColorKey(0, 255, 0);
  plat::Rect all{0, 0, kClientWidth, kClientHeight};
  picture->image->Fill(0, &all);
  return picture;
}

void OnCreate(plat::Window* window) {
  theDisplayMode = new DisplayMode();
  for (int i = 0; i < 64; ++i) PictureTable[i] = nullptr;
  PictureTable[PictureSlot::Screen] = MakeScreenPicture(true);
  PictureTable[PictureSlot::Stage] = MakeScreenPicture(false);
  theResourceDirectories = new ResourceDirectories();
  ResourceDirectories::InitDirectories();
  theMouseState = new MouseState();
  theKeyState = new KeyState();
  theTextFont = new TextFont();
  theTextFont->Create(26, FontKind::Mincho);
  InitSound(window);  // without a device the program runs on silently after its box
  for (SeChannel*& slot : effectChannels) slot = nullptr;
  theApp = new App(window, nullptr);
  // The system pictures decode on the pool while the window comes up; StartProgram waits for them after showing it.
  theScriptEngine = new ScriptEngine(window, SystemPictureLoad::OnPool);
  theApp->mode = AppMode::Logo;
  if (startOptions.scriptCheck) theApp->scriptCheck = new DebugScriptScreen();
  // The story's copies of the skip and auto options follow a settings file that was read.
  if (LoadSettings() && theScriptEngine != nullptr) {
    theScriptEngine->skipWaits = theSettings.skipWaits;
    theScriptEngine->autoOn = theSettings.autoMode;
  }
  if (theSettings.fullScreen) theDisplayMode->ToggleFullScreen(window);
}

void OnDestroy(plat::Window* window) {
  // The settings first: leaving full screen can take a tenth of a second, and a kill that follows soon would lose them.
  SaveSettings();
  // The pool's writes use the host's files, which end with the window.
  DropStagedSave();
  res::WaitLandings();
  if (theSettings.fullScreen && window != nullptr) window->SetFullScreen(false);
  delete theApp;
  theApp = nullptr;
  if (musicChannel != nullptr) {
    musicChannel->StopFade();
    delete musicChannel;
    musicChannel = nullptr;
  }
  delete voiceChannel;
  voiceChannel = nullptr;
  for (SeChannel*& slot : effectChannels) {
    if (slot == nullptr) continue;
    slot->StopFade();
    delete slot;
    slot = nullptr;
  }
  delete theTextFont;
  theTextFont = nullptr;
  delete theMouseState;
  theMouseState = nullptr;
  delete theKeyState;
  theKeyState = nullptr;
  delete theResourceDirectories;
  theResourceDirectories = nullptr;
  ResourceDirectories::ClearAll();  // the table is static: a later window starts from an empty one
  delete theDisplayMode;
  theDisplayMode = nullptr;
  delete PictureTable[PictureSlot::Screen];
  PictureTable[PictureSlot::Screen] = nullptr;
  for (int i = 0; i < 64; ++i) {
    delete PictureTable[i];
    PictureTable[i] = nullptr;
  }
  PictureCache::Shared().Clear();  // nothing decoded ahead outlives the window's files
  SoundAhead::Shared().Clear();
  MovieAhead::Shared().Clear();
  instanceMutex.reset();
  folderLock.reset();                // after the last write to the folder
  plat::SetOutOfMemoryBox(nullptr);  // no frame looks for an ending handed over from now on
}

// Copies a w x h area of the screen picture at (sx, sy) to the window image at (dx, dy). Only pixels whose source lies
// inside the picture and whose destination lies inside the window are drawn; the rest keep the window's old pixels.
void CopyToWindow(uint32_t* dst, const Image& src, int dx, int dy, int sx, int sy, int w, int h) {
  int srcW = src.Width(), srcH = src.Height();
  if (src.pixels == nullptr || w <= 0 || h <= 0) return;
  int x0 = std::max({0, -sx, -dx});
  int y0 = std::max({0, -sy, -dy});
  int x1 = std::min({w, srcW - sx, kClientWidth - dx});
  int y1 = std::min({h, srcH - sy, kClientHeight - dy});
  for (int j = y0; j < y1; ++j) {
    const uint32_t* __restrict from = src.PixelAddress(sx + x0, sy + j);
    if (from == nullptr) continue;
    CopyColourRow(dst + size_t(dy + j) * kClientWidth + (dx + x0), from, x1 - x0);  // the alpha byte is ignored
  }
}

void OnPaint(plat::Window* window) {
  plat::Rect update;
  uint32_t* dst = window->BeginPaint(update);
  Picture* screen = PictureTable[PictureSlot::Screen];
  if (dst != nullptr && screen != nullptr && screen->image != nullptr) {
    const Image& src = *screen->image;
    int x = update.left, y = update.top, w = update.right - update.left, h = update.bottom - update.top;
    ScriptEngine* engine = theScriptEngine;
    if (engine == nullptr || !engine->shake.active) {
      CopyToWindow(dst, src, x, y, x, y, w, h);
    } else {
      const ScreenShake& shake = engine->shake;
      int o = int16_t(engine->ShakeOffset(0));
      switch (shake.kind) {
        case 0:
          CopyToWindow(dst, src, x + o, y, x, y, w, h);
          break;
        case 1:
          CopyToWindow(dst, src, x, y + o, x, y, w, h);
          break;
        case 2:
        case 3:
          if (shake.phase == 1) CopyToWindow(dst, src, x + o, y + o, x, y, w, h);
          if (shake.phase == 2) CopyToWindow(dst, src, x - o, y + o, x, y, w, h);
          break;
        case 4:
        case 5:
          if (shake.phase == 1) CopyToWindow(dst, src, x - o, y + o, x, y, w, h);
          if (shake.phase == 2) CopyToWindow(dst, src, x + o, y + o, x, y, w, h);
          break;
        case 6:
          for (int row = 0; row < kClientHeight; ++row) {
            CopyToWindow(dst, src, x + int16_t(engine->ShakeOffset(row)), row, x, row, w, 1);
          }
          break;
        case 7:
          for (int row = 0; row < kClientHeight; ++row) {
            CopyToWindow(dst, src, x, row, x, row + int16_t(engine->ShakeOffset(row)), w, 1);
          }
          break;
        default:
          break;  // unknown kinds draw nothing
      }
    }
  }
  window->EndPaint();
}

void OnClose(plat::Window* window) {
  plat::Dialogs* dialogs = plat::host().dialogs;
  if (dialogs == nullptr) return;
  if (dialogs->Show(kCloseQuestion, kWindowTitle, plat::BoxKind::OkCancelQuestion, true) == plat::BoxAnswer::Ok) {
    DestroyWindow(window);
  }
}

void OnWheel(int step) {
  if (theApp == nullptr) return;
  bool down = step < 0;
  switch (theApp->mode) {
    case AppMode::Backlog: {
      auto* backlog = dynamic_cast<BacklogScreen*>(theApp->screens[static_cast<uint8_t>(AppMode::Backlog)]);
      if (backlog == nullptr || backlog->state != 2 || backlog->wheelEntryCount <= 4) break;
      backlog->firstEntry =
          down ? std::min(backlog->firstEntry + 1, backlog->maxFirstEntry) : std::max(backlog->firstEntry - 1, 0);
      Picture* screen = PictureTable[PictureSlot::Screen];
      DrawBacklogBackground(screen);
      backlog->DrawEntries(screen, backlog->firstEntry);
      backlog->DrawScrollBar(theApp->window, screen, backlog->firstEntry);
      // The next frame's hover handling then redraws the slot under the cursor with its voice frame.
      backlog->hoveredArea = BacklogScreen::kSlot1;
      backlog->previousArea = BacklogScreen::kNone;
      break;
    }
    case AppMode::Message: {
      ScriptEngine* engine = theScriptEngine;
      if (engine == nullptr || engine->modeStep < 2) break;
      if (down) {
        if (theMouseState != nullptr) theMouseState->left = 1;
      } else if (theApp->backlogCount > 1 && engine->windowHidden == 0) {
        // While the window is hidden the snapshot is the page put back when it returns; it must not be replaced.
        delete ScreenSnapshot;
        ScreenSnapshot = new Picture();
        ScreenSnapshot->CreateKeyed(kClientWidth, kClientHeight);
        ScreenSnapshot->image->SetColorKey(0, 255, 0);
        ScreenSnapshot->image->BlitKeyed(PictureTable[PictureSlot::Screen], 0, 0, nullptr, nullptr, nullptr);
        theApp->returnMode = theApp->mode;
        theApp->mode = AppMode::Backlog;
      }
      break;
    }
    case AppMode::Save:
      if (theApp->screens[static_cast<uint8_t>(AppMode::Save)] != nullptr && theMouseState != nullptr)
        theMouseState->wheel = down ? 1 : -1;
      break;
    case AppMode::Choice:
      // The choice menu moves its selection by the wheel as by the arrow keys.
      if (theMouseState != nullptr) theMouseState->wheel = down ? 1 : -1;
      break;
    case AppMode::Title:
      // The title's menu moves through its items by the wheel as by the arrow keys.
      if (theApp->screens[static_cast<uint8_t>(AppMode::Title)] != nullptr && theMouseState != nullptr)
        theMouseState->wheel = down ? 1 : -1;
      break;
    default:
      break;
  }
}

void OnInput(plat::Window* window, const plat::Event& e) {
  switch (e.type) {
    case plat::EventType::KeyDown:
    case plat::EventType::KeyUp:
      switch (e.vk) {
        case vk::Return:
        case vk::Escape:
        case vk::Space:
        case vk::Prior:
        case vk::Next:
        case vk::Left:
        case vk::Up:
        case vk::Right:
        case vk::Down:
        case vk::Numpad0:
          if (theKeyState != nullptr) theKeyState->Poll();
          break;
        case vk::Control:
          if (theMouseState != nullptr) theMouseState->PollButtons();
          break;
        default:
          break;
      }
      break;
    case plat::EventType::SysKeyDown:
      if (e.vk == vk::Return) {
        if (theDisplayMode != nullptr) theDisplayMode->ToggleFullScreen(window);
        theSettings.fullScreen = theSettings.fullScreen == 0 ? 1 : 0;
      } else if (e.vk == vk::F4) {
        WindowProc(window, WindowMessage::Close);
      }
      break;
    case plat::EventType::MouseMove:
      if (theMouseState != nullptr) theMouseState->SetPosition(window, e.x, e.y);
      break;
    case plat::EventType::ButtonDown:
    case plat::EventType::ButtonUp:
      if (theMouseState != nullptr) theMouseState->PollButtons();
      break;
    case plat::EventType::Wheel:
      OnWheel(e.wheel);
      break;
    case plat::EventType::Close:
      WindowProc(window, WindowMessage::Close);
      break;
    case plat::EventType::Quit:
      // The session is ending (SIGTERM, SIGINT, SIGHUP): like the window's destruction, without the question.
      DestroyWindow(window);
      break;
  }
}

// The out-of-memory ending's box, shown by the frame's thread wherever the ending began; the ending then writes the
// one line and ends the program, without the window's destruction (it writes the settings) or anything else that
// saves.
void ShowOutOfMemoryBox() {
  try {
    plat::Dialogs* dialogs = plat::host().dialogs;
    if (dialogs != nullptr) dialogs->Show("Out of memory.", "Error", plat::BoxKind::Ok, true);
  } catch (...) {
  }
}

bool RunMessagePassOnce() {
  plat::Window* window = plat::host().window;
  plat::Event e;
  while (!window->DestroyRequested() && window->PollEvent(e)) WindowProc(window, WindowMessage::Input, e);
  if (instanceMutex != nullptr && instanceMutex->RaiseRequested()) window->Raise();
  if (!window->DestroyRequested() && theApp != nullptr) theApp->RunFrame();
  if (window->DestroyRequested()) {
    // A worker's failure ends the program before the destruction's saves.
    if (plat::OutOfMemoryPending()) plat::EndOutOfMemory();
    WindowProc(window, WindowMessage::Destroy);
    window->Destroy();
    return false;
  }
  // Between two display refreshes a paint would only be overwritten before anyone sees it.
  if (window->PaintDue()) WindowProc(window, WindowMessage::Paint);
  return true;
}

}  // namespace

int32_t WindowProc(plat::Window* window, WindowMessage message, const plat::Event& event) {
  switch (message) {
    case WindowMessage::Create:
      OnCreate(window);
      break;
    case WindowMessage::Destroy:
      OnDestroy(window);
      break;
    case WindowMessage::Paint:
      OnPaint(window);
      break;
    case WindowMessage::Close:
      OnClose(window);
      break;
    case WindowMessage::Input:
      OnInput(window, event);
      break;
  }
  return 0;
}

void DestroyWindow(plat::Window* window) {
  if (window != nullptr) window->RequestDestroy();
}

StartResult StartProgram(const StartOptions& options) {
  startOptions = options;
  plat::Host& h = plat::host();
  plat::SetOutOfMemoryBox(ShowOutOfMemoryBox);  // this thread runs the frames
  // The folder first: a process holding it may have been started with another runtime folder than ours, where our
  // mutex would not meet its own. When it is the first window of this session, it is raised as usual.
  folderLock.reset();  // a start again in this process (the tests') must not meet its own earlier open
  if (h.lockGameFolder) {
    folderLock = h.lockGameFolder();
    if (folderLock == nullptr) {
      raiseSent = plat::InstanceLock::AskToRaise(h.lockDirectory, kClassName);
      return raiseSent ? StartResult::SecondInstance : StartResult::FolderInUse;
    }
    const std::string folder = h.files != nullptr ? h.files->HostPath(h.files->CurrentDirectory()) : ".";
    if (!folderLock->Unguarded().empty()) {
      // Nothing keeps another process out of the save folder: the one who started us learns it, and the run goes on.
      std::fprintf(stderr,
                   "morivane: the game folder %s cannot be locked (%s): it runs unguarded, and another morivane or "
                   "play may write its save folder at the same time\n",
                   folder.c_str(), folderLock->Unguarded().c_str());
    }
    if (!folderLock->SaveFolderOutOfReach().empty()) {
      std::fprintf(stderr,
                   "morivane: the game folder %s cannot be listed, and its save folder is spelled %s: the settings "
                   "and saves cannot reach it and are not written, and no other save folder is made\n",
                   folder.c_str(), folderLock->SaveFolderOutOfReach().c_str());
    }
  }
  instanceMutex = plat::InstanceLock::Acquire(h.lockDirectory, kClassName);
  if (instanceMutex == nullptr) {
    folderLock.reset();
    raiseSent = plat::InstanceLock::AskToRaise(h.lockDirectory, kClassName);
    return StartResult::SecondInstance;
  }
  plat::Window* window = h.window;
  if (window == nullptr || !window->Create(kWindowTitle)) {
    if (h.dialogs != nullptr) h.dialogs->Show("Not InitInstance", "Error", plat::BoxKind::Ok, false);
    instanceMutex.reset();
    folderLock.reset();
    return StartResult::NoWindow;
  }
  WindowProc(window, WindowMessage::Create);
  window->Show();
  if (theScriptEngine != nullptr) theScriptEngine->AwaitSystemPictures();
  // Not beside a save folder spelled otherwise that this process cannot find: every process would find the "save" made
  // first, and one already writing the other would write there from then on.
  if (h.files != nullptr && (folderLock == nullptr || folderLock->SaveFolderOutOfReach().empty())) {
    // The game directory's own "save", made level by level wherever that directory is (a root included).
    std::string dir = h.files->CurrentDirectory();
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    CreateDirectoryPath(dir + "save");
  }
  return StartResult::Running;
}

bool RunMessagePass() {
  bool running = false;
  try {
    running = RunMessagePassOnce();
  } catch (const std::bad_alloc&) {
    plat::EndOutOfMemory();
  }
  // A worker's failure that no waiter of this frame met, or an ending handed over by another thread.
  if (plat::OutOfMemoryPending()) plat::EndOutOfMemory();
  return running;
}

int WinMain(const StartOptions& options) {
  const StartResult start = StartProgram(options);
  if (start == StartResult::SecondInstance) {
    // Whoever started this one learns why no window came.
    std::fprintf(stderr, raiseSent ? "morivane: already running; the open window was raised\n"
                                   : "morivane: already running; the open window could not be reached\n");
  }
  if (start == StartResult::FolderInUse) {
    // No window of this session to raise: a play, or a program started with another runtime folder, has the folder.
    plat::Host& h = plat::host();
    const std::string folder = h.files != nullptr ? h.files->HostPath(h.files->CurrentDirectory()) : ".";
    const std::string text = "the game folder " + folder + " is in use by another morivane or a morivane-tool play";
    if (!h.showStartError || h.showStartError("morivane", text)) std::fprintf(stderr, "morivane: %s\n", text.c_str());
    return 2;
  }
  if (start != StartResult::Running) return 0;
  while (RunMessagePass()) plat::host().window->PaceFrame();
  return 0;
}
