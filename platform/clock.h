// Millisecond clock that wraps like timeGetTime, sleeps, and the local date for saves.
#pragma once

#include <cstdint>

namespace plat {

struct LocalTime {
  uint16_t year, month, day, hour, minute;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t NowMs() = 0;  // any thread
  virtual void SleepMs(uint32_t ms) = 0;
  virtual LocalTime LocalNow() = 0;
};

}  // namespace plat
