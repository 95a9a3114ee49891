// The demo's illustration: places drawn as a few layers of shapes (sky, far and near shapes, light, snow) and the
// people of the story as figures (hair, face, eyes and mouth, clothes), each person with a palette of their own.
// Everything is procedural and deterministic; opaque art is reduced to a 256-colour palette before it is stored.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo.h"

namespace demo {
namespace {

// Sets alpha to 255 and keeps the colour.
uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }
// Replaces alpha; the caller keeps it within 0-255.
uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return alpha << 24 | (rgb & 0xFFFFFFu); }

// A small deterministic generator for the scatter of flakes, stars and windows.
struct Rng {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Reduces the output modulo n. For n of 0 or less it returns 0 without advancing the state.
  int Int(int n) { return n <= 0 ? 0 : int(Next() % uint32_t(n)); }
  // Uses the low 24 bits, so the result lies in [0, 1).
  double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
};

void Flakes(Canvas& c, Rng& rng, int count, double scale) {
  for (int i = 0; i < count; ++i) {
    // Radii run from 0.8 to 3.0 times the scale, and alphas from 150 to 249.
    const double x = rng.Int(c.width), y = rng.Int(c.height), r = (0.8 + rng.Unit() * 2.2) * scale;
    Ellipse(c, x, y, r, r, WithAlpha(0xFFFFFF, 150 + uint32_t(rng.Int(100))));
  }
}

// A soft pool of light: a few rings of falling alpha.
void Glow(Canvas& c, double cx, double cy, double r, uint32_t rgb, uint32_t alpha) {
  // Paints eight rings from the largest inward, each with alpha/8. The centre is covered by all
  // eight and builds up the most. For example, alpha 110 gives 13 per ring.
  for (int k = 8; k >= 1; --k) Ellipse(c, cx, cy, r * k / 8, r * k / 8, WithAlpha(rgb, alpha / 8));
}

// A house front: wall, roof with snow, lit windows.
void House(Canvas& c, Rng& rng, double x, double ground, double w, double h, uint32_t wall, bool lit) {
  c.FillRect(int(x), int(ground - h), int(w), int(h), Opaque(wall));
  // The roof rises w*0.35 above the wall and overhangs 12 px on each side.
  Polygon(c, {{x - 12, ground - h}, {x + w / 2, ground - h - w * 0.35}, {x + w + 12, ground - h}}, Opaque(0x2A2630));
  // Snow along the eaves: 8 px thick at the ends and 10 at the peak, painted over the roof's lower
  // edge.
  Polygon(c,
          {{x - 12, ground - h},
           {x + w / 2, ground - h - w * 0.35},
           {x + w + 12, ground - h},
           {x + w + 12, ground - h + 8},
           {x + w / 2, ground - h - w * 0.35 + 10},
           {x - 12, ground - h + 8}},
          Opaque(0xE4ECF6));
  // One window per 46 px of width and 56 px of height, with at least one of each.
  const int cols = std::max(1, int(w / 46)), rows = std::max(1, int(h / 56));
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < cols; ++i) {
      const double wx = x + 14 + i * (w - 28) / cols, wy = ground - h + 18 + j * (h - 30) / rows;
      // Lit houses turn on about three windows in four. Unlit houses never draw from rng, which
      // changes the numbers that later scenery receives.
      const bool on = lit && rng.Int(4) != 0;
      c.FillRect(int(wx), int(wy), 22, 26, Opaque(on ? 0xFFD27A : 0x303848));
      if (on) Ellipse(c, wx + 11, wy + 13, 20, 20, WithAlpha(0xFFC060, 18));
      // The bar down the middle of each window.
      c.FillRect(int(wx) + 10, int(wy), 2, 26, Opaque(0x40302A));
    }
  }
}

void Tree(Canvas& c, double x, double ground, double h, uint32_t leaves, bool snowy) {
  // The trunk covers the lowest 35% of the height.
  c.FillRect(int(x - 5), int(ground - h * 0.35), 10, int(h * 0.35), Opaque(0x3A2A22));
  for (int k = 0; k < 3; ++k) {
    // Three stacked triangles, each 0.38h tall and starting 0.2h lower than the last, with
    // half-widths 0.18h, 0.26h and 0.34h.
    const double top = ground - h + k * h * 0.2, half = h * (0.18 + 0.08 * k);
    Polygon(c, {{x, top}, {x + half, top + h * 0.38}, {x - half, top + h * 0.38}}, Opaque(leaves));
    if (snowy)
      Polygon(c, {{x, top}, {x + half * 0.5, top + h * 0.16}, {x - half * 0.5, top + h * 0.18}}, Opaque(0xE8EEF6));
  }
}

