// Picture helpers of the demo generator: BMP encoding, labels drawn with the FreeType glyph source, cell sheets.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "demo/demo.h"
#include "platform/cp932.h"
#include "platform/freetype/freetype_glyph_source.h"

namespace demo {
namespace {

void Put(std::vector<uint8_t>& v, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(value >> (8 * i)));
}

// BITMAPFILEHEADER and BITMAPINFOHEADER of a bottom-up, uncompressed picture without palette.
std::vector<uint8_t> Header(int w, int h, int bits, uint32_t pixelBytes) {
  std::vector<uint8_t> f = {'B', 'M'};
  Put(f, 54 + pixelBytes, 4);
  Put(f, 0, 4);
  Put(f, 54, 4);
  Put(f, 40, 4);
  Put(f, uint32_t(w), 4);
  Put(f, uint32_t(h), 4);
  Put(f, 1, 2);
  Put(f, uint32_t(bits), 2);
  Put(f, 0, 4);
  Put(f, pixelBytes, 4);
  Put(f, 2835, 4);
  Put(f, 2835, 4);
  Put(f, 0, 4);
  Put(f, 0, 4);
  return f;
}

plat::GlyphSource& Glyphs() {
  static std::unique_ptr<plat::GlyphSource> source = plat::MakeFreeTypeGlyphSource();
  return *source;
}

uint32_t Darker(uint32_t argb) {
  const uint32_t r = (argb >> 16 & 0xFF) / 2, g = (argb >> 8 & 0xFF) / 2, b = (argb & 0xFF) / 2;
  return (argb & 0xFF000000u) | r << 16 | g << 8 | b;
}

}  // namespace

void Canvas::FillRect(int x, int y, int w, int h, uint32_t colour) {
  for (int j = std::max(0, y); j < std::min(height, y + h); ++j) {
    for (int i = std::max(0, x); i < std::min(width, x + w); ++i) At(i, j) = colour;
  }
}

std::vector<uint8_t> EncodeBmp24(const Canvas& c) {
  const uint32_t stride = (uint32_t(c.width) * 3 + 3) & ~3u;
  std::vector<uint8_t> f = Header(c.width, c.height, 24, stride * uint32_t(c.height));
  for (int y = c.height - 1; y >= 0; --y) {
    const size_t rowStart = f.size();
    for (int x = 0; x < c.width; ++x) {
      uint32_t p = c.argb[size_t(y) * size_t(c.width) + size_t(x)] & 0xFFFFFFu;
      if (p == 0x00FF00u) p = 0x00FE00u;  // never the key colour: a keyed copy would punch a hole there
      f.insert(f.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    }
    f.resize(rowStart + stride, 0);
  }
  return f;
}

std::vector<uint8_t> EncodeBmp32(const Canvas& c) {
  std::vector<uint8_t> f = Header(c.width, c.height, 32, uint32_t(c.width) * uint32_t(c.height) * 4);
  for (int y = c.height - 1; y >= 0; --y) {
    for (int x = 0; x < c.width; ++x) {
      uint32_t p = c.argb[size_t(y) * size_t(c.width) + size_t(x)];
      if ((p >> 24) == 0) p = kTransparent;  // keyed copies skip exactly this word
      Put(f, p, 4);
    }
  }
  return f;
}

std::vector<uint8_t> EncodeBmp8(int w, int h, const std::vector<uint8_t>& indexes,
                                const std::array<uint32_t, 256>& rgb) {
  const uint32_t stride = (uint32_t(w) + 3) & ~3u;
  std::vector<uint8_t> f = Header(w, h, 8, stride * uint32_t(h));
  const uint32_t offBits = 54 + 1024;
  for (int i = 0; i < 4; ++i) {
    f[2 + i] = uint8_t((offBits + stride * uint32_t(h)) >> (8 * i));
    f[10 + i] = uint8_t(offBits >> (8 * i));
  }
  for (uint32_t p : rgb) {
    if ((p & 0xFFFFFFu) == 0x00FF00u) p = 0x00FE00u;  // no palette entry may be the key colour
    f.insert(f.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 0});
  }
  for (int y = h - 1; y >= 0; --y) {
    const size_t rowStart = f.size();
    f.insert(f.end(), indexes.begin() + long(y) * w, indexes.begin() + long(y + 1) * w);
    f.resize(rowStart + stride, 0);
  }
  return f;
}

