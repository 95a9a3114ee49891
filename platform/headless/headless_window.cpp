// Window double: an in-memory window image and a scripted event queue.
#include "platform/headless/headless_window.h"

#include <algorithm>
#include <fstream>

#include "platform/movie.h"

namespace plat {

// The image holds kWidth by kHeight pixels, all zero, indexed by row times kWidth plus column.
HeadlessWindow::HeadlessWindow() : image_(size_t(kWidth) * kHeight, 0) {}

bool HeadlessWindow::Create(std::string_view titleCp932) {
  // A new window: nothing of an earlier one (destroyed, full screen, shown) carries over.
  title_ = std::string(titleCp932);
  created_ = true;
  shown_ = destroyRequested_ = destroyed_ = fullScreen_ = capture_ = false;
  return true;
}

bool HeadlessWindow::PollEvent(Event& e) {
  // An entry without an event only applies its key changes, and the loop goes on to the next
  // entry.
  while (!queue_.empty()) {
    // A release whose press came in this drain stays queued, key table included, until a frame has run.
    if (queue_.front().event && shortPress_.HoldsBack(*queue_.front().event)) return false;
    Scripted s = std::move(queue_.front());
    queue_.pop_front();
    // A pass break ends the drain with no event, so everything queued after it waits for the next
    // round of polling.
    if (s.passBreak) {
      shortPress_.DrainEnded();
      return false;
    }
    // The key table changes before the event is handed out, so IsKeyDown already agrees with the
    // event the handler sees. Keys are masked to 0..255.
    for (auto [vk, down] : s.keyChanges) keys_[size_t(vk) & 0xFF] = down;
    if (s.event) {
      e = *s.event;
      return true;
    }
  }
  // An emptied queue also ends the drain for the short-press tracker.
  shortPress_.DrainEnded();
  return false;
}

bool HeadlessWindow::IsKeyDown(int vk) const { return vk >= 0 && vk < 256 && keys_[size_t(vk)]; }

void HeadlessWindow::Invalidate(const Rect& r) {
  // An empty rectangle adds nothing, and an empty stored one is simply replaced. Otherwise the
  // union's bounds are kept: for example, {0,0,10,10} and {20,5,30,15} give {0,0,30,15}.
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
  // The update area is always the whole window, whatever was invalidated.
  update = Rect{0, 0, kWidth, kHeight};
  painting_ = true;
  return image_.data();
}

void HeadlessWindow::EndPaint() {
  // An EndPaint without a BeginPaint does nothing.
  if (!painting_) return;
  painting_ = false;
  // The movie paints over the finished picture before the invalidated area is cleared and the
  // present is counted.
  if (movie_ != nullptr) movie_->PaintOver(image_.data(), kWidth, kHeight);
  invalidated_ = Rect{};
  ++presents_;
}

bool HeadlessWindow::SetFullScreen(bool on) {
  // The callback and the switch count move only on a real change. Asking for the current state
  // again still returns true.
  if (on != fullScreen_) {
    if (onFullScreenSwitch) onFullScreenSwitch(on);
    ++fullScreenSwitches_;
  }
  fullScreen_ = on;
  return true;
}

void HeadlessWindow::WarpCursor(int x, int y) {
  // A warp is recorded and also queued as a mouse move, so the program later sees the cursor
  // arrive.
  warps_.emplace_back(x, y);
  QueueEvent({.type = EventType::MouseMove, .x = x, .y = y});
}

void HeadlessWindow::QueueEvent(const Event& e, std::vector<std::pair<int, bool>> keyChanges) {
  queue_.push_back({e, std::move(keyChanges), false});
}

void HeadlessWindow::QueueKeyDown(int vk, bool repeat) {
  QueueEvent({.type = EventType::KeyDown, .vk = vk, .repeat = repeat}, {{vk, true}});
}

void HeadlessWindow::QueueKeyUp(int vk) { QueueEvent({.type = EventType::KeyUp, .vk = vk}, {{vk, false}}); }

void HeadlessWindow::QueueSysKey(int vk) {
  constexpr int kAlt = 18;
  // Alt and the key are both marked down together with the SysKeyDown.
  QueueEvent({.type = EventType::SysKeyDown, .vk = vk}, {{kAlt, true}, {vk, true}});
  // The key-ups under Alt reach no handler; only the table changes.
  queue_.push_back({std::nullopt, {{vk, false}, {kAlt, false}}, false});
}

void HeadlessWindow::QueueMouseMove(int x, int y) { QueueEvent({.type = EventType::MouseMove, .x = x, .y = y}); }

void HeadlessWindow::QueueButton(int vk, bool down, int x, int y) {
  QueueEvent({.type = down ? EventType::ButtonDown : EventType::ButtonUp, .vk = vk, .x = x, .y = y}, {{vk, down}});
}

void HeadlessWindow::QueueWheel(int step) { QueueEvent({.type = EventType::Wheel, .wheel = step}); }

void HeadlessWindow::QueueClose() { QueueEvent({.type = EventType::Close}); }

void HeadlessWindow::QueueQuit() { QueueEvent({.type = EventType::Quit}); }

void HeadlessWindow::QueuePassBreak() { queue_.push_back({std::nullopt, {}, true}); }

// The table changes at once, with no event queued.
void HeadlessWindow::SetKeyDown(int vk, bool down) { keys_[size_t(vk) & 0xFF] = down; }

bool HeadlessWindow::WriteBmp(const std::string& hostPath) const {
  constexpr uint32_t kRowBytes = kWidth * 3;  // 2,400: already a multiple of 4
  constexpr uint32_t kPixelBytes = kRowBytes * kHeight;
  std::vector<uint8_t> file;
  file.reserve(54 + kPixelBytes);
  auto put = [&file](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(uint8_t(v >> (8 * i)));
  };
  file.push_back('B');
  file.push_back('M');
  put(54 + kPixelBytes, 4);  // file size
  put(0, 4);                 // reserved
  put(54, 4);                // pixel offset
  put(40, 4);                // info header size
  put(kWidth, 4);
  put(kHeight, 4);  // positive: bottom row first
  put(1, 2);        // planes
  put(24, 2);       // bits per pixel
  put(0, 4);        // no compression
  put(kPixelBytes, 4);
  // Both resolutions are 2835 pixels per metre; the two zero fields after them are the colour
  // counts.
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // Rows are written bottom first to match the positive height, and each 0x00RRGGBB pixel is
  // written as blue, green, red bytes.
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = Pixel(x, y);
      file.push_back(uint8_t(p));
      file.push_back(uint8_t(p >> 8));
      file.push_back(uint8_t(p >> 16));
    }
  }
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  // The flushed stream's state covers both the open and the write.
  return bool(out.flush());
}

}  // namespace plat
