// The six system icons on the message window: which one the pointer is on, the press with its click sound, the
// 300 ms light-up phases, the Skip and Auto modes with their circling light mark, and the actions that leave the
// page (quick save, quick load, the menu) or hide the window.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/resource/worker_pool.h"
#include "engine/runtime/interface_sound.h"
#include "engine/sound/sound_channel.h"
#include "platform/files.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

uint8_t QuickLoadBuffer[kQuickLoadBufferSize];

namespace {

using namespace modes;

enum Icon : uint8_t { kNone = 0, kSkip = 1, kAuto = 2, kQuickSave = 3, kQuickLoad = 4, kMenu = 5, kHideWindow = 6 };

constexpr int kPhaseMs = 300;
constexpr Rect kMarkCell{237, 126, 31, 29};  // x, y, w, h of the light mark in the icon sheet

// Places of an icon in the current style: its symbol, its label and its hit area (screen rectangles, numbered from
// 1 in IconRects), and its two cells (x, y, w, h) in the icon sheet.
struct IconPlaces {
  Rect symbol, label, hit, symbolCell, labelCell;
};

IconPlaces PlacesOf(const ScriptEngine& e, int icon) {
  const int i = icon - 1;
  IconPlaces p;
  p.symbolCell = IconRects[13 + i];
  p.labelCell = IconRects[25 + i];
  if (e.windowStyle == 0) {
    p.symbol = p.hit = IconRects[19 + i];
    p.label = IconRects[31 + i];
  } else {
    p.symbol = IconRects[1 + i];
    p.label = p.hit = IconRects[7 + i];
  }
  return p;
}

bool FromReplayLeaves(const ScriptEngine& e, int icon) {
  return e.replayMode != 0 && (icon == kQuickSave || icon == kQuickLoad || icon == kMenu);
}

// A cell (x, y, w, h) of the sheet moved right by `versions` of its width, drawn at level L: 1-254 faded by its
// alpha, 255 up keyed, 0 or less nothing.
void DrawCell(const Rect& cell, int versions, int x, int y, int level) {
  if (level <= 0) return;
  BlendRectFaded(Slot(PictureSlot::Screen), x, y, EnginePictures.systemIcons, cell.left + versions * cell.right,
                 cell.top, cell.right, cell.bottom, level);
}

void DrawPlain(const Rect& cell, int x, int y) {
  BlitAlphaRect(Slot(PictureSlot::Screen), x, y, EnginePictures.systemIcons, cell.left, cell.top, cell.right,
                cell.bottom);
}

// An additive cell; a cell reaching outside the sheet (or a missing sheet) adds nothing.
void AddCell(const Rect& cell, int versions, int x, int y, int level) {
  Picture* sheet = EnginePictures.systemIcons;
  const int sx = cell.left + versions * cell.right;
  if (level <= 0 || sheet == nullptr || sx < 0 || cell.top < 0 || sx + cell.right > sheet->Width() ||
      cell.top + cell.bottom > sheet->Height())
    return;
  pixelBlender->AddAlpha(Slot(PictureSlot::Screen), x, y, sheet, sx, cell.top, cell.right, cell.bottom, level);
}

void DrawSymbol(const IconPlaces& p, int level) { DrawCell(p.symbolCell, 0, p.symbol.left, p.symbol.top, level); }
void DrawLabel(const IconPlaces& p, int level) { DrawCell(p.labelCell, 0, p.label.left, p.label.top, level); }
void HoverGlow(const IconPlaces& p, int level) { AddCell(p.labelCell, 1, p.label.left, p.label.top, level); }
void PressGlow(const IconPlaces& p, int level) { AddCell(p.labelCell, 2, p.label.left, p.label.top, level); }

// The press is over, whatever it was.
void EndPress(ScriptEngine& e) {
  e.iconBusy = e.hoveredIcon = e.iconPhase = 0;
  if (theMouseState != nullptr) theMouseState->left = theMouseState->right = 0;
}

void StopStoryVoice() {
  DeleteVoiceSlot();
  DeleteEffectSlot(0);
}

void NewSnapshot() {
  delete ScreenSnapshot;
  ScreenSnapshot = new Picture();
  ScreenSnapshot->CreateKeyed(800, 600);
}

// QuickSave, QuickLoad, Menu and the horizontal HideWindow: the page's voice stops and the snapshot keeps the screen
// without the horizontal window.
void RunAction(ScriptEngine& e, int icon) {
  e.iconFrame = 0;
  e.iconStartTime = NowMs();
  EndPress(e);
  StopStoryVoice();
  NewSnapshot();
  BlitKeyedRect(ScreenSnapshot, 0, 0, Slot(PictureSlot::Screen), 0, 0, 800, 600);
  if (Picture* skin = EnginePictures.windowSkin) {
    BlitKeyedRect(ScreenSnapshot, 9, 429, Slot(PictureSlot::Stage), 9, 429, skin->Width(), skin->Height());
  }
  switch (icon) {
    case kQuickSave:
      theApp->returnMode = theApp->mode;
      theApp->mode = AppMode::QuickSave;
      e.quickState = 0;
      break;
    case kQuickLoad:
      theApp->returnMode = theApp->mode;
      theApp->mode = AppMode::QuickLoad;
      break;
    case kMenu:
      theApp->returnMode = theApp->mode;
      theApp->mode = AppMode::SystemMenu;
      break;
    default:
      e.windowHidden = 1;
      e.windowShown = 0;
      if (theKeyState != nullptr) theKeyState->space = 0;
      break;
  }
  if (theMouseState != nullptr) theMouseState->right = 0;
  e.hoveredButton = 0;
  e.speakerName.clear();
}

// The full-screen HideWindow: at once, without sound or animation; the screen shows the scene without the text.
void HideFullScreenPage(ScriptEngine& e) {
  e.iconFrame = 0;
  e.iconStartTime = NowMs();
  EndPress(e);
  StopStoryVoice();
  FullDirty();
  NewSnapshot();
  CopyStage(ScreenSnapshot, Slot(PictureSlot::Stage));
  CopyStage(Slot(PictureSlot::Screen), Slot(PictureSlot::BackgroundWithCharacters));
  e.windowHidden = 1;
  if (theKeyState != nullptr) theKeyState->space = 0;
  e.hoveredButton = 0;
  e.speakerName.clear();
  e.windowShown = 0;
}

// The light mark of Skip or Auto at step k of its path.
void DrawMark(const ScriptEngine& e, int icon) {
  const int k = e.iconFrame;
  const int level = k < 40 ? e.iconPathAlpha[k] : 0;
  const bool flat = e.windowStyle == 0;
  if (icon == kSkip && k < 39) {
    const int x = e.iconPathX[k] - (flat ? 16 : 40), y = e.iconPathY[k] + (flat ? 0 : 75);
    AddCell(kMarkCell, 0, x, y, level);
  } else if (icon == kAuto && k < 34) {
    const int x = (flat ? 522 : 498) + k, y = e.iconPathY2[k] + (flat ? 0 : 75);
    AddCell(kMarkCell, 0, x, y, level);
  }
}

// What QuickLoadBuffer holds of slot 00, and the pool's read of it ahead of the pointer. Reading the 2 MB record
// takes milliseconds, too much for the frame the pointer reaches the icon in; while the pointer is elsewhere the pool
// reads slot 00 whenever it changed, and the hit test then finds the bytes it would read already in the buffer. The
// main thread touches the buffer only after waiting out a read under way, and posts the next read only from the hit
// test, so buffer and stamp pass between the two threads under the mutex.
struct Slot00Held {
  std::mutex mutex;
  std::condition_variable finished;
  bool reading = false;
  std::optional<plat::FileStamp> stamp;  // of the file the buffer holds, as read whole; none when not known
  std::optional<uint32_t> lookedAt;      // NowMs of the last look for a changed slot 00
};

Slot00Held& HeldSlot00() {
  static Slot00Held held;
  return held;
}

std::string Slot00Path(plat::Files& files) { return files.CurrentDirectory() + "\\save\\savefile00.sav"; }

// Reads the open slot 00 into the buffer as the hit test does; false when the read fails (the buffer then holds
// nothing known).
bool ReadIntoQuickLoadBuffer(plat::File& file) {
  uint32_t got = 0;
  if (!file.Read(QuickLoadBuffer, static_cast<uint32_t>(kQuickLoadBufferSize), got)) return false;
  // A short file leaves zeros after its bytes; the bytes read are not cleared first (the buffer is 2 MB).
  std::memset(QuickLoadBuffer + std::min<size_t>(got, sizeof QuickLoadBuffer), 0,
              sizeof QuickLoadBuffer - std::min<size_t>(got, sizeof QuickLoadBuffer));
  return true;
}

// How often the pointer away from the icons lets the pool look whether slot 00 changed (a stat, and a read when it
// did). Any mode that saves runs longer than this, so the first frame back on the page already looks.
constexpr uint32_t kSlot00LookMs = 250;

void LookForNewSlot00() {
  plat::Files* files = plat::host().files;
  if (files == nullptr) return;
  Slot00Held& held = HeldSlot00();
  const uint32_t now = NowMs();
  {
    std::lock_guard lock(held.mutex);
    if (held.reading || (held.lookedAt && now - *held.lookedAt < kSlot00LookMs)) return;
    held.reading = true;
    held.lookedAt = now;
  }
  res::WorkerPool::Shared().Post([files, path = Slot00Path(*files)] {
    Slot00Held& h = HeldSlot00();
    std::optional<plat::FileStamp> stamp;
    bool read = false;
    res::RunCatchingAll([&] {
      auto file = files->OpenRead(path);
      // The stamp is taken before the read: a file changed during it does not match at the hit test.
      stamp = file ? file->Stamp() : std::nullopt;
      bool changed = false;
      {
        std::lock_guard lock(h.mutex);
        changed = stamp && stamp != h.stamp;
        if (changed) h.stamp.reset();
      }
      read = changed && ReadIntoQuickLoadBuffer(*file);
    });
    std::lock_guard lock(h.mutex);
    if (read) h.stamp = stamp;
    h.reading = false;
    h.finished.notify_all();
  });
}

}  // namespace

