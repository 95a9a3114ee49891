// The program's shell: single-instance start, the window procedure with its creation and destruction duties, paint
// with the screen shake, the close question, keys, mouse and wheel, and the loop that runs one frame per pass.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/runtime/app.h"
#include "platform/window.h"

// What the window procedure is asked to handle: the window's own life and paint, and input events.
enum class WindowMessage : uint8_t { Create, Destroy, Paint, Close, Input };

int32_t WindowProc(plat::Window* window, WindowMessage message, const plat::Event& event = {});

// How the program starts: `scriptCheck` (the command line's --script-check) opens the window on the developer's
// script check screen instead of the logo.
struct StartOptions {
  bool scriptCheck = false;
};

// Asks for the window's destruction. It is carried out after the running frame (which then stops early).
void DestroyWindow(plat::Window* window);

// The whole program: returns 0 when it ends, when a second instance was refused or when the window cannot be made; 2,
// after one line on standard error (and a box where the host shows them), when the game folder is another process's.
int WinMain(const StartOptions& options = {});

// WinMain in two halves, for the loop above and for tests that drive frames themselves. FolderInUse: the game folder's
// writer lock is held and no window of this session answered the raise.
enum class StartResult { Running, SecondInstance, NoWindow, FolderInUse };
// Folder lock, instance lock, window, WM_CREATE duties, show, "save" below the game directory.
StartResult StartProgram(const StartOptions& options = {});
bool RunMessagePass();  // drains the events, runs one frame, paints; false once the window is destroyed

// Creates every missing directory along a backslash-separated path; 1 on success (and for an empty path), 0 when a
// level can neither be found nor created, or exists as a file.
int CreateDirectoryPath(std::string_view path);

// Mode-independent texts of the shell, CP932.
inline constexpr const char* kClassName = "\x83\xC3";  // "ε"