std::vector<uint8_t> EncodeOpaque(const Canvas& c) {
  std::array<uint32_t, 256> palette{};
  std::vector<uint8_t> indexes(c.argb.size());
  std::unordered_map<uint32_t, uint8_t> known;
  uint32_t lastColour = 0xFFFFFFFFu;
  uint8_t lastIndex = 0;
  for (size_t i = 0; i < c.argb.size(); ++i) {
    const uint32_t colour = c.argb[i] & 0xFFFFFFu;
    if (colour != lastColour) {
      auto found = known.find(colour);
      if (found == known.end()) {
        if (known.size() == 256) return EncodeBmp24(c);
        found = known.emplace(colour, uint8_t(known.size())).first;
        palette[found->second] = colour;
      }
      lastColour = colour;
      lastIndex = found->second;
    }
    indexes[i] = lastIndex;
  }
  return EncodeBmp8(c.width, c.height, indexes, palette);
}

int DrawLabel(Canvas& c, int x, int y, std::string_view utf8, int height, uint32_t rgb) {
  auto text = plat::Utf8ToCp932(utf8);
  if (!text) throw std::runtime_error("label without a CP932 form: " + std::string(utf8));
  plat::GlyphSource& glyphs = Glyphs();
  if (!glyphs.SetFont(height, plat::Face::Gothic)) throw std::runtime_error("the Gothic font cannot be opened");
  const int ascent = glyphs.Ascent();
  int pen = x;
  std::vector<uint8_t> rows;
  for (size_t i = 0; i < text->size(); ++i) {
    uint16_t code = uint8_t((*text)[i]);
    if ((code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC)) {
      if (i + 1 < text->size()) code = uint16_t(code << 8 | uint8_t((*text)[++i]));
    }
    plat::GlyphMetrics m;
    if (!glyphs.Glyph(code, plat::GlyphFormat::Gray8, m, rows)) continue;
    const uint32_t pitch = (m.blackBoxX + 3) & ~3u;
    for (uint32_t gy = 0; gy < m.blackBoxY && pitch * gy < rows.size(); ++gy) {
      for (uint32_t gx = 0; gx < m.blackBoxX; ++gx) {
        const int px = pen + m.originX + int(gx), py = y + ascent - m.originY + int(gy);
        const uint32_t level = std::min<uint32_t>(rows[pitch * gy + gx], 64);
        if (level == 0 || px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
        uint32_t& d = c.At(px, py);
        auto mix = [&](int shift) { return ((rgb >> shift & 0xFF) * level + (d >> shift & 0xFF) * (64 - level)) / 64; };
        const uint32_t alpha = (d >> 24) == 0 ? 0xFF000000u : (d & 0xFF000000u);  // text on a hole is opaque
        d = alpha | mix(16) << 16 | mix(8) << 8 | mix(0);
      }
    }
    pen += m.cellIncX;
  }
  return pen - x;
}

Canvas LabelledCells(int w, int h, int cellW, int cellH, const std::vector<uint32_t>& colours,
                     std::string_view prefix) {
  Canvas c(w, h, kTransparent);
  int n = 0;
  for (int y = 0; y + cellH <= h; y += cellH) {
    for (int x = 0; x + cellW <= w; x += cellW, ++n) {
      const uint32_t colour = colours[size_t(n) % colours.size()];
      c.FillRect(x, y, cellW, cellH, Darker(colour));
      c.FillRect(x + 1, y + 1, cellW - 2, cellH - 2, colour);
      DrawLabel(c, x + 3, y + 2, std::string(prefix) + std::to_string(n), std::clamp(cellH / 3, 8, 16), 0xFFFFFF);
    }
  }
  return c;
}

}  // namespace demo
