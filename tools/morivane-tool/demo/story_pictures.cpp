// bmp\ of the story: the 22 transition masks, the 323 event pictures of the gallery table (each shows its name, page,
// slot and variant over a colour field of its own), and the demo's backgrounds and overlay layers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "demo/demo.h"
#include "scenario/cg_name_table.h"

namespace demo {
namespace {

constexpr int kW = 800, kH = 600;

// A mask as values 0-255 per pixel; each pattern is stretched to reach both 0 and 255.
using MaskFn = double (*)(double x, double y);  // x, y in [0, 1)
double Hash(double x, double y) {
  uint32_t h = uint32_t(x * kW) * 73856093u ^ uint32_t(y * kH) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xFFFF) / 65535.0;
}
const MaskFn kMasks[22] = {
    [](double x, double) { return x; },                                // left to right
    [](double x, double) { return 1 - x; },                            // right to left
    [](double, double y) { return y; },                                // top to bottom
    [](double, double y) { return 1 - y; },                            // bottom to top
    [](double x, double y) { return x + y; },                          // diagonal
    [](double x, double y) { return 1 - x + y; },                      // the other diagonal
    [](double x, double y) { return -std::hypot(x - 0.5, y - 0.5); },  // from the centre out
    [](double x, double y) { return std::hypot(x - 0.5, y - 0.5); },   // from the rim in
    [](double, double y) { return std::fmod(y * 10, 1.0); },           // horizontal blinds
    [](double x, double) { return std::fmod(x * 10, 1.0); },           // vertical blinds
    [](double x, double y) {                                           // checker
      return (int(x * 8) + int(y * 6)) % 2 * 0.5 + std::fmod(x * 8, 1.0) * 0.5;
    },
    [](double x, double y) { return Hash(x, y); },                                        // noise
    [](double x, double y) { return -(std::abs(x - 0.5) + std::abs(y - 0.5)); },          // diamond
    [](double x, double y) { return std::atan2(y - 0.5, x - 0.5); },                      // clock
    [](double x, double y) { return std::fmod(std::hypot(x - 0.5, y - 0.5) * 8, 1.0); },  // rings
    [](double x, double y) { return std::fmod((x + y) * 6, 1.0); },                       // diagonal blinds
    [](double x, double) { return -std::abs(x - 0.5); },                                  // opening from the middle
    [](double, double y) { return -std::abs(y - 0.5); },  // opening from the middle line
    [](double x, double y) { return Hash(std::floor(x * 20) / 20, std::floor(y * 15) / 15); },       // blocks
    [](double x, double y) { return y + 0.1 * std::sin(x * 12 * M_PI); },                            // wave
    [](double x, double y) { return -std::min(std::abs(x - 0.5), std::abs(y - 0.5)); },              // cross
    [](double x, double y) { return std::fmod(std::atan2(y - 0.5, x - 0.5) / M_PI * 4 + 4, 1.0); },  // fan
};

std::vector<uint8_t> Mask(MaskFn fn) {
  std::vector<double> v(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) v[size_t(y) * kW + size_t(x)] = fn((x + 0.5) / kW, (y + 0.5) / kH);
  }
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const double low = *lo, span = std::max(1e-9, *hi - *lo);
  std::vector<uint8_t> indexes(v.size());
  for (size_t i = 0; i < v.size(); ++i) indexes[i] = uint8_t(std::lround((v[i] - low) / span * 255));
  std::array<uint32_t, 256> grey;
  for (uint32_t g = 0; g < 256; ++g) grey[g] = g << 16 | g << 8 | g;
  return EncodeBmp8(kW, kH, indexes, grey);
}

// A colour 0xRRGGBB of hue `turn` (0-1), saturation and value as given.
uint32_t Hsv(double turn, double s, double v) {
  const double h = std::fmod(turn, 1.0) * 6;
  const int i = int(h);
  const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  if (i == 1) r = q, g = v, b = p;
  if (i == 2) r = p, g = v, b = t;
  if (i == 3) r = p, g = q, b = v;
  if (i == 4) r = t, g = p, b = v;
  if (i == 5) r = v, g = p, b = q;
  return uint32_t(r * 255) << 16 | uint32_t(g * 255) << 8 | uint32_t(b * 255);
}

struct OddSize {
  const char* name;
  int w, h;
};
constexpr OddSize kOddSizes[] = {{"e001k1.bmp", 640, 480}, {"e001k2.bmp", 1024, 768}, {"e001k3.bmp", 1024, 600},
                                 {"f003a.bmp", 1600, 600}, {"f003b.bmp", 800, 1024},  {"f003e.bmp", 800, 800}};

