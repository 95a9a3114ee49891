// The real periodic timers, on a thread of their own.
#pragma once

#include <memory>

#include "platform/timers.h"

namespace plat {

// One thread of our own; deadlines advance by the period from the previous deadline (no drift), the first tick one
// period after the start, ticks run one at a time, ids count up and are never reused.
std::unique_ptr<Timers> MakeSystemTimers();

}  // namespace plat
