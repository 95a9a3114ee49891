// Wipes along lines: soft, triangle, stair and tile wipes (codes 62-67, 71, 72, 74-79).
#include <algorithm>
#include <vector>

#include "engine/graphics/transition_lanes.h"

namespace transition_detail {

namespace {

using E = TransitionEffect;

// Columns [begin, end) of every row get D := blend(D, N) with weights (255 - wt, wt), wt = first + slope * (c -
// begin), all from 1 to 255. The same as a column-by-column copy-then-blend when the columns are copied onto
// themselves (y == sy): each 600-row column is cut to the destination, and drawn only if the cut column lies inside
// the new picture.
void BlendColumns(const Step& s, int64_t begin, int64_t end, int32_t first, int32_t slope) {
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  if (d.Empty() || nw.Empty()) return;
  const int32_t rowBegin = std::max(0, -s.y);
  const int32_t rowEnd = static_cast<int32_t>(std::min<int64_t>(600, int64_t{d.height} - s.y));
  if (rowBegin >= rowEnd || int64_t{s.sy} + rowBegin < 0 || int64_t{s.sy} + rowEnd > nw.height) return;
  const int64_t lo = std::max<int64_t>(begin, 0), hi = std::min<int64_t>({end, d.width, nw.width});
  if (lo >= hi) return;
  const int32_t count = static_cast<int32_t>(hi - lo);
  std::vector<uint16_t> weights(static_cast<size_t>(count) * 4 + 8);
  for (int32_t c = 0; c < count; ++c) {
    const uint16_t wt = static_cast<uint16_t>(first + slope * (lo + c - begin));
    for (int k = 0; k < 4; ++k) weights[static_cast<size_t>(c) * 4 + k] = wt;
  }
  for (int32_t r = rowBegin; r < rowEnd; ++r) {
    uint32_t* dp = d.Row(s.y + r) + lo;
    const uint32_t* np = nw.Row(s.sy + r) + lo;
    int32_t i = 0;
#if defined(__SSE2__)
    using namespace sse2;
    const __m128i top = Lanes16(255);
    auto half = [&](__m128i d16, __m128i n16, __m128i q) {
      return _mm_add_epi16(Weigh(n16, q), Weigh(d16, _mm_sub_epi16(top, q)));
    };
    for (; i + 4 <= count; i += 4) {
      const __m128i dv = Load(dp + i), nv = Load(np + i);
      const __m128i qLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights[static_cast<size_t>(i) * 4]));
      const __m128i qHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights[static_cast<size_t>(i) * 4 + 8]));
      Store(dp + i, DropAlpha(Narrow(half(WidenLow(dv), WidenLow(nv), qLo), half(WidenHigh(dv), WidenHigh(nv), qHi))));
    }
#endif
    for (; i < count; ++i) {
      const uint32_t wt = weights[static_cast<size_t>(i) * 4];
      const uint32_t dv = dp[i], nv = np[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        out |= std::min<uint32_t>(255, ((Channel(nv, shift) * wt) >> 8) + ((Channel(dv, shift) * (255 - wt)) >> 8))
               << shift;
      }
      dp[i] = out;
    }
  }
}

// One line of a soft wipe with weight i: the destination's own line copied onto itself, the new line blended over.
void SoftColumn(const Step& s, int64_t column, int32_t weight) {
  if (weight <= 0 || column < -(int64_t{1} << 28) || column > (int64_t{1} << 28)) return;
  s.dst->CopyThenBlend(s.dst, static_cast<int>(column), s.y, s.nw, static_cast<int>(column), s.sy, 1, 600, weight);
}

void SoftRow(const Step& s, int64_t row, int32_t weight) {
  if (weight <= 0 || row < -(int64_t{1} << 28) || row > (int64_t{1} << 28)) return;
  s.dst->CopyThenBlend(s.dst, 0, static_cast<int>(row), s.nw, 0, static_cast<int>(row), 800, 1, weight);
}

}  // namespace

int32_t SoftWipe(const Step& s, TransitionEffect code) {
  const int64_t l = s.level;
  if (l <= 0) return 0;
  if (l >= 255) {
    Keyed(s.dst, s.nw, 0, 0, 800, 600, 0, 0);
    return 0;
  }
  const bool columnsInPlace = s.y == s.sy;
  switch (code) {
    case E::SoftWipeLeftToRight: {
      const int64_t front = static_cast<uint16_t>((l * 33) >> 3);
      // Column front - i gets weight i for i = 1-255 (weight 0 draws nothing); columns past 800 are skipped.
      if (columnsInPlace) {
        BlendColumns(s, front - 255, std::min<int64_t>(front, 801), 255, -1);
      } else {
        for (int32_t i = 1; i < 256; ++i) {
          if (front - i <= 800) SoftColumn(s, front - i, i);
        }
      }
      break;
    }
    case E::SoftWipeRightToLeft: {
      const int64_t front = 800 - ((l * 1056) >> 8);
      if (columnsInPlace) {
        BlendColumns(s, front + 1, front + 256, 1, 1);
      } else {
        for (int32_t i = 1; i < 256; ++i) SoftColumn(s, front + i, i);
      }
      break;
    }
    case E::SoftWipeTopToBottom: {
      const int64_t front = static_cast<uint16_t>((l * 856) >> 8);
      for (int32_t i = 1; i < 256; ++i) {
        if (front - i <= 600) SoftRow(s, front - i, i);
      }
      break;
    }
    case E::SoftWipeBottomToTop: {
      const int64_t front = 600 - ((l * 856) >> 8);
      for (int32_t i = 1; i < 256; ++i) SoftRow(s, front + i, i);
      break;
    }
    case E::SoftWipeOutHorizontal: {
      const int64_t off = (l * 1056) >> 9;
      const int64_t last = std::min<int64_t>(off, 255);  // i runs while off - i >= 0
      if (columnsInPlace) {
        // Left columns 400 - off + i, right columns 400 + off - i, for i = 1-last; with off <= 255 both reach
        // column 400, which is then blended twice, as the pairs of lines are.
        BlendColumns(s, 400 - off + 1, 400 - off + last + 1, 1, 1);
        BlendColumns(s, 400 + off - last, 400 + off, static_cast<int32_t>(last), -1);
      } else {
        for (int32_t i = 1; i <= last; ++i) {
          SoftColumn(s, 400 - off + i, i);
          SoftColumn(s, 400 + off - i, i);
        }
      }
      break;
    }
    default: {  // SoftWipeOutVertical
      const int64_t off = static_cast<uint16_t>((l * 856) >> 9);
      for (int32_t i = 1; i <= 255 && off - i >= 0; ++i) {
        SoftRow(s, 300 - off + i, i);
        SoftRow(s, 300 + off - i, i);
      }
      break;
    }
  }
  return 0;
}