void AwaitQuickLoadRead() {
  Slot00Held& held = HeldSlot00();
  std::unique_lock lock(held.mutex);
  held.finished.wait(lock, [&] { return !held.reading; });
}

uint8_t ScriptEngine::HitTestSystemIcons() {
  if (theMouseState == nullptr) return kNone;
  const int x = theMouseState->x, y = theMouseState->y;
  uint8_t hit = kNone;
  for (int icon = kSkip; icon <= kHideWindow && hit == kNone; ++icon) {
    const Rect r = PlacesOf(*this, icon).hit;
    if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) hit = static_cast<uint8_t>(icon);
  }
  if (hit != kQuickLoad) {
    LookForNewSlot00();
    return hit;
  }
  // QuickLoad is offered only when slot 00 opens; what it holds stays here for the quick-load panel. The pointer
  // resting on the icon tests every frame: slot 00 unchanged since the last read (same stamp), here or ahead on the
  // pool, is not read again.
  Slot00Held& held = HeldSlot00();
  std::unique_lock lock(held.mutex);
  held.finished.wait(lock, [&] { return !held.reading; });
  plat::Files* files = plat::host().files;
  auto file = files != nullptr ? files->OpenRead(Slot00Path(*files)) : std::unique_ptr<plat::File>();
  const std::optional<plat::FileStamp> stamp = file ? file->Stamp() : std::nullopt;
  if (stamp && stamp == held.stamp) return kQuickLoad;
  held.stamp.reset();
  if (!file || !ReadIntoQuickLoadBuffer(*file)) {
    std::memset(QuickLoadBuffer, 0, sizeof QuickLoadBuffer);
    return kNone;
  }
  held.stamp = stamp;
  return kQuickLoad;
}

