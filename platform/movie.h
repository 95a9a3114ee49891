// Movie playback over the client area.
#pragma once

#include <cstdint>

namespace plat {

class MoviePlayer {
 public:
  virtual ~MoviePlayer() = default;  // stops and closes
  virtual void PlayFrom(int32_t ms) = 0;
  virtual void Stop() = 0;
  virtual int32_t Length() const = 0;    // ms
  virtual int32_t Position() const = 0;  // ms; equals Length() once the stream has ended
};

}  // namespace plat
