#include "engine/graphics/row_split.h"

#include <algorithm>
#include <atomic>

#include "engine/resource/worker_pool.h"

namespace gfx {

namespace {

// Below about a quarter of a screen the hand-over to the workers costs more than the band saves.
constexpr int64_t kMinPixels = 128 * 1024;
// The finest bands: the pool's takers claim several at first and single ones at the end, so a helper that starts
// late, or is put aside by the system halfway, holds up the caller by one small band at most.
constexpr int64_t kMinPixelsPerBand = 4 * 1024;
constexpr int64_t kBandsPerThread = 32;

std::atomic<bool> singleThread{false};
thread_local int keptOnCaller = 0;

bool OneCall() { return keptOnCaller > 0 || singleThread.load(std::memory_order_relaxed); }

}  // namespace

bool WorthSplitting(int64_t rows, int64_t pixelsPerRow) {
  return rows > 1 && rows * std::max<int64_t>(pixelsPerRow, 1) >= kMinPixels && !OneCall();
}

void SplitRows(int64_t begin, int64_t end, int64_t pixelsPerRow, const std::function<void(int64_t, int64_t)>& body) {
  if (begin >= end) return;
  const int64_t rows = end - begin;
  const int64_t pixels = rows * std::max<int64_t>(pixelsPerRow, 1);
  if (OneCall() || pixels < kMinPixels) {
    body(begin, end);
    return;
  }
  res::WorkerPool& pool = res::WorkerPool::Shared();
  const int64_t pieces = std::min<int64_t>({rows, pixels / kMinPixelsPerBand, (pool.Threads() + 1) * kBandsPerThread});
  if (pieces <= 1) {
    body(begin, end);
    return;
  }
  pool.ParallelFor(static_cast<size_t>(rows), static_cast<size_t>(pieces),
                   [&](size_t b, size_t e) { body(begin + static_cast<int64_t>(b), begin + static_cast<int64_t>(e)); });
}

KeepOnCaller::KeepOnCaller() { ++keptOnCaller; }

KeepOnCaller::~KeepOnCaller() { --keptOnCaller; }

void SetSingleThread(bool on) { singleThread.store(on, std::memory_order_relaxed); }

bool SingleThread() { return singleThread.load(std::memory_order_relaxed); }

}  // namespace gfx
