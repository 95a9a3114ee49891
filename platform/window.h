// The one 800x600 window: events, key state, paint and present, full screen, cursor and destruction.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/geometry.h"

namespace plat {

class MoviePlayer;

enum class EventType { KeyDown, KeyUp, SysKeyDown, MouseMove, ButtonDown, ButtonUp, Wheel, Close, Quit };

// vk: Windows virtual-key numbers (buttons 1 left, 2 right, 4 middle); wheel: +1 up, -1 down (towards the user).
struct Event {
  EventType type = EventType::MouseMove;
  int vk = 0;
  bool repeat = false;
  int x = 0, y = 0;
  int wheel = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  // 800x600 client, centred, icon 101, hidden until Show; a host whose drawing takes long to prepare may show it
  // before that preparation, so that the player sees it at once (Show then leaves it as it is).
  virtual bool Create(std::string_view titleCp932) = 0;
  virtual void Show() = 0;
  virtual bool PollEvent(Event& e) = 0;      // next waiting event; the key table is current as of that event
  virtual bool IsKeyDown(int vk) const = 0;  // GetKeyState's "high bit set" for the event being handled
  virtual void Invalidate(const Rect& r) = 0;
  virtual Rect Invalidated() const = 0;            // union since the last paint
  virtual uint32_t* BeginPaint(Rect& update) = 0;  // the persistent 800x600 window image, 0x00RRGGBB
  virtual void EndPaint() = 0;                     // upload, movie overlay, one paced present
  virtual bool PaintDue() const { return true; }   // false while a present would come before the next refresh
  virtual bool SetFullScreen(bool on) = 0;
  virtual bool IsFullScreen() const = 0;
  virtual void WarpCursor(int x, int y) = 0;  // queues the resulting MouseMove
  virtual void SetCapture(bool on) = 0;
  virtual bool HasCapture() const = 0;
  virtual void RequestDestroy() = 0;  // DestroyWindow: carried out by the shell after the frame
  virtual bool DestroyRequested() const = 0;
  virtual void Destroy() = 0;
  virtual void PaceFrame() = 0;  // waits until the next frame may start (at most 240 per second)
  virtual void Raise() = 0;      // brings the window forward (a second instance asked for it)
  // The open movie, whose frame EndPaint lays over the presented picture; a player sets itself while it lives.
  virtual void SetMovie(MoviePlayer* movie) {}
  virtual MoviePlayer* Movie() const { return nullptr; }
};

}  // namespace plat
