// Glyphs drawn per second at size 26, with the glyph cache cold and warm, against what a page of typing needs.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/text/text_font.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/host.h"

namespace {

// A page of the message window is 4 lines of 23 glyphs; redrawn whole every frame at 60 Hz it needs this many.
constexpr double kPageGlyphsPerSecond = 4 * 23 * 60.0;

// Distinct characters a story draws: hiragana, katakana and the first-level kanji, as code page 932 byte pairs.
std::vector<std::array<char, 3>> Characters() {
  std::vector<std::array<char, 3>> out;
  auto add = [&](int lead, int firstTrail, int lastTrail) {
    for (int t = firstTrail; t <= lastTrail; ++t) {
      if (t == 0x7F) continue;
      out.push_back({static_cast<char>(lead), static_cast<char>(t), 0});
    }
  };
  add(0x82, 0x9F, 0xF1);
  add(0x83, 0x40, 0x96);
  for (int lead = 0x88; lead <= 0x97; ++lead) add(lead, lead == 0x88 ? 0x9F : 0x40, 0xFC);
  return out;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  const auto characters = Characters();
  Picture page;
  if (!page.CreateKeyed(800, 600)) return 1;
  page.FillRect(0, 0, 800, 600, 0x202020);

  auto draw = [&](TextFont& font) {
    int x = 0, y = 0;
    for (const auto& c : characters) {
      x += font.DrawGlyphDense(&page, x, y, c.data(), 0xFFFFFF);
      if (x > 800 - 26) x = 0, y = (y + 30) % (600 - 30);
    }
  };

  // Cold: a new source, so every glyph is rasterised on first use.
  double coldSeconds = 0;
  size_t coldGlyphs = 0;
  std::unique_ptr<plat::GlyphSource> source;
  for (int round = 0; round < 3; ++round) {
    source = plat::MakeFreeTypeGlyphSource();
    plat::host().glyphs = source.get();
    TextFont font;
    if (!font.Create(26, FontKind::Mincho)) return 1;
    const auto start = std::chrono::steady_clock::now();
    draw(font);
    coldSeconds += Seconds(start);
    coldGlyphs += characters.size();
  }

  // Warm: the same glyphs again from the last source's cache.
  TextFont font;
  if (!font.Create(26, FontKind::Mincho)) return 1;
  draw(font);
  double warmSeconds = 0;
  size_t warmGlyphs = 0;
  while (warmSeconds < 1.0) {
    const auto start = std::chrono::steady_clock::now();
    draw(font);
    warmSeconds += Seconds(start);
    warmGlyphs += characters.size();
  }

  const double cold = coldGlyphs / coldSeconds, warm = warmGlyphs / warmSeconds;
  std::printf("distinct characters: %zu; a page of typing at 60 Hz needs %.0f glyphs/s\n", characters.size(),
              kPageGlyphsPerSecond);
  std::printf("cold cache: %.0f glyphs/s = %.1f x a page per frame\n", cold, cold / kPageGlyphsPerSecond);
  std::printf("warm cache: %.0f glyphs/s = %.1f x a page per frame\n", warm, warm / kPageGlyphsPerSecond);
  std::printf("warm / cold: %.1f\n", warm / cold);
  plat::host().glyphs = nullptr;
  return 0;
}