void BareTree(Canvas& c, double x, double ground, double h, uint32_t bark) {
  Line(c, x, ground, x, ground - h, 9, Opaque(bark));
  for (int k = 0; k < 5; ++k) {
    // Five branches alternate sides, climb the trunk and shorten as they go, each with a thinner
    // twig.
    const double y = ground - h * (0.45 + 0.1 * k), side = k % 2 == 0 ? 1 : -1, len = h * (0.32 - 0.04 * k);
    Line(c, x, y, x + side * len, y - len * 0.7, 4, Opaque(bark));
    Line(c, x + side * len * 0.6, y - len * 0.42, x + side * len * 0.9, y - len * 0.95, 2, Opaque(bark));
  }
}

void Lamp(Canvas& c, double x, double ground, double h) {
  // The glow goes first so that the post and head cover its middle.
  Glow(c, x, ground - h, 70, 0xFFE0A0, 110);
  c.FillRect(int(x - 3), int(ground - h), 6, int(h), Opaque(0x22242C));
  Ellipse(c, x, ground - h, 10, 8, Opaque(0xFFF0C8));
  Ellipse(c, x, ground + 4, 60, 10, WithAlpha(0xFFE0A0, 70));
}

void Bench(Canvas& c, double x, double y, double w) {
  c.FillRect(int(x), int(y), int(w), 8, Opaque(0x6A4A32));
  c.FillRect(int(x), int(y - 26), int(w), 7, Opaque(0x6A4A32));
  c.FillRect(int(x), int(y - 30), int(w), 4, Opaque(0xE8EEF6));
  c.FillRect(int(x), int(y - 3), int(w), 3, Opaque(0xE8EEF6));
  // One leg near each end, hanging below the seat.
  for (double lx : {x + 8, x + w - 14}) c.FillRect(int(lx), int(y + 8), 6, 26, Opaque(0x2A2A2E));
}

}  // namespace

// ---- places ----

