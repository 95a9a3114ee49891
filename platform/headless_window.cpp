// Window double: an in-memory window image and a scripted event queue.
#include "platform/headless_window.h"

#include <algorithm>

namespace plat {

HeadlessWindow::HeadlessWindow() : image_(size_t(kWidth) * kHeight, 0) {}

bool HeadlessWindow::Create(std::string_view titleCp932) {
  // A new window: nothing of an earlier one (destroyed, full screen, shown) carries over.
  title_ = std::string(titleCp932);
  created_ = true;
  // The image, counters, warps, key table and event queue are kept from before.
  shown_ = destroyRequested_ = destroyed_ = fullScreen_ = capture_ = false;
  return true;
}

bool HeadlessWindow::PollEvent(Event& e) {
  // Entries without an event only change the key table and are passed over, so the next real event
  // still comes out of the same call.
  while (!queue_.empty()) {
    Scripted s = std::move(queue_.front());
    queue_.pop_front();
    // The break is consumed, so the next call carries on with what follows it.
    if (s.passBreak) return false;
    // The vk is masked to its low byte: vk 321 writes entry 65.
    for (auto [vk, down] : s.keyChanges) keys_[size_t(vk) & 0xFF] = down;
    if (s.event) {
      e = *s.event;
      return true;
    }
  }
  return false;
}

// A vk outside 0..255 reads false here, unlike the masking in PollEvent and SetKeyDown.
bool HeadlessWindow::IsKeyDown(int vk) const { return vk >= 0 && vk < 256 && keys_[size_t(vk)]; }

void HeadlessWindow::Invalidate(const Rect& r) {
  // Empty or inverted rectangles are ignored; the rest grow one bounding box, so {0,0,10,10} then
  // {50,50,60,60} gives {0,0,60,60}.
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (invalidated_.right <= invalidated_.left || invalidated_.bottom <= invalidated_.top) {
    invalidated_ = r;
    return;
  }
  invalidated_.left = std::min(invalidated_.left, r.left);
  invalidated_.top = std::min(invalidated_.top, r.top);
  invalidated_.right = std::max(invalidated_.right, r.right);
  invalidated_.bottom = std::max(invalidated_.bottom, r.bottom);
}

uint32_t* HeadlessWindow::BeginPaint(Rect& update) {
  // The whole window is handed out on every paint, whatever was invalidated.
  update = Rect{0, 0, kWidth, kHeight};
  painting_ = true;
  return image_.data();
}

void HeadlessWindow::EndPaint() {
  // An EndPaint without a BeginPaint counts no present and keeps the invalidated area.
  if (!painting_) return;
  painting_ = false;
  invalidated_ = Rect{};
  ++presents_;
}

bool HeadlessWindow::SetFullScreen(bool on) {
  // Only a real change is counted: two calls of SetFullScreen(true) count once.
  if (on != fullScreen_) ++fullScreenSwitches_;
  fullScreen_ = on;
  return true;
}

void HeadlessWindow::WarpCursor(int x, int y) {
  warps_.emplace_back(x, y);
  Event e;
  e.type = EventType::MouseMove;
  e.x = x;
  e.y = y;
  // The move goes behind everything already queued, pass breaks included.
  queue_.push_back({e, {}, false});
}

void HeadlessWindow::QueueEvent(const Event& e, std::vector<std::pair<int, bool>> keyChanges) {
  queue_.push_back({e, std::move(keyChanges), false});
}

void HeadlessWindow::QueueKeyDown(int vk, bool repeat) {
  Event e;
  e.type = EventType::KeyDown;
  e.vk = vk;
  e.repeat = repeat;
  QueueEvent(e, {{vk, true}});
}

void HeadlessWindow::QueueKeyUp(int vk) {
  Event e;
  e.type = EventType::KeyUp;
  e.vk = vk;
  QueueEvent(e, {{vk, false}});
}

void HeadlessWindow::QueueSysKey(int vk) {
  constexpr int kAlt = 18;
  Event e;
  e.type = EventType::SysKeyDown;
  e.vk = vk;
  // Alt is set before the key, so a handler of this SysKeyDown sees both down; the next PollEvent
  // clears them through the following entry.
  QueueEvent(e, {{kAlt, true}, {vk, true}});
  // The key-ups under Alt reach no handler; only the table changes.
  queue_.push_back({std::nullopt, {{vk, false}, {kAlt, false}}, false});
}

void HeadlessWindow::QueueMouseMove(int x, int y) {
  Event e;
  e.type = EventType::MouseMove;
  e.x = x;
  e.y = y;
  QueueEvent(e);
}

void HeadlessWindow::QueueButton(int vk, bool down, int x, int y) {
  Event e;
  e.type = down ? EventType::ButtonDown : EventType::ButtonUp;
  e.vk = vk;
  e.x = x;
  e.y = y;
  // The button's vk is both the event's vk and its key-table index.
  QueueEvent(e, {{vk, down}});
}

void HeadlessWindow::QueueWheel(int step) {
  Event e;
  e.type = EventType::Wheel;
  e.wheel = step;
  QueueEvent(e);
}

void HeadlessWindow::QueueClose() {
  Event e;
  e.type = EventType::Close;
  QueueEvent(e);
}

void HeadlessWindow::QueueQuit() {
  Event e;
  e.type = EventType::Quit;
  QueueEvent(e);
}

void HeadlessWindow::QueuePassBreak() { queue_.push_back({std::nullopt, {}, true}); }

// Not queued: it takes effect at once, and a later queued change to the same key overrides it.
void HeadlessWindow::SetKeyDown(int vk, bool down) { keys_[size_t(vk) & 0xFF] = down; }

}  // namespace plat
