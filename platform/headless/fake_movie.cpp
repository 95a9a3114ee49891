// Scripted movie player for screen tests.
#include "platform/headless/fake_movie.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/window.h"

namespace plat {

// The new player becomes both the owner's current player and the window's movie, so every EndPaint
// paints its colour. A player still alive from an earlier open is displaced but not closed.
FakeMovie::FakeMovie(FakeMovies& owner, int32_t length) : owner_(owner), length_(length) {
  owner_.current_ = this;
  owner_.window_.SetMovie(this);
}

// The owner's and the window's pointers are cleared only while they still point here. Closing a
// displaced player therefore leaves the newer one in place.
FakeMovie::~FakeMovie() {
  owner_.log.push_back("close");
  if (owner_.current_ == this) owner_.current_ = nullptr;
  if (owner_.window_.Movie() == this) owner_.window_.SetMovie(nullptr);
}

void FakeMovie::PlayFrom(int32_t ms) {
  owner_.log.push_back("play " + std::to_string(ms));
  started_ = true;
  stopped_ = false;
  from_ = ms;
  startTick_ = owner_.clock_.NowMs();
}

void FakeMovie::Stop() {
  owner_.log.push_back("stop");
  // The position is read before stopped_ is set, while it still follows the clock. A second Stop
  // keeps the value the first one held.
  if (started_ && !stopped_) held_ = Position();
  // Copying started_ means a Stop before PlayFrom leaves the player unstarted, so Position stays
  // 0.
  stopped_ = started_;
}

int32_t FakeMovie::Position() const {
  if (!started_) return 0;
  if (stopped_) return held_;
  // Elapsed ticks are taken as uint32_t, so a clock count that wraps past startTick_ still gives
  // the small difference. For example, playing from 500 and 1200 ms later gives 1700.
  const int64_t t = int64_t{from_} + uint32_t(owner_.clock_.NowMs() - startTick_);
  // The position is clamped to 0..Length, and a negative length clamps to 0. For example, with
  // length 3000, playing from 2500 and 900 ms later gives 3400, held at 3000.
  return int32_t(std::clamp<int64_t>(t, 0, std::max(length_, 0)));
}

void FakeMovie::PaintOver(uint32_t* picture, int width, int height) {
  const int w = std::min(width, owner_.width), h = std::min(height, owner_.height);
  for (int y = 0; y < h; ++y) std::fill_n(picture + size_t(y) * size_t(width), std::max(w, 0), owner_.colour);
}

std::function<std::unique_ptr<MoviePlayer>(std::string_view)> FakeMovies::Opener() {
  return [this](std::string_view path) -> std::unique_ptr<MoviePlayer> {
    log.push_back((fail ? "fail " : "open ") + std::string(path));
    if (fail) return nullptr;
    return std::make_unique<FakeMovie>(*this, length);
  };
}

}  // namespace plat