Canvas Scenery(Place place, int w, int h, uint32_t seed) {
  // Starts opaque black. Every place paints its whole area over this.
  Canvas c(w, h, 0xFF000000u);
  // The multiplier spreads nearby seeds far apart in the generator's starting state.
  Rng rng{seed * 2654435761u + 12345u};
  const double horizon = h * 0.62;
  switch (place) {
    case Place::SnowyStreet: {
      // The sky runs 40 px below the horizon, where the houses stand.
      Gradient(c, 0, 0, w, int(horizon) + 40, 0xFF1E2850u, 0xFFE89A78u, 20);
      Ellipse(c, w * 0.8, h * 0.14, 22, 22, Opaque(0xFFF4D8));
      // Houses start 130 to 189 px apart.
      for (double x = -30; x < w; x += 130 + rng.Int(60)) {
        House(c, rng, x, horizon + 40, 110 + rng.Int(50), 150 + rng.Int(120),
              0x4A3E4C + uint32_t(rng.Int(3)) * 0x060408, true);
      }
      Gradient(c, 0, int(horizon + 40), w, h - int(horizon + 40), 0xFFB8C4DCu, 0xFFE6ECF6u, 12);
      Polygon(c, {{w * 0.38, horizon + 40.0}, {w * 0.62, horizon + 40.0}, {w * 0.95, double(h)}, {w * 0.05, double(h)}},
              Opaque(0xA8B2C8));
      // A lamp every 420 px, starting at 12% of the width.
      for (double x = w * 0.12; x < w; x += 420) Lamp(c, x, horizon + 70, 190);
      // For example, 800 x 600 gives 200 flakes.
      Flakes(c, rng, w * h / 2400, 1.0);
      break;
    }
    case Place::Park: {
      Gradient(c, 0, 0, w, int(horizon), 0xFF8FA4C4u, 0xFFD8DEE8u, 16);
      // Snowy pines 70 to 109 px apart and 120 to 179 px tall, drawn before the ground so the
      // ground covers the lower parts of their trunks.
      for (double x = -40; x < w; x += 70 + rng.Int(40)) Tree(c, x, horizon + 10, 120 + rng.Int(60), 0x3C5A58, true);
      Gradient(c, 0, int(horizon), w, h - int(horizon), 0xFFD0D8E6u, 0xFFF0F4FAu, 10);
      Polygon(c, {{w * 0.3, double(h)}, {w * 0.46, horizon + 10}, {w * 0.54, horizon + 10}, {w * 0.62, double(h)}},
              Opaque(0xC4CCDA));
      BareTree(c, w * 0.16, h * 0.9, h * 0.62, 0x3A2E2A);
      BareTree(c, w * 0.86, h * 0.86, h * 0.55, 0x40322C);
      Bench(c, w * 0.58, h * 0.8, 150);
      Lamp(c, w * 0.72, h * 0.8, 230);
      // For example, 800 x 600 gives 160 flakes.
      Flakes(c, rng, w * h / 3000, 1.1);
      break;
    }
    case Place::Room: {
      Gradient(c, 0, 0, w, int(h * 0.72), 0xFFD8C0A0u, 0xFFB89878u, 14);
      // The floor starts at 72% of the height, with a board seam every 90 px.
      c.FillRect(0, int(h * 0.72), w, h, Opaque(0x7A5638));
      for (int x = 0; x < w; x += 90) c.FillRect(x, int(h * 0.72), 2, h, Opaque(0x6A4830));
      // The window: a snowy night outside, frame and curtains.
      const int wx = int(w * 0.5), wy = int(h * 0.12), ww = int(w * 0.36), wh = int(h * 0.42);
      Gradient(c, wx, wy, ww, wh, 0xFF101838u, 0xFF3A4C78u, 10);
      for (int i = 0; i < 40; ++i) Ellipse(c, wx + rng.Int(ww), wy + rng.Int(wh), 1.5, 1.5, Opaque(0xF0F4FF));
      // Snow on the sill, along the bottom 30 px of the glass.
      c.FillRect(wx, wy + wh - 30, ww, 30, Opaque(0xDCE4F0));
      c.FillRect(wx - 8, wy - 8, ww + 16, 8, Opaque(0xF0E8DC));
      c.FillRect(wx - 8, wy + wh, ww + 16, 12, Opaque(0xF0E8DC));
      c.FillRect(wx - 8, wy, 8, wh, Opaque(0xF0E8DC));
      c.FillRect(wx + ww, wy, 8, wh, Opaque(0xF0E8DC));
      // The bar down the middle of the window.
      c.FillRect(wx + ww / 2 - 3, wy, 6, wh, Opaque(0xF0E8DC));
      // The two curtains overlap the frame's outer edges and hang 40 px below it.
      Polygon(
          c, {{wx - 40.0, wy - 20.0}, {wx + 30.0, wy - 20.0}, {wx + 10.0, wy + wh + 40.0}, {wx - 50.0, wy + wh + 40.0}},
          Opaque(0xA84848));
      Polygon(c,
              {{wx + ww - 30.0, wy - 20.0},
               {wx + ww + 40.0, wy - 20.0},
               {wx + ww + 50.0, wy + wh + 40.0},
               {wx + ww - 10.0, wy + wh + 40.0}},
              Opaque(0xA84848));
      // A low table with two cups and the warm light of a lamp.
      Glow(c, w * 0.18, h * 0.3, 160, 0xFFD890, 90);
      c.FillRect(int(w * 0.15), int(h * 0.3), 6, int(h * 0.42), Opaque(0x3A2A20));
      // The lamp shade, a trapezoid whose wider edge is at the bottom.
      Polygon(c, {{w * 0.1, h * 0.3}, {w * 0.26, h * 0.3}, {w * 0.22, h * 0.2}, {w * 0.14, h * 0.2}}, Opaque(0xF0D8A0));
      RoundRect(c, int(w * 0.3), int(h * 0.78), int(w * 0.4), 30, 10, Opaque(0x5A3A24));
      for (double x : {w * 0.42, w * 0.56}) {
        RoundRect(c, int(x), int(h * 0.74), 22, 22, 4, Opaque(0xF4F0E8));
        // The drink: a flat ellipse near the cup's rim.
        Ellipse(c, x + 11, h * 0.745, 10, 3, Opaque(0x7A4A28));
      }
      break;
    }
    case Place::Station: {
      Gradient(c, 0, 0, w, int(horizon), 0xFF5A6C90u, 0xFFF0B890u, 18);
      // Buildings 50 px wide and 40 to 129 px tall, spaced 60 to 109 px apart and standing on the
      // horizon.
      for (double x = 0; x < w; x += 60 + rng.Int(50)) {
        const double bh = 40 + rng.Int(90);
        c.FillRect(int(x), int(horizon - bh), 50, int(bh), Opaque(0x4A5068));
      }
      // The track bed takes 12% of the height, with two rails.
      Gradient(c, 0, int(horizon), w, int(h * 0.12), 0xFF5A5A66u, 0xFF44444Eu, 4);
      for (int k = 0; k < 2; ++k) c.FillRect(0, int(horizon + 18 + k * 26), w, 4, Opaque(0x9A9AA8));
      const double edge = horizon + h * 0.12;
      c.FillRect(0, int(edge), w, h, Opaque(0xB8BCC8));
      // A yellow line along the platform edge.
      c.FillRect(0, int(edge), w, 10, Opaque(0xE8D060));
      Flakes(c, rng, w * h / 6000, 0.9);
      // The roof band: the top 10% of the height.
      c.FillRect(0, 0, w, int(h * 0.1), Opaque(0x30323C));
      for (double x = w * 0.1; x < w; x += w * 0.3) {
        // Pillars run from the roof down past the platform edge, and FillRect clips them to the
        // canvas.
        c.FillRect(int(x), int(h * 0.1), 14, int(edge - h * 0.1) + 200, Opaque(0x3A3C48));
        Glow(c, x + 7, h * 0.12, 60, 0xFFF0D0, 90);
      }
      RoundRect(c, int(w * 0.55), int(h * 0.16), 170, 44, 6, Opaque(0x20305A));
      StampText(c, int(w * 0.55) + 22, int(h * 0.16) + 10, "ゆきの坂", 24, 0xFFFFFFFFu);
      Bench(c, w * 0.2, h * 0.86, 170);
      break;
    }
    case Place::NightSky: {
      Gradient(c, 0, 0, w, h, 0xFF060A20u, 0xFF2A3A6Au, 24);
      // For example, 800 x 600 gives 300 stars. About one in ten is larger.
      for (int i = 0; i < w * h / 1600; ++i) {
        const double r = rng.Unit() < 0.1 ? 1.6 : 0.9;
        Ellipse(c, rng.Int(w), rng.Int(int(h * 0.7)), r, r, WithAlpha(0xFFFFF0, 120 + uint32_t(rng.Int(130))));
      }
      Glow(c, w * 0.72, h * 0.2, 90, 0xC8D8FF, 60);
      Ellipse(c, w * 0.72, h * 0.2, 34, 34, Opaque(0xF6F2DC));
      // Far hills, then a nearer snowy slope over them.
      Polygon(c,
              {{0, double(h)},
               {0, h * 0.72},
               {w * 0.3, h * 0.64},
               {w * 0.6, h * 0.74},
               {double(w), h * 0.66},
               {double(w), double(h)}},
              Opaque(0x1A2440));
      Polygon(c,
              {{0, double(h)},
               {0, h * 0.84},
               {w * 0.4, h * 0.78},
               {w * 0.8, h * 0.86},
               {double(w), h * 0.82},
               {double(w), double(h)}},
              Opaque(0xB8C4DE));
      // w/40 lit windows in the strip of the far hills just below 70% of the height.
      for (int i = 0; i < w / 40; ++i)
        c.FillRect(rng.Int(w), int(h * 0.7) + rng.Int(int(h * 0.06)), 3, 3, Opaque(0xFFD27A));
      break;
    }
  }
  return c;
}

