// The transition dispatcher, its shared lookup block and the helpers every effect draws with.
#include "engine/graphics/transition.h"

#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "engine/graphics/transition_internal.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "platform/host.h"

Picture* TransitionMask = nullptr;

namespace {

// Holds the block after its first successful build and keeps it for the rest of the run.
std::unique_ptr<TransitionTables> tables;

}  // namespace

// Returns the kept block when there is one; otherwise builds it in full, keeps it and returns it.
const TransitionTables* EnsureTransitionTables() {
  if (tables) return tables.get();
  // With nothrow new a failed allocation gives null rather than an exception; null is returned and
  // nothing is kept, so the next call tries again and reseeds again.
  std::unique_ptr<TransitionTables> block(new (std::nothrow) TransitionTables);
  if (!block) return nullptr;
  // Seeding here restarts the sequence the rest of the program draws from, as it always has.
  plat::CrtRandom::Seed(0);
  // The 256 bytes are taken in order right after the seed, so their contents depend only on that
  // seed.
  for (uint8_t& byte : block->random) byte = static_cast<uint8_t>(plat::CrtRandom::Next() & 0xFF);
  for (int i = 0; i < 512; ++i) {
    // Entry i is cos(i*pi/256) scaled by 65536 and truncated toward zero: i = 0 gives 65536, i =
    // 256 gives -65536, and 512 entries make one whole turn.
    block->cosine[i] = static_cast<int32_t>(std::cos(i * std::numbers::pi / 256) * 65536.0);
  }
  for (int r = 0; r < TransitionTables::kDistRows; ++r) {
    for (int c = 0; c < TransitionTables::kDistColumns; ++c) {
      // Row 3, column 4 gives sqrt(25) * 65536 = 327680; the largest entry, at row 449 and column
      // 599, is about 749 * 65536, well inside int32.
      block->distance[r][c] = static_cast<int32_t>(std::sqrt(static_cast<double>(r * r + c * c)) * 65536.0);
    }
  }
  // The block is stored only once it is complete, so a partly built block is never returned.
  tables = std::move(block);
  return tables.get();
}

