// The real clock: CLOCK_MONOTONIC milliseconds, nanosleep and localtime_r.
#pragma once

#include <memory>

#include "platform/clock.h"

namespace plat {

std::unique_ptr<Clock> MakeRealClock();

}  // namespace plat
