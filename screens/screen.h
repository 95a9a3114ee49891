// The base of the screen objects: made by the frame in the first frame of their mode, updated once a frame, deleted
// at the end of the frame that leaves their mode.
//
// A screen never creates itself and never outlives its mode: it leaves by writing App::mode (as a rule
// App::returnMode, or a fixed mode), and the same frame deletes it, so a later return starts again at state 0 with a
// fresh object. What it wants to keep goes into the settings, the App or the ScriptEngine before it leaves.
// To add a screen: derive from Screen in screens/<name>_screen.{h,cpp}, and give its row in app/mode_table.cpp
// ScreenRow<TheScreen>() (or MovieRow for a screen released through Close).
#pragma once

#include <cstdint>
#include <new>

namespace plat {
class Window;
}

class Screen {
 public:
  virtual ~Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // One step of the screen's state machine; called once a frame while its mode is current.
  virtual void Update(plat::Window* window) = 0;

  // Progress through the screen's states; state 0 loads its pictures and sets App::dirtyRect to the whole screen.
  uint8_t state = 0;

 protected:
  Screen() = default;
};

// Construction and release as the mode table does them. A failed construction leaves the row without an object,
// and the mode then runs no handler.
template <class T, class... Args>
Screen* MakeScreen(Args... args) {
  return new (std::nothrow) T(args...);
}
template <class T>
void DeleteScreen(Screen* screen) {
  delete static_cast<T*>(screen);
}
// The movie screens stop their player through Close before they are deleted.
template <class T>
void CloseAndDeleteScreen(Screen* screen) {
  static_cast<T*>(screen)->Close();
  delete static_cast<T*>(screen);
}