bool ScriptEngine::OnSystemIcon(uint8_t icon, int) {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return true;
  // A right click ends any press; a left click ends a settled Skip or Auto.
  if (iconBusy != 0 && (mouse->right != 0 || (mouse->left != 0 && iconPhase == 3))) {
    if (hoveredIcon == kSkip) skipOn = 0;
    if (hoveredIcon == kAuto) autoOn = 0;
    EndPress(*this);
    hoveredButton = 0;
  }
  if (icon == kNone || mouse->left == 0 || iconBusy != 0) return true;
  if (icon == kHideWindow) {
    if (modeStep != 3) {
      mouse->left = 0;  // the page is still being typed: the click is swallowed
      return true;
    }
    if (windowStyle != 0) {
      // The other modes' step 3 is not a finished page: the page can only be hidden from the text window.
      if (theApp->mode == AppMode::Message) HideFullScreenPage(*this);
      return true;
    }
  }
  hoveredIcon = icon;
  iconBusy = 1;
  mouse->left = 0;
  iconPhase = 0;
  const bool silent = replayMode != 0 ? FromReplayLeaves(*this, icon) : icon == kHideWindow;
  if (!silent) PlayInterfaceSound("sys_010.ogg");
  return true;
}

bool ScriptEngine::DrawSystemIcons(uint8_t hovered, int) {
  if (hovered == kHideWindow && modeStep != 3) hovered = kNone;
  if (FromReplayLeaves(*this, hovered)) {
    iconFrame = 0;
    EndPress(*this);
    hovered = kNone;
  }
  for (int icon = kSkip; icon <= kHideWindow; ++icon) {
    const IconPlaces p = PlacesOf(*this, icon);
    if (hoveredIcon != kNone) {
      if (icon == hoveredIcon) continue;  // drawn by the press animation
      DrawSymbol(p, 64);
      DrawPlain(p.labelCell, p.label.left, p.label.top);
      continue;
    }
    DrawSymbol(p, 64);
    if (icon == hovered) {
      HoverGlow(p, 255);
    } else if (windowStyle == 0 && FromReplayLeaves(*this, icon)) {
      DrawLabel(p, 128);
    } else {
      DrawPlain(p.labelCell, p.label.left, p.label.top);
    }
  }
  return true;
}

