// Transitions that move rows and columns: the row jitter, the streaks and the rolls (codes 1, 2, 26-29, 60, 61).
#include <algorithm>
#include <vector>

#include "engine/graphics/transition_lanes.h"

namespace transition_detail {

int32_t RowJitter(const Step& s, bool settle) {
  if (settle) EnsureTransitionTables();  // the first call restarts the sequence the shifts come from
  if (s.level <= 0) return 0;
  if (s.level >= 256) {
    Finished(s);
    return 0;
  }
  const int32_t spread = settle ? 256 - s.level : s.level;
  for (int64_t r = 0; r < s.h; ++r) {
    const int32_t shift = Rand() % spread - (spread >> 1);
    Keyed(s.dst, s.nw, 0, s.y + r, s.w, 1, int64_t{s.x} + shift, s.y + r);
  }
  return 0;
}

namespace {

using E = TransitionEffect;

// Column i of new, rows [tops[i], bottoms[i]), keyed onto the same place: the same pixels as one-column keyed copies,
// each cut at the destination's bottom and drawn only when the cut column lies inside the new picture.
void KeyedColumns(const Step& s, const std::vector<int64_t>& tops, const std::vector<int64_t>& bottoms) {
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  if (d.Empty() || nw.Empty()) return;
  const int32_t columns = std::min({static_cast<int32_t>(tops.size()), d.width, nw.width});
  std::vector<int32_t> from(static_cast<size_t>(columns) + 4, 0), to(static_cast<size_t>(columns) + 4, 0);
  for (int32_t i = 0; i < columns; ++i) {
    const int64_t top = std::max<int64_t>(tops[i], 0), bottom = std::min<int64_t>(bottoms[i], d.height);
    if (top < bottom && bottom <= nw.height) from[i] = static_cast<int32_t>(top), to[i] = static_cast<int32_t>(bottom);
  }
  const uint32_t key = s.nw->image->colorKey;
  const int32_t rows = std::min(d.height, nw.height);  // no drawn column reaches past either
  for (int32_t r = 0; r < rows; ++r) {
    uint32_t* dp = d.Row(r);
    const uint32_t* np = nw.Row(r);
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i row = _mm_set1_epi32(r);
    const __m128i keyv = _mm_set1_epi32(static_cast<int32_t>(key));
    for (; i + 4 <= columns; i += 4) {
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from[i]));
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&to[i]));
      const __m128i inside = _mm_andnot_si128(_mm_cmpgt_epi32(f, row), _mm_cmpgt_epi32(t, row));
      const __m128i nv = sse2::Load(np + i);
      const __m128i take = _mm_andnot_si128(_mm_cmpeq_epi32(nv, keyv), inside);
      sse2::Store(dp + i, sse2::Select(take, nv, sse2::Load(dp + i)));
    }
#endif
    for (; i < columns; ++i) {
      if (r >= from[i] && r < to[i] && np[i] != key) dp[i] = np[i];
    }
  }
}

}  // namespace

int32_t Streaks(const Step& s, TransitionEffect code) {
  const uint32_t now = NowMs();
  const int64_t k = static_cast<int16_t>(FloorDiv(int64_t{s.level} * 5, 32)) + 1;
  auto reach = [&]() {
    const uint32_t product = static_cast<uint32_t>(Rand()) * now;
    return k * ((product % 10) + 16);
  };
  switch (code) {
    case E::StreaksFromLeft:
      for (int64_t i = 0; i < 600; ++i) KeyedSamePlace(s.dst, s.nw, 0, i, reach(), i + 1);
      break;
    case E::StreaksFromRight:
      for (int64_t i = 0; i < 600; ++i) KeyedSamePlace(s.dst, s.nw, 800 - reach(), i, 800, i + 1);
      break;
    default: {  // the column streaks: [i, top, i + 1, bottom] of new, keyed, at the same place
      std::vector<int64_t> tops(800), bottoms(800);
      for (size_t i = 0; i < 800; ++i) {
        const int64_t r = reach();
        if (code == E::StreaksFromTop) {
          tops[i] = 0, bottoms[i] = r;
        } else {
          tops[i] = 600 - r > 0 ? 600 - r : 0, bottoms[i] = 600;
        }
      }
      KeyedColumns(s, tops, bottoms);
      break;
    }
  }
  return 0;
}

int32_t RollDown(const Step& s) {
  const int64_t line = static_cast<int16_t>((int64_t{s.level} * 599) >> 8);
  for (int64_t r = 0; r < 600; ++r) Keyed(s.dst, s.nw, 0, r < line ? line : r, 800, 1, 0, r);
  return 0;
}

int32_t RollRight(const Step& s) {
  const int64_t line = static_cast<int16_t>((int64_t{s.level} * 799) >> 8);
  // Columns right of the line: one keyed copy of new's own columns.
  const int64_t split = std::clamp<int64_t>(line, 0, 800);
  KeyedSamePlace(s.dst, s.nw, split, 0, 800, 600);
  // Columns left of it repeat new's column `line`, keyed, as 1-pixel column copies at (c, 0) would: those are cut
  // at the destination's bottom, and draw only when the cut column lies inside the new picture.
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  if (split <= 0 || d.Empty() || nw.Empty()) return 0;
  const int32_t rows = std::min(600, d.height);
  if (line >= nw.width || rows > nw.height) return 0;
  const uint32_t key = s.nw->image->colorKey;
  const int32_t columns = static_cast<int32_t>(std::min<int64_t>(split, d.width));
  for (int32_t r = 0; r < rows; ++r) {
    const uint32_t v = nw.At(static_cast<int32_t>(line), r);
    if (v == key) continue;
    std::fill(d.Row(r), d.Row(r) + columns, v);
  }
  return 0;
}

}  // namespace transition_detail
