// bmp\ of the story: the 22 transition masks, the 323 event pictures of the gallery table (scenes of the story's places
// and people), and the demo's backgrounds and overlay layers.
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

struct OddSize {
  const char* name;
  int w, h;
};
// The viewer never steps on from a picture larger than the screen, so a slot's large picture is its last variant.
constexpr OddSize kOddSizes[] = {{"e001k1.bmp", 640, 480},
                                 {"e001k3.bmp", 1024, 768},
                                 {"f003a.bmp", 1600, 600},
                                 {"f003b.bmp", 800, 1024},
                                 {"f003e.bmp", 800, 800}};

// An event picture: a place with the two friends (or one of them, or the sky alone) in a moment of the story. The
// variants of one slot are moments of one scene: the place stays, the friends are in every one of them and change
// their faces, their arms and where they stand, so that each click in the gallery's viewer shows something new.
Canvas EventPicture(int entry, int w, int h) {
  const int row = entry / kCgVariants, variant = entry % kCgVariants;
  int variants = 0;
  while (variants < kCgVariants && CgNameTable()[row][variants] != nullptr) ++variants;
  uint32_t hash = uint32_t(row) * 2654435761u;
  hash ^= hash >> 15;
  static constexpr Place kPlaces[5] = {Place::SnowyStreet, Place::Park, Place::Room, Place::Station, Place::NightSky};
  const Place place = kPlaces[hash % 5];
  Canvas c = Scenery(place, w, h, uint32_t(row) + 7);
  int people = int(hash >> 8) % 4;  // 0 none, 1 Kad, 2 Nan, 3 both
  if (variants > 1 && (people == 0 || place == Place::NightSky)) people = 3;
  if (place != Place::NightSky || people == 3) {
    const int expression = int((hash >> 12) + uint32_t(variant) * 3) % 10;
    const int base = h - 600 + (place == Place::Room ? 40 : 90);  // seen from the waist up
    // Spread over 300 px whatever the count, every variant at a place of its own.
    const int step = variants > 1 ? std::min(60, 300 / (variants - 1)) : 0;
    const int shift = step * variant - step * (variants - 1) / 2;
    if (people != 2)
      DrawFigure(c, LookOf("kad"), 190, 160, 118, 98, int((hash >> 4) + uint32_t(variant)) % 4, expression,
                 w / 2 - (people == 3 ? 300 : 170) + shift, base, false);
    if (people == 2 || people == 3)
      DrawFigure(c, LookOf("nan"), 210, 180, 100, 80, int((hash >> 6) + uint32_t(variant)) % 4, (expression + 1) % 10,
                 w / 2 - (people == 3 ? 40 : 170) + shift, base + 20, false);
  }
  ReduceTo256(c);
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
      game.Add(Folder::Bmp, file, EncodeOpaque(EventPicture(row * kCgVariants + v, w, h)));
    }
  }

  // The story's own backgrounds: the street at dusk, the park, the room.
  const struct {
    const char* name;
    Place place;
  } backgrounds[] = {{"bg01.bmp", Place::SnowyStreet}, {"bg02.bmp", Place::Park}, {"bg03.bmp", Place::Room}};
  for (const auto& b : backgrounds) {
    Canvas c = Scenery(b.place, kW, kH, 1);
    ReduceTo256(c);
    game.Add(Folder::Bmp, b.name, EncodeOpaque(c));
  }

  // Fog: a 24-bit layer (the blend path), light bands; light: a 32-bit layer (the alpha path), a soft bright disc.
  Canvas fog(kW, kH);
  for (int y = 0; y < kH; ++y) {
    const uint32_t g = uint32_t(150 + 60 * std::sin(y / 40.0));
    fog.FillRect(0, y, kW, 1, 0xFF000000u | g << 16 | g << 8 | g);
  }
  game.Add(Folder::Bmp, "ov_fog.bmp", EncodeBmp24(fog));
  Canvas light(400, 300, kTransparent);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const double d = std::hypot((x - 199.5) / 200, (y - 149.5) / 150);
      if (d < 1) light.At(x, y) = uint32_t(255 * (1 - d) + 0.5 > 255 ? 255 : 255 * (1 - d) + 0.5) << 24 | 0xFFF0C0u;
    }
  }
  game.Add(Folder::Bmp, "ov_light.bmp", EncodeBmp32(light));
}

}  // namespace demo