bool ScriptEngine::AnimateSystemIcons(uint8_t) {
  const int icon = hoveredIcon;
  if (icon < kSkip || icon > kHideWindow) return true;
  const IconPlaces p = PlacesOf(*this, icon);
  const uint32_t now = NowMs();
  const uint32_t elapsed = now - iconStartTime;
  const StepProgress l = MeasureStep(elapsed, kPhaseMs, 255);
  const StepProgress m = MeasureStep(elapsed, kPhaseMs, 191);
  auto litUp = [&p] {
    DrawSymbol(p, 64);
    DrawLabel(p, 254);
    PressGlow(p, 255);
    PressGlow(p, 128);
  };
  switch (iconPhase) {
    case 0:
      if (icon == kHideWindow) {
        litUp();
        RunAction(*this, icon);
        return true;
      }
      iconStartTime = now;
      iconPhase = 1;
      return true;
    case 1:
      if (!l.done) {
        DrawSymbol(p, 64);
        DrawLabel(p, 254);
        PressGlow(p, l.stored);
        PressGlow(p, l.stored / 2);
        return true;
      }
      litUp();
      if (icon == kSkip || icon == kAuto) {
        iconPhase = 2;
        iconFrame = 0;
        iconStartTime = now;
      } else {
        RunAction(*this, icon);
      }
      return true;
    case 2:
      if (!l.done) {
        DrawSymbol(p, 64 + m.stored);
        DrawLabel(p, 255 - m.stored);
        PressGlow(p, 255 - l.stored);
        return true;
      }
      DrawSymbol(p, 254);
      DrawLabel(p, 64);
      iconPhase = 3;
      iconStartTime = now;
      if (icon == kSkip) skipOn = 1;
      if (icon == kAuto) autoOn = 1;
      return true;
    default:
      if (elapsed > 24) {
        iconFrame = static_cast<uint8_t>(iconFrame >= 38 ? 0 : iconFrame + 1);
        iconStartTime = now;
      }
      DrawSymbol(p, 254);
      DrawLabel(p, 64);
      DrawMark(*this, icon);
      return true;
  }
}