// ---- people ----

Look LookOf(const std::string& code) {
  // The story's people first, then a palette from the code for everyone else.
  if (code == "kad") return {0x3A2A22, 0xF6D8C0, 0x3A5AA0, 0xE8E2D8, 0x402820, false};
  if (code == "nan") return {0x8A4A2A, 0xF8DCC6, 0xC04A58, 0xF4E8D8, 0x2A5A3A, true};
  if (code == "yur") return {0x1A1A24, 0xF4D6C4, 0x5A3A78, 0xE8DCEC, 0x7A2A4A, true};
  // A 32-bit FNV-1a hash of the code, so the same code always gets the same look.
  uint32_t hash = 2166136261u;
  for (char ch : code) hash = (hash ^ uint8_t(ch)) * 16777619u;
  static constexpr uint32_t kHair[6] = {0x2A2020, 0x5A3A28, 0x8A5A30, 0x1A2030, 0x4A4A52, 0x6A2A2A};
  static constexpr uint32_t kCoat[6] = {0x4A6A8A, 0x8A4A4A, 0x4A7A5A, 0x7A6A4A, 0x5A4A7A, 0x3A4A5A};
  // Hair comes from the low byte, the coat from the next byte, and long hair from the parity of
  // bits 16 and up.
  return {kHair[hash % 6], 0xF4D8C2, kCoat[(hash >> 8) % 6], 0xE8E4DC, 0x3A3A4A, (hash >> 16) % 2 == 0};
}

