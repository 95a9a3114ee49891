// Periodic timers whose ticks run on a thread of their own (the fades of the sound channels).
#pragma once

#include <cstdint>
#include <memory>

namespace plat {

using TimerProc = void (*)(uint32_t id, void* ctx);

class Timers {
 public:
  virtual ~Timers() = default;
  virtual uint32_t StartPeriodic(uint32_t periodMs, TimerProc proc, void* ctx) = 0;  // 0: period 0 or failure
  // After Stop returns no tick of that id runs or will run; called from inside that tick it only marks it.
  virtual void Stop(uint32_t id) = 0;
};

}  // namespace plat
