// Full-screen pixel work split into bands of rows over the engine's worker pool.
#pragma once

#include <cstdint>
#include <functional>

namespace gfx {

// Calls body(begin, end) over consecutive bands that cover [begin, end), on the engine's worker pool when the work
// (rows x pixelsPerRow) is large enough to gain, else once on the caller. Bands must write pixels of their own and
// read none that another band writes; the result is then the same as one call over the whole range.
void SplitRows(int64_t begin, int64_t end, int64_t pixelsPerRow, const std::function<void(int64_t, int64_t)>& body);

// Whether SplitRows would hand rows x pixelsPerRow pixels to the pool: the many small blits of a frame ask this first
// and so skip making the call.
bool WorthSplitting(int64_t rows, int64_t pixelsPerRow);

// Within its scope every split asked for on this thread runs once on the caller: for a full-screen pass whose pixels
// the caller's next pass touches at once, where the helpers' wake-up and the lines left dirty in their caches cost
// more than the split saves.
class KeepOnCaller {
 public:
  KeepOnCaller();
  ~KeepOnCaller();
  KeepOnCaller(const KeepOnCaller&) = delete;
  KeepOnCaller& operator=(const KeepOnCaller&) = delete;
};

// Tests, benchmarks and fuzz targets: true makes every split one call on the caller, the path the bands are compared
// against, and gives the pool no blocks to zero ahead.
void SetSingleThread(bool on);
bool SingleThread();

}  // namespace gfx
