// The eighty numbered screen transitions: RunTransition draws one step of one of them at a level from 0 to 255.
#pragma once

#include <cstdint>

class Picture;

// Transition codes as scripts and screens pass them. Codes 41-59, 69 and 70 are further MaskWipe codes (the
// mask picture differs); any value outside 0-79 is accepted by RunTransition and draws nothing.
enum class TransitionEffect : int32_t {
  Iris = 0,
  RowJitterIn = 1,
  RowJitterOut = 2,
  MosaicGrow = 3,
  InterlacedFade = 4,
  BlindsLeftToRight = 5,
  BlindsRightToLeft = 6,
  BlindsTopToBottom = 7,
  BlindsBottomToTop = 8,
  OpenHorizontal = 9,
  CloseHorizontal = 10,
  OpenVertical = 11,
  CloseVertical = 12,
  BoxOut = 13,
  BoxFromCorner = 14,
  DitherDissolve = 15,
  Swirl = 16,
  SwirlFade = 17,
  Twist = 18,
  BlocksConverge = 19,
  BlocksDisperse = 20,
  BlocksConvergeFine = 21,
  Wave = 22,
  WaveAlt = 23,
  WaveFade = 24,
  WaveFadeAlt = 25,
  StreaksFromLeft = 26,
  StreaksFromTop = 27,
  RollDown = 28,
  RollRight = 29,
  BlindsFromCentre = 30,
  BlindsFromSides = 31,
  RuleWipe = 32,
  ZoomIn = 33,
  ZoomInFade = 34,
  ZoomOut = 35,
  Ripple = 36,
  InterlacedFade3 = 37,
  MosaicShrink = 38,
  CrossFade = 39,
  MaskWipe = 40,  // also 41-59, 69, 70
  StreaksFromRight = 60,
  StreaksFromBottom = 61,
  SoftWipeLeftToRight = 62,
  SoftWipeRightToLeft = 63,
  SoftWipeTopToBottom = 64,
  SoftWipeBottomToTop = 65,
  SoftWipeOutHorizontal = 66,
  SoftWipeOutVertical = 67,
  TableFade = 68,
  TriangleWipeA = 71,
  TriangleWipeB = 72,
  GreyFade = 73,
  StairWipeA = 74,
  StairWipeB = 75,
  StairQuadWipeA = 76,
  StairQuadWipeB = 77,
  TileWipeVertical = 78,
  TileWipeHorizontal = 79,
};

inline constexpr int32_t kTransitionCodeCount = 80;

// Draws one step of the effect into destination. (x, y, w, h) is the destination rectangle and (sx, sy) where it
// starts in the source pictures (each effect says which it reads); level 0 draws nothing in most effects, 256 and
// up the finished picture where the effect has one; direction is read only by the swirls. oldPicture may be null
// for TableFade (the destination is faded itself); any other effect that reads it draws nothing without it.
// Returns 0. Codes outside 0-79 draw nothing.
int32_t RunTransition(TransitionEffect effect, Picture* destination, Picture* newPicture, Picture* oldPicture,
                      int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t level,
                      int32_t direction);

// The lookup block shared by the swirls, waves, blocks and the row jitter, made on first use and kept.
struct TransitionTables {
  static constexpr int kDistRows = 450;
  static constexpr int kDistColumns = 600;
  uint8_t random[256];                        // low bytes of the C runtime sequence after seeding with 0
  int32_t cosine[512];                        // cos(i * pi / 256) in 16.16, one turn in 512 steps
  int32_t distance[kDistRows][kDistColumns];  // sqrt(r^2 + c^2) in 16.16
};
static_assert(sizeof(TransitionTables) == 1082304);

// Builds the block on the first call (reseeding the C runtime sequence with 0); returns it, null if it could not
// be allocated.
const TransitionTables* EnsureTransitionTables();

// Dither masks: pixel (c, r) is taken when density[level / 32] & rowSelect[r & 3] & columnSelect[c & 3] != 0.
inline constexpr uint16_t kDitherDensity[8] = {0x2080, 0xA0A0, 0xA1A4, 0xA5A5, 0xADA7, 0xAFAF, 0xEFBF, 0xFFFF};
inline constexpr uint16_t kDitherColumnSelect[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};
inline constexpr uint16_t kDitherRowSelect[4] = {0x8888, 0x4444, 0x2222, 0x1111};

// The mask picture of the mask wipes (only its blue byte is read). The story's transition mode creates and deletes
// it; null when no mask wipe runs.
extern Picture* TransitionMask;
