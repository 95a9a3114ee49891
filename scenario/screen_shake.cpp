// The pixel offset of the running screen shake, which the window's paint shifts its copy by.
#include <cmath>

#include "platform/clock.h"
#include "platform/host.h"
#include "scenario/script_engine.h"

namespace {
double SinOfDegrees(int64_t degrees) { return std::sin(double(degrees) * 3.14159265358979323846 / 180.0); }
}  // namespace

int16_t ScriptEngine::ShakeOffset(int row) {
  ScreenShake& s = shake;
  const uint32_t now = plat::host().clock->NowMs();
  if (s.kind <= 5) {
    // Computed in 64 bits so that a stalled frame ends the cycle instead of wrapping; a period of 0 ends it at once.
    uint64_t t = s.period == 0 ? 360 : uint64_t(now - s.startTime) * 360 / s.period;
    if (t >= 360) {
      if (!s.loop) {
        s.active = 0;
        return 0;
      }
      s.startTime = now;
      t = 0;
      if (s.kind >= 2) {
        ++s.phase;
        if (s.phase > 2) s.phase = 1;
      }
    }
    return int16_t(std::trunc(s.amplitude * SinOfDegrees(int64_t(t))));
  }
  if (s.kind > 7) return 0;
  // The row waves swell over the first period, then keep the full amplitude.
  const uint32_t e = now - s.startTime;
  int32_t amplitude = s.amplitude;
  if (s.period != 0 && e < s.period) {
    amplitude = int32_t(std::trunc(s.amplitude * SinOfDegrees(int64_t(uint64_t(e) * 180 / s.period))));
  }
  if (row == 0) s.phase = (s.phase + 4) % 360;
  return int16_t(std::trunc(amplitude * SinOfDegrees(int64_t(s.phase) + row)));
}
