// The mode table: one row per value of the mode byte, in value order, saying what a frame in that mode runs (a
// screen object's Update or a ScriptEngine handler) and what its end does (the drawing and the 1 ms sleep).
#pragma once

#include <array>
#include <cstdint>

#include "engine/runtime/app.h"
#include "screens/screen.h"

class ScriptEngine;

// Whether the end of a frame yields the processor for 1 ms.
enum class FrameSleep : uint8_t { Always, Never, UnlessFastForwarding };

// The end-of-frame drawing of a row, done in this order.
enum FrameDraw : uint8_t {
  kDrawSystemIcon = 1,     // ScriptEngine::OnSystemIcon with the hovered button and 0
  kDrawComposition = 2,    // ScriptEngine::ComposeScreen
  kDrawMessageWindow = 4,  // ScriptEngine::DrawMessageWindow
  kDrawSnow = 8,           // ScriptEngine::DrawSnow with 0
};

struct ModeRow {
  AppMode mode;  // the row's own value, checked against its place
  // A screen mode: constructs its object (null when that fails) and releases it again.
  Screen* (*makeScreen)(App& app) = nullptr;
  void (*releaseScreen)(Screen* screen) = nullptr;
  // A story mode: the ScriptEngine handler it runs.
  void (*runStory)(ScriptEngine& engine) = nullptr;
  uint8_t frameDraw = 0;  // FrameDraw bits
  FrameSleep sleep = FrameSleep::Always;
};

using ModeTable = std::array<ModeRow, kAppModeCount>;

// The program's table, which App::RunFrame walks unless a test gives the App another one.
extern const ModeTable kModeTable;

// A screen mode's row: its object made with no arguments and deleted.
template <class T>
constexpr ModeRow ScreenRow(AppMode mode) {
  return ModeRow{mode, [](App&) { return MakeScreen<T>(); }, &DeleteScreen<T>};
}

// The movie objects take the window, the instance, their file and 0, and are released through Close.
template <class T, const char* File>
constexpr ModeRow MovieRow(AppMode mode) {
  return ModeRow{mode, [](App& app) { return MakeScreen<T>(app.window, app.instance, File, 0); },
                 &CloseAndDeleteScreen<T>};
}

// The order in which the frame releases the screen objects of modes other than the current one.
inline constexpr std::array<AppMode, 13> kScreenReleaseOrder = {
    AppMode::Logo,      AppMode::Title,        AppMode::Settings,       AppMode::SystemMenu, AppMode::Save,
    AppMode::Load,      AppMode::Backlog,      AppMode::SceneReplay,    AppMode::CgGallery,  AppMode::MusicRoom,
    AppMode::StaffRoll, AppMode::OpeningMovie, AppMode::StaffRollMovie,
};

// The row of a mode byte, or null for a value past the table.
inline const ModeRow* RowOf(const ModeRow* table, AppMode mode) {
  const auto value = static_cast<uint8_t>(mode);
  return table != nullptr && value < kAppModeCount ? &table[value] : nullptr;
}
