// The real clock: monotonic milliseconds that wrap at 32 bits, nanosleep, and the local date.
#include "platform/posix/real_clock.h"

#include <time.h>

#include <cerrno>

namespace plat {
namespace {

class RealClock : public Clock {
 public:
  // Milliseconds since an unspecified monotonic start, cut to 32 bits, so the count wraps to 0
  // after 2^32 ms (about 49.7 days); callers must compare values by difference.
  uint32_t NowMs() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
  }
  void SleepMs(uint32_t ms) override {
    // 1500 ms becomes {1 s, 500000000 ns}; a sleep cut short by a signal resumes with the time
    // left in rem.
    timespec req{time_t(ms / 1000), long(ms % 1000) * 1000000L}, rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  }
  LocalTime LocalNow() override {
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    // tm counts years from 1900 and months from 0, so tm_mon 0 is reported as month 1.
    return LocalTime{uint16_t(t.tm_year + 1900), uint16_t(t.tm_mon + 1), uint16_t(t.tm_mday), uint16_t(t.tm_hour),
                     uint16_t(t.tm_min)};
  }
};

}  // namespace

std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

}  // namespace plat
