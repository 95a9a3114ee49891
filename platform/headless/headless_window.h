// Window double for tests: keeps the 800x600 window image, records invalidations, presents, warps and full-screen
// switches, never paces, and replays a scripted queue of events and key-table changes in order.
//
// Queue helpers keep the key table as Windows would: a key-down sets the key's entry before the event is handled, a
// key-up clears it; button events set and clear vk 1 (left), 2 (right), 4 (middle). SetKeyDown changes the table at
// once, without an event. Every WarpCursor queues one MouseMove at the point, as SetCursorPos does.
// A release queued in the same drain as its press is held to the next drain, as the real window does.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "platform/short_press.h"
#include "platform/window.h"

namespace plat {

class HeadlessWindow : public Window {
 public:
  static constexpr int kWidth = kScreenWidth, kHeight = kScreenHeight;

  HeadlessWindow();

  // Window.
  bool Create(std::string_view titleCp932) override;
  void Show() override { shown_ = true; }
  bool PollEvent(Event& e) override;
  bool IsKeyDown(int vk) const override;
  void Invalidate(const Rect& r) override;
  Rect Invalidated() const override { return invalidated_; }
  uint32_t* BeginPaint(Rect& update) override;
  void EndPaint() override;
  bool SetFullScreen(bool on) override;
  bool IsFullScreen() const override { return fullScreen_; }
  void WarpCursor(int x, int y) override;
  void SetCapture(bool on) override { capture_ = on; }
  bool HasCapture() const override { return capture_; }
  void RequestDestroy() override { destroyRequested_ = true; }
  bool DestroyRequested() const override { return destroyRequested_; }
  void Destroy() override { destroyed_ = true; }
  void PaceFrame() override { ++paceCalls_; }
  void Raise() override { ++raises_; }
  // The movie's frame is laid over the image at every EndPaint, as the real window presents it.
  void SetMovie(MoviePlayer* movie) override { movie_ = movie; }
  MoviePlayer* Movie() const override { return movie_; }

  // Script: events are delivered by PollEvent in the order queued.
  void QueueEvent(const Event& e, std::vector<std::pair<int, bool>> keyChanges = {});
  void QueueKeyDown(int vk, bool repeat = false);  // table entry set, KeyDown
  void QueueKeyUp(int vk);                         // table entry cleared, KeyUp
  void QueueSysKey(int vk);                        // Alt held with vk: SysKeyDown (no key-up reaches the engine)
  void QueueMouseMove(int x, int y);
  void QueueButton(int vk, bool down, int x, int y);  // vk 1 left, 2 right, 4 middle
  void QueueWheel(int step);                          // +1 up, -1 down (towards the user)
  void QueueClose();
  void QueueQuit();
  void SetKeyDown(int vk, bool down);
  // Ends the current drain: PollEvent answers "nothing waiting" once here, so the events queued after it are handled
  // in the next loop pass, after a frame has seen the ones before it.
  void QueuePassBreak();
  size_t PendingEvents() const { return queue_.size(); }

  // Inspection.
  const std::vector<uint32_t>& Image() const { return image_; }  // 0x00RRGGBB, row-major, 800x600
  std::vector<uint32_t>& MutableImage() { return image_; }
  uint32_t Pixel(int x, int y) const { return image_[size_t(y) * kWidth + x]; }
  // Writes the window image as a 24-bit BMP (bottom row first) at a host path, for golden-frame checks.
  bool WriteBmp(const std::string& hostPath) const;
  int PresentCount() const { return presents_; }
  int PaceCalls() const { return paceCalls_; }
  int Raises() const { return raises_; }
  bool Created() const { return created_; }
  bool Shown() const { return shown_; }
  bool Destroyed() const { return destroyed_; }
  const std::string& TitleCp932() const { return title_; }
  const std::vector<std::pair<int, int>>& Warps() const { return warps_; }
  int FullScreenSwitches() const { return fullScreenSwitches_; }
  // Called at each display mode change, before it takes effect: a test looks at what is on disk at that moment.
  std::function<void(bool on)> onFullScreenSwitch;

 private:
  struct Scripted {
    std::optional<Event> event;
    std::vector<std::pair<int, bool>> keyChanges;
    bool passBreak = false;
  };
  std::vector<uint32_t> image_;
  std::deque<Scripted> queue_;
  std::array<bool, 256> keys_{};
  ShortPressGate shortPress_;
  Rect invalidated_{};
  std::string title_;
  std::vector<std::pair<int, int>> warps_;
  MoviePlayer* movie_ = nullptr;
  int presents_ = 0, paceCalls_ = 0, raises_ = 0, fullScreenSwitches_ = 0;
  bool created_ = false, shown_ = false, fullScreen_ = false, capture_ = false;
  bool destroyRequested_ = false, destroyed_ = false, painting_ = false;
};

}  // namespace plat