void DrawFigure(Canvas& c, const Look& look, int faceX, int faceY, int cellW, int cellH, int pose, int expression,
                int ox, int oy, bool headOnly) {
  const struct { int faceX, faceY, cellWidth, cellHeight; } face{faceX, faceY, cellW, cellH};
  // Head geometry from the face cell: the cell holds the eyes and the mouth, the mouth's middle at 3/4 of its height
  // (faces differ there, so a test can tell them apart).
  const double cx = ox + face.faceX + face.cellWidth / 2.0, fy = oy + face.faceY;
  const double rx = face.cellWidth * 0.46, ry = face.cellHeight * 0.66;
  const double cy = fy + face.cellHeight * 0.46;
  // Pose 0-3 darkens the coat by 0, 12, 24 or 36%, and the pattern repeats every four poses.
  const uint32_t coat = Opaque(MixColour(Opaque(look.coat), 0xFF000000u, 0.12 * (pose % 4)));
  if (!headOnly) {
    // Hair behind, body, scarf, arms.
    if (look.longHair)
      RoundRect(c, int(cx - rx * 1.1), int(cy - ry * 0.4), int(rx * 2.2), int(ry * 2.4), 30, Opaque(look.hair));
    // The shoulders are 30 px below the neck.
    const double neck = cy + ry * 0.95, shoulders = neck + 30;
    c.FillRect(int(cx - rx * 0.25), int(neck - 6), int(rx * 0.5), 40,
               Opaque(MixColour(Opaque(look.skin), 0xFF000000u, 0.12)));
    // The body widens down to oy + 600.
    Polygon(c,
            {{cx - rx * 1.5, shoulders + 20},
             {cx - rx * 0.9, shoulders},
             {cx + rx * 0.9, shoulders},
             {cx + rx * 1.5, shoulders + 20},
             {cx + rx * 1.9, oy + 600.0},
             {cx - rx * 1.9, oy + 600.0}},
            coat);
    // The coat's front seam, with four buttons 70 px apart.
    Line(c, cx, shoulders + 4, cx, oy + 600.0, 3, Opaque(MixColour(coat, 0xFF000000u, 0.3)));
    for (int b = 0; b < 4; ++b) Ellipse(c, cx + 10, shoulders + 60 + b * 70, 5, 5, Opaque(0xD8C8A0));
    // The scarf, with one end hanging down the chest.
    RoundRect(c, int(cx - rx * 1.0), int(neck + 4), int(rx * 2.0), 34, 14, Opaque(look.accent));
    c.FillRect(int(cx + rx * 0.3), int(neck + 20), 22, 90, Opaque(look.accent));
    const int arm = pose % 2;  // arms down, or one hand raised to the chest
    // The left arm always hangs down, and only the right arm follows the pose.
    Line(c, cx - rx * 1.4, shoulders + 30, cx - rx * 1.7, shoulders + 250, 34, coat);
    if (arm == 0) {
      Line(c, cx + rx * 1.4, shoulders + 30, cx + rx * 1.7, shoulders + 250, 34, coat);
      Ellipse(c, cx + rx * 1.72, shoulders + 268, 15, 17, Opaque(look.skin));
    } else {
      Line(c, cx + rx * 1.4, shoulders + 30, cx + rx * 0.6, shoulders + 150, 34, coat);
      Ellipse(c, cx + rx * 0.4, shoulders + 150, 16, 16, Opaque(look.skin));
    }
    Ellipse(c, cx - rx * 1.72, shoulders + 268, 15, 17, Opaque(look.skin));
  }
  // Head, ears, fringe.
  Ellipse(c, cx - rx * 0.98, cy + ry * 0.05, rx * 0.16, ry * 0.2, Opaque(look.skin));
  Ellipse(c, cx + rx * 0.98, cy + ry * 0.05, rx * 0.16, ry * 0.2, Opaque(look.skin));
  Ellipse(c, cx, cy, rx, ry, Opaque(look.skin));
  Ellipse(c, cx, cy - ry * 0.55, rx * 1.08, ry * 0.62, Opaque(look.hair));
  // The fringe is a jagged lower edge of the hair over the forehead.
  Polygon(c,
          {{cx - rx * 1.04, cy - ry * 0.1},
           {cx - rx * 0.55, cy - ry * 0.52},
           {cx - rx * 0.2, cy - ry * 0.36},
           {cx + rx * 0.25, cy - ry * 0.56},
           {cx + rx * 0.7, cy - ry * 0.42},
           {cx + rx * 1.04, cy - ry * 0.1},
           {cx + rx * 1.06, cy - ry * 0.9},
           {cx - rx * 1.06, cy - ry * 0.9}},
          Opaque(look.hair));
  if (look.longHair) {
    c.FillRect(int(cx - rx * 1.1), int(cy - ry * 0.4), int(rx * 0.22), int(ry * 1.2), Opaque(look.hair));
    c.FillRect(int(cx + rx * 0.88), int(cy - ry * 0.4), int(rx * 0.22), int(ry * 1.2), Opaque(look.hair));
  }
  // The face: expression 0 calm, 1 smile, 2 sad, 3 surprised, 4 angry, 5 eyes closed; 6-9 the first four blushing.
  const int e = expression % 10, kind = e < 6 ? e : e - 6;
  const bool blush = e >= 6;
  const double eyeY = fy + face.cellHeight * 0.42, eyeDx = face.cellWidth * 0.2;
  const double mouthX = ox + face.faceX + face.cellWidth / 2.0, mouthY = fy + face.cellHeight * 0.75;
  // Blushing cheeks use alpha 170. A smile without a blush gets fainter cheeks at 90.
  if (blush || kind == 1) {
    for (double s : {-1.0, 1.0})
      Ellipse(c, cx + s * eyeDx * 1.35, eyeY + 16, 9, 5, WithAlpha(0xF08080, blush ? 170 : 90));
  }
  for (double s : {-1.0, 1.0}) {
    const double ex = cx + s * eyeDx;
    if (kind == 5 || kind == 1) {  // closed, or smiling: arcs
      // The arc's middle is raised for a smile and lowered for closed eyes.
      const double lift = kind == 1 ? -3 : 2;
      Line(c, ex - 8, eyeY + 1, ex, eyeY + lift, 2.5, Opaque(0x2A1A1A));
      Line(c, ex, eyeY + lift, ex + 8, eyeY + 1, 2.5, Opaque(0x2A1A1A));
    } else {
      // Surprised eyes are 20% larger. Layers go white, iris, pupil, then highlight.
      const double open = kind == 3 ? 1.2 : 1.0, ew = face.cellWidth * 0.085 * open, eh = ew * 1.3;
      Ellipse(c, ex, eyeY, ew, eh, Opaque(0xFFFFFF));
      Ellipse(c, ex, eyeY + 1, ew * 0.75, eh * 0.8, Opaque(look.eyes));
      Ellipse(c, ex, eyeY + 1.5, ew * 0.38, eh * 0.42, Opaque(0x141018));
      Ellipse(c, ex - ew * 0.3, eyeY - eh * 0.35, ew * 0.25, ew * 0.25, Opaque(0xFFFFFF));
      Line(c, ex - ew - 1, eyeY - eh * 0.7, ex + ew + 1, eyeY - eh * 0.75, 2, Opaque(0x2A1A1A));  // upper lash
    }
    // Brows: level, lifted, sad (inner end up), surprised (both up), angry (inner end down).
    const double inner = kind == 2 ? -5 : kind == 4 ? 5 : kind == 3 ? -4 : 0, outer = kind == 3 ? -4 : 0;
    Line(c, ex - s * 9, eyeY - 19 + inner, ex + s * 9, eyeY - 19 + outer, 2.5,
         Opaque(MixColour(Opaque(look.hair), 0xFF000000u, 0.3)));
  }
  // The mouth, its middle pixel in a colour of its own per face.
  const uint32_t lip = Opaque(0xB04848 + uint32_t(e) * 0x000306);
  switch (kind) {
    case 1:
      Ellipse(c, mouthX, mouthY, 9, 5, lip);
      // Skin covers the upper part of the ellipse and leaves a lower curve.
      c.FillRect(int(mouthX - 10), int(mouthY - 6), 21, 5, Opaque(look.skin));
      break;
    case 2:
      Line(c, mouthX - 7, mouthY + 2, mouthX, mouthY - 1, 2.5, lip);
      Line(c, mouthX, mouthY - 1, mouthX + 7, mouthY + 2, 2.5, lip);
      Ellipse(c, mouthX, mouthY, 2, 2, lip);
      break;
    case 3:
      // A dark open mouth with a lip-coloured centre.
      Ellipse(c, mouthX, mouthY, 6, 8, Opaque(0x6A2A30));
      Ellipse(c, mouthX, mouthY, 3, 3, lip);
      break;
    case 4:
      Line(c, mouthX - 8, mouthY, mouthX + 8, mouthY, 3, lip);
      break;
    default:
      Line(c, mouthX - 6, mouthY, mouthX + 6, mouthY, 2.5, lip);
      break;
  }
}