int32_t TriangleWipe(const Step& s, bool fromBottom) {
  const int64_t w = s.w, h = s.h;
  const int64_t size = int64_t{s.level} * (h + w / 2) / 256;
  int64_t j = w / 2 - size;
  int64_t width = 2 * size;
  for (int64_t k = 0; k < h && width > 0; ++k, ++j, width -= 2) {
    const int64_t r = fromBottom ? h - 1 - k : k;
    // The row runs from sx to the rectangle's right edge w, squeezed to the triangle's width.
    KeyedScaled(s.dst, s.nw, s.sx, s.sy + r, w - s.sx, 1, j < 0 ? s.x : s.x + j, s.y + r, std::min(width, w), 1);
  }
  return 0;
}

namespace {

void StairSpan(const Step& s, bool anti, int64_t x, int64_t y, int64_t sx, int64_t sy, int64_t w, int64_t h) {
  if (h <= 0) return;
  const int64_t g = w * s.level / 256;
  for (int64_t i = 0; i < h; ++i) {
    int64_t left, right;
    if (!anti) {
      const int64_t diag = i * w / h;
      right = std::min(std::max(g + diag - i, diag), w);
      left = std::min(std::max<int64_t>(diag + h - i - g, 0), diag);
    } else {
      const int64_t edge = w - i * w / h;
      left = std::min(std::max<int64_t>(edge + i - g, 0), edge);
      right = std::min(std::max(edge + i + g - h, edge), w);
    }
    Keyed(s.dst, s.nw, sx + left, sy + i, right - left, 1, x + left, y + i);
  }
}

}  // namespace

int32_t StairWipe(const Step& s, TransitionEffect code) {
  if (code == E::StairWipeA || code == E::StairWipeB) {
    StairSpan(s, code == E::StairWipeB, s.x, s.y, s.sx, s.sy, s.w, s.h);
    return 0;
  }
  const int64_t qw = s.w / 2, qh = s.h / 2;
  // Quadrants top-left, top-right, bottom-left, bottom-right; 76 runs A B B A, 77 runs B A A B.
  const bool firstAnti = code == E::StairQuadWipeB;
  const bool anti[4] = {firstAnti, !firstAnti, !firstAnti, firstAnti};
  for (int q = 0; q < 4; ++q) {
    const int64_t ox = (q & 1) ? qw : 0, oy = (q & 2) ? qh : 0;
    StairSpan(s, anti[q], s.x + ox, s.y + oy, s.sx + ox, s.sy + oy, qw, qh);
  }
  return 0;
}

int32_t TileWipe(const Step& s, bool vertical) {
  const int64_t w = s.w, h = s.h, l = s.level;
  const int64_t n = (vertical ? h : w) / 64 + 1;
  const int64_t len = vertical ? w : h;
  const int64_t total = vertical ? l * ((n + 3) * w + 4 * h) / 256 : l * (n + 7) * h / 256;
  int64_t p = total;
  for (int64_t strip = n - 1; strip >= 0 && p > 0; --strip, p -= len) {
    if (vertical) {
      const int64_t top = s.y + 64 * strip;
      if (p <= len) {
        FillBlack(s.dst, s.x, top, s.x + p, top + 2);
      } else if (p <= 4 * len) {
        FillBlack(s.dst, s.x, top, s.x + len, top + 2);
      } else {
        const int64_t o = (p - 4 * len) / 4;
        Keyed(s.dst, s.nw, s.sx, top + s.sy - s.y, w, 64, s.x, top);
        Keyed(s.dst, s.old, s.sx, top + s.sy - s.y, w, 64, s.x, top + o);
      }
    } else {
      const int64_t left = s.x + 64 * strip;
      if (p <= len) {
        FillBlack(s.dst, left, s.y + h - p, left + 2, s.y + h);
      } else if (p <= 4 * len) {
        FillBlack(s.dst, left, s.y, left + 2, s.y + h);
      } else {
        const int64_t o = (p - 4 * len) / 4;
        Keyed(s.dst, s.nw, left + s.sx - s.x, s.sy, 64, o, left, s.y);
        Keyed(s.dst, s.old, left + s.sx - s.x, s.sy, 64, h, left, s.y + o);
      }
    }
  }
  return 0;
}

}  // namespace transition_detail