// Entry (page, slot, variant) of the gallery: its field colour, a darker grid every 100 px with the coordinates
// written at each crossing (so a pan or a drag shows where it is), and the name in large type.
Canvas EventPicture(const char* file, int entry, int w, int h) {
  const int row = entry / kCgVariants, variant = entry % kCgVariants;
  const int page = row / kCgSlotsPerPage + 1, slot = row % kCgSlotsPerPage + 1;
  const uint32_t field = 0xFF000000u | Hsv(entry * 0.618034, 0.55, 0.7);
  const uint32_t grid = 0xFF000000u | Hsv(entry * 0.618034, 0.55, 0.45);
  Canvas c(w, h, field);
  for (int x = 0; x < w; x += 100) c.FillRect(x, 0, 2, h, grid);
  for (int y = 0; y < h; y += 100) c.FillRect(0, y, w, 2, grid);
  for (int y = 0; y < h; y += 200) {
    for (int x = 0; x < w; x += 200)
      DrawLabel(c, x + 6, y + 6, std::to_string(x) + "," + std::to_string(y), 12, 0xFFFFFF);
  }
  std::string name(file);
  name.resize(name.size() - 4);
  const std::string where =
      "page " + std::to_string(page) + "  slot " + std::to_string(slot) + "  variant " + std::to_string(variant + 1);
  DrawLabel(c, 60, 200, name, 96, 0xFFFFFF);
  DrawLabel(c, 64, 320, where, 32, 0xFFFFFF);
  DrawLabel(c, 64, 370, std::to_string(w) + " x " + std::to_string(h), 24, 0xFFFFFF);
  return c;
}

// A background of the demo: a vertical gradient with its name, and a few shapes so transitions show movement.
Canvas Background(const char* name, uint32_t top, uint32_t bottom) {
  Canvas c(kW, kH);
  for (int y = 0; y < kH; ++y) {
    auto mix = [&](int shift) {
      const int a = int(top >> shift & 0xFF), b = int(bottom >> shift & 0xFF);
      return uint32_t(std::min(254, a + (b - a) * y / (kH - 1)));
    };
    c.FillRect(0, y, kW, 1, 0xFF000000u | mix(16) << 16 | mix(8) << 8 | mix(0));
  }
  for (int i = 0; i < 6; ++i) c.FillRect(60 + i * 120, 420 - i * 30, 80, 180 + i * 30, 0xFF202020u + i * 0x101010u);
  DrawLabel(c, 24, 24, name, 48, 0xFFFFFF);
  return c;
}

}  // namespace

void AddStoryPictures(DemoGame& game) {
  for (int k = 0; k < 22; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "mask%02d.bmp", k < 20 ? k + 1 : k + 10);  // 01-20, then 30 and 31
    game.Add(Folder::Bmp, name, Mask(kMasks[k]));
  }

  const CgNameRows& table = CgNameTable();
  for (int row = 0; row < kCgRows; ++row) {
    for (int v = 0; v < kCgVariants && table[row][v] != nullptr; ++v) {
      const char* file = table[row][v];
      int w = kW, h = kH;
      for (const OddSize& odd : kOddSizes) {
        if (std::string(odd.name) == file) w = odd.w, h = odd.h;
      }
      game.Add(Folder::Bmp, file, EncodeOpaque(EventPicture(file, row * kCgVariants + v, w, h)));
    }
  }

  game.Add(Folder::Bmp, "bg01.bmp", EncodeOpaque(Background("bg01", 0x1E3250, 0xB4C8DC)));
  game.Add(Folder::Bmp, "bg02.bmp", EncodeOpaque(Background("bg02", 0x503214, 0xDCB478)));
  game.Add(Folder::Bmp, "bg03.bmp", EncodeOpaque(Background("bg03", 0x143C28, 0x8CD2A0)));

  // Fog: a 24-bit layer (the blend path), light bands; light: a 32-bit layer (the alpha path), a soft bright disc.
  Canvas fog(kW, kH);
  for (int y = 0; y < kH; ++y) {
    const uint32_t g = uint32_t(150 + 60 * std::sin(y / 40.0));
    fog.FillRect(0, y, kW, 1, 0xFF000000u | g << 16 | g << 8 | g);
  }
  DrawLabel(fog, 600, 24, "ov_fog", 32, 0x404040);
  game.Add(Folder::Bmp, "ov_fog.bmp", EncodeBmp24(fog));
  Canvas light(400, 300, kTransparent);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const double d = std::hypot((x - 199.5) / 200, (y - 149.5) / 150);
      if (d < 1) light.At(x, y) = uint32_t(255 * (1 - d) + 0.5 > 255 ? 255 : 255 * (1 - d) + 0.5) << 24 | 0xFFF0C0u;
    }
  }
  DrawLabel(light, 150, 135, "ov_light", 24, 0x806020);
  game.Add(Folder::Bmp, "ov_light.bmp", EncodeBmp32(light));
}

}  // namespace demo