// ---- a 256-colour palette for opaque art ----

void ReduceTo256(Canvas& c) {
  // Buckets of 5 bits a channel; the 256 fullest become the palette (each its bucket's mean colour) and every other
  // bucket takes the nearest of them.
  std::vector<uint32_t> count(32768, 0);
  std::vector<std::array<uint64_t, 3>> sum(32768, {0, 0, 0});
  // Keeps the top 5 bits of each channel. For example, 0xFF804020 gives 16<<10 | 8<<5 | 4 = 16644.
  auto bucket = [](uint32_t p) { return (p >> 9 & 0x7C00) | (p >> 6 & 0x3E0) | (p >> 3 & 0x1F); };
  for (uint32_t p : c.argb) {
    const uint32_t b = bucket(p);
    ++count[b];
    sum[b][0] += p >> 16 & 0xFF, sum[b][1] += p >> 8 & 0xFF, sum[b][2] += p & 0xFF;
  }
  std::vector<uint32_t> used;
  for (uint32_t b = 0; b < 32768; ++b) {
    if (count[b] != 0) used.push_back(b);
  }
  // Sorts the fullest buckets first. Ties keep their bucket order, so the palette is the same on
  // every run.
  std::stable_sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) { return count[a] > count[b]; });
  std::vector<uint32_t> colour(32768, 0);
  auto mean = [&](uint32_t b) {
    // n is never zero, because only buckets with pixels are in `used`.
    const uint64_t n = count[b];
    return uint32_t(sum[b][0] / n) << 16 | uint32_t(sum[b][1] / n) << 8 | uint32_t(sum[b][2] / n);
  };
  // At most 256 means are kept. The image then has at most 256 colours, which stays within
  // EncodeOpaque's 8-bit palette.
  const size_t kept = std::min<size_t>(256, used.size());
  for (size_t i = 0; i < kept; ++i) colour[used[i]] = mean(used[i]);
  for (size_t i = kept; i < used.size(); ++i) {
    const uint32_t m = mean(used[i]);
    int best = 0;
    long bestD = -1;
    for (size_t k = 0; k < kept; ++k) {
      const uint32_t q = colour[used[k]];
      const long dr = long(m >> 16 & 0xFF) - long(q >> 16 & 0xFF), dg = long(m >> 8 & 0xFF) - long(q >> 8 & 0xFF),
                 db = long(m & 0xFF) - long(q & 0xFF);
      // Squared distance weighted 3:4:2 for red, green and blue.
      const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      // A tie goes to the earlier, fuller palette entry.
      if (bestD < 0 || d < bestD) bestD = d, best = int(k);
    }
    colour[used[i]] = colour[used[size_t(best)]];
  }
  // Every pixel becomes its bucket's colour with alpha forced to 255.
  for (uint32_t& p : c.argb) p = 0xFF000000u | colour[bucket(p)];
}

}  // namespace demo