namespace transition_detail {

namespace {

// Coordinates handed to the blits stay far inside int range, so the blits' own sums cannot overflow; anything
// this far out lies outside every picture either way.
int ClampCoordinate(int64_t v) {
  // 1 << 28 is 268435456, so even two clamped values added together stay far below the int32
  // limit.
  constexpr int64_t kLimit = int64_t{1} << 28;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// Turns left, top, width and height into left, top, right and bottom; the sums are formed in 64
// bits before clamping, so l = 10 and w = 20 give right 30.
Rect MakeRect(int64_t l, int64_t t, int64_t w, int64_t h) {
  return Rect{ClampCoordinate(l), ClampCoordinate(t), ClampCoordinate(l + w), ClampCoordinate(t + h)};
}

// Checks only that both pictures and their images are non-null.
bool CanBlit(Picture* dst, Picture* src) { return dst && dst->image && src && src->image; }

// Clamps to 0-255 and repeats the value into the three low bytes: 128 gives 0x808080, 300 gives
// 0xFFFFFF and -5 gives 0.
uint32_t PackedWeight(int32_t weight) { return static_cast<uint32_t>(std::clamp(weight, 0, 255)) * 0x010101u; }

}  // namespace

// A missing picture, image or pixel block, or a size that is not positive, gives a default
// Surface.
Surface SurfaceOf(Picture* picture) {
  Surface s;
  if (!picture || !picture->image || !picture->image->pixels) return s;
  const Image& image = *picture->image;
  if (image.Width() <= 0 || image.Height() <= 0) return s;
  s.pixels = image.pixels;
  s.width = image.Width();
  s.height = image.Height();
  // The pitch is counted in 32-bit pixels, not bytes: a stride of 3200 gives 800.
  s.pitch = image.stride / 4;
  return s;
}

// Copies the w x h source rectangle at (l, t) unscaled to (atX, atY), skipping colour-keyed
// pixels; an empty size draws nothing.
void Keyed(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY) {
  if (!CanBlit(dst, src) || w <= 0 || h <= 0) return;
  Rect r = MakeRect(l, t, w, h);
  dst->image->BlitKeyed(src, ClampCoordinate(atX), ClampCoordinate(atY), &r, nullptr, nullptr);
}

void Opaque(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY) {
  if (!CanBlit(dst, src) || w <= 0 || h <= 0) return;
  Rect r = MakeRect(l, t, w, h);
  dst->image->BlitCopy(src, ClampCoordinate(atX), ClampCoordinate(atY), &r, nullptr, nullptr);
}

void Blend(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY,
           int32_t destWeight, int32_t srcWeight) {
  if (!CanBlit(dst, src) || w <= 0 || h <= 0) return;
  Rect r = MakeRect(l, t, w, h);
  dst->image->BlitBlend(src, ClampCoordinate(atX), ClampCoordinate(atY), PackedWeight(destWeight),
                        PackedWeight(srcWeight), &r, nullptr, nullptr);
}

// Takes the source rectangle by its edges and draws it at the same coordinates; the width and
// height are differences formed in 64 bits.
void KeyedSamePlace(Picture* dst, Picture* src, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  Keyed(dst, src, left, top, right - left, bottom - top, left, top);
}

void KeyedScaled(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY,
                 int64_t dstW, int64_t dstH) {
  // Only the destination size must be positive here; the source rectangle is passed on as given
  // and scaled to dstW x dstH.
  if (!CanBlit(dst, src) || dstW <= 0 || dstH <= 0) return;
  Rect r = MakeRect(l, t, w, h);
  Size size{ClampCoordinate(dstW), ClampCoordinate(dstH)};
  dst->image->BlitKeyed(src, ClampCoordinate(atX), ClampCoordinate(atY), &r, &size, nullptr);
}

void BlendScaled(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY,
                 int64_t dstW, int64_t dstH, int32_t destWeight, int32_t srcWeight) {
  if (!CanBlit(dst, src) || dstW <= 0 || dstH <= 0) return;
  Rect r = MakeRect(l, t, w, h);
  Size size{ClampCoordinate(dstW), ClampCoordinate(dstH)};
  dst->image->BlitBlend(src, ClampCoordinate(atX), ClampCoordinate(atY), PackedWeight(destWeight),
                        PackedWeight(srcWeight), &r, &size, nullptr);
}

void FillBlack(Picture* dst, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  if (!dst || !dst->image) return;
  // The edges are clamped one by one and passed to Fill with the value 0xFFFFFFFF.
  Rect r{ClampCoordinate(left), ClampCoordinate(top), ClampCoordinate(right), ClampCoordinate(bottom)};
  dst->image->Fill(0xFFFFFFFFu, &r);
}

// The new picture's step rectangle is drawn keyed at the same place, with (x, y) used for both
// source and destination and (sx, sy) not read.
void Finished(const Step& s) { Keyed(s.dst, s.nw, s.x, s.y, s.w, s.h, s.x, s.y); }

// Draws from the same runtime sequence that EnsureTransitionTables reseeds, so values drawn after
// the tables are built follow on from that seed.
int32_t Rand() { return plat::CrtRandom::Next(); }

uint32_t NowMs() {
  plat::Clock* clock = plat::host().clock;
  // Without a host clock the time reads as 0.
  return clock ? clock->NowMs() : 0;
}

// The signs of both offsets are dropped, so row -3, column 4 reads the table at (3, 4) and gives
// 327680.
int32_t Dist(const TransitionTables& t, int64_t row, int64_t column) {
  if (row < 0) row = -row;
  if (column < 0) column = -column;
  if (row < TransitionTables::kDistRows && column < TransitionTables::kDistColumns) return t.distance[row][column];
  // Offsets past the table (rectangles larger than the screen) get the value a larger table would hold.
  double d = std::sqrt(static_cast<double>(row * row + column * column)) * 65536.0;
  // Distances whose scaled value reaches the int32 limit are saturated to 2147483647 rather than
  // converted.
  return d < 2147483647.0 ? static_cast<int32_t>(d) : 2147483647;
}

}  // namespace transition_detail

namespace {

using transition_detail::Step;
using E = TransitionEffect;

// Which effects read the old picture; every one of them but TableFade needs it (WaveFade draws it only if given).
bool NeedsOldPicture(E code) {
  switch (code) {
    case E::BlindsLeftToRight:
    case E::BlindsRightToLeft:
    case E::BlindsTopToBottom:
    case E::BlindsBottomToTop:
    case E::Swirl:
    case E::SwirlFade:
    case E::BlocksConverge:
    case E::BlocksDisperse:
    case E::WaveFadeAlt:
    case E::RuleWipe:
    case E::ZoomOut:
    case E::Ripple:
    case E::InterlacedFade3:
    case E::CrossFade:
    case E::GreyFade:
    case E::TileWipeVertical:
    case E::TileWipeHorizontal:
      return true;
    default:
      // Codes 40-59, 69 and 70 are the mask wipes, which also read the old picture.
      return (static_cast<int32_t>(code) >= 40 && static_cast<int32_t>(code) <= 59) || code == static_cast<E>(69) ||
             code == static_cast<E>(70);
  }
}

// Calls the effect that draws the step and returns its result; values that match no effect return
// 0.
int32_t Dispatch(E code, const Step& s) {
  namespace d = transition_detail;
  const int32_t n = static_cast<int32_t>(code);
  // The mask-wipe codes are tested by number before the switch, because all but 40 have no
  // enumerator of their own.
  if ((n >= 40 && n <= 59) || n == 69 || n == 70) return d::MaskWipe(s);
  switch (code) {
    case E::Iris:
      return d::Iris(s);
    case E::RowJitterIn:
      return d::RowJitter(s, true);
    case E::RowJitterOut:
      return d::RowJitter(s, false);
    case E::MosaicGrow:
      return d::Mosaic(s, true);
    case E::MosaicShrink:
      return d::Mosaic(s, false);
    case E::InterlacedFade:
      return d::InterlacedFade(s);
    case E::InterlacedFade3:
      return d::InterlacedFade3(s);
    case E::BlindsLeftToRight:
    case E::BlindsRightToLeft:
    case E::BlindsTopToBottom:
    case E::BlindsBottomToTop:
    case E::BlindsFromCentre:
    case E::BlindsFromSides:
      return d::Blinds(s, code);
    case E::OpenHorizontal:
    case E::CloseHorizontal:
    case E::OpenVertical:
    case E::CloseVertical:
    case E::BoxOut:
    case E::BoxFromCorner:
      return d::ShapeReveal(s, code);
    case E::DitherDissolve:
      return d::DitherDissolve(s);
    case E::Swirl:
    case E::SwirlFade:
    case E::Twist:
      return d::Swirl(s, code);
    case E::BlocksConverge:
    case E::BlocksDisperse:
    case E::BlocksConvergeFine:
      return d::FlyingBlocks(s, code);
    case E::Wave:
    case E::WaveAlt:
    case E::WaveFade:
    case E::WaveFadeAlt:
      return d::Wave(s, code);
    case E::StreaksFromLeft:
    case E::StreaksFromTop:
    case E::StreaksFromRight:
    case E::StreaksFromBottom:
      return d::Streaks(s, code);
    case E::RollDown:
      return d::RollDown(s);
    case E::RollRight:
      return d::RollRight(s);
    case E::RuleWipe:
      return d::RuleWipe(s);
    case E::ZoomIn:
    case E::ZoomInFade:
    case E::ZoomOut:
      return d::Zoom(s, code);
    case E::Ripple:
      return d::Ripple(s);
    case E::CrossFade:
      return d::CrossFade(s);
    case E::SoftWipeLeftToRight:
    case E::SoftWipeRightToLeft:
    case E::SoftWipeTopToBottom:
    case E::SoftWipeBottomToTop:
    case E::SoftWipeOutHorizontal:
    case E::SoftWipeOutVertical:
      return d::SoftWipe(s, code);
    case E::TableFade:
      return d::TableFade(s);
    case E::TriangleWipeA:
      return d::TriangleWipe(s, false);
    case E::TriangleWipeB:
      return d::TriangleWipe(s, true);
    case E::GreyFade:
      return d::GreyFade(s);
    case E::StairWipeA:
    case E::StairWipeB:
    case E::StairQuadWipeA:
    case E::StairQuadWipeB:
      return d::StairWipe(s, code);
    case E::TileWipeVertical:
      return d::TileWipe(s, true);
    case E::TileWipeHorizontal:
      return d::TileWipe(s, false);
    default:
      return 0;
  }
}

}  // namespace

int32_t RunTransition(TransitionEffect effect, Picture* destination, Picture* newPicture, Picture* oldPicture,
                      int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t level,
                      int32_t direction) {
  const int32_t code = static_cast<int32_t>(effect);
  // Codes outside 0-79 end the call with nothing drawn.
  if (code < 0 || code >= kTransitionCodeCount) return 0;
  if (transition_detail::IsEmpty(destination)) return 0;
  // The old picture is checked here, once, for every effect that NeedsOldPicture lists, so those
  // effects are never reached without it.
  if (NeedsOldPicture(effect) && transition_detail::IsEmpty(oldPicture)) return 0;
  // Levels far past either end mean the same as +-65536; the limit keeps every level product inside 32 bits.
  const int32_t clamped = std::clamp(level, -65536, 65536);
  // The clamped level goes into the Step: 100000 arrives as 65536 and -70000 as -65536.
  Step s{destination, newPicture, oldPicture, x, y, sx, sy, w, h, clamped, direction};
  return Dispatch(effect, s);
}
