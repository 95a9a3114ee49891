// The movie player's test double: a length the test sets, a position that follows the host's clock from PlayFrom,
// a flat colour painted over the presented picture while it lives, and a log of every call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/movie.h"

namespace plat {

class Clock;
class Window;

class FakeMovies;

class FakeMovie final : public MoviePlayer {
 public:
  FakeMovie(FakeMovies& owner, int32_t length);
  ~FakeMovie() override;
  void PlayFrom(int32_t ms) override;
  void Stop() override;
  int32_t Length() const override { return length_; }
  int32_t Position() const override;  // 0 before PlayFrom; from ms plus the clock since, at most Length; held by Stop
  void PaintOver(uint32_t* picture, int width, int height) override;

 private:
  FakeMovies& owner_;
  const int32_t length_;
  bool started_ = false, stopped_ = false;
  int32_t from_ = 0;
  uint32_t startTick_ = 0;
  int32_t held_ = 0;
};

class FakeMovies {
 public:
  FakeMovies(Clock& clock, Window& window) : clock_(clock), window_(window) {}

  // What the next opens give.
  int32_t length = 3000;
  bool fail = false;  // the open gives null: the movie cannot play
  int width = 800, height = 600;
  uint32_t colour = 0x00204060;  // 0x00RRGGBB, painted at (0, 0), width x height, clipped

  // What happened, in order: "open PATH" (CP932 path), "fail PATH", "play MS", "stop", "close".
  std::vector<std::string> log;
  FakeMovie* Current() const { return current_; }  // the player alive, if any

  // For HeadlessHost::openMovie.
  std::function<std::unique_ptr<MoviePlayer>(std::string_view)> Opener();

 private:
  friend class FakeMovie;
  Clock& clock_;
  Window& window_;
  FakeMovie* current_ = nullptr;
};

}  // namespace plat
