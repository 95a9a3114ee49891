// Picture helpers of the demo generator: BMP encoding, labels drawn with the FreeType glyph source, painting.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "demo/demo.h"
#include "platform/cp932.h"
#include "platform/freetype/freetype_glyph_source.h"

namespace demo {
namespace {

// Appends `value` low byte first, one byte per count. For example, Put(v, 54, 4) adds 36 00 00 00,
// the little-endian order that BMP header fields use.
void Put(std::vector<uint8_t>& v, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(value >> (8 * i)));
}

// BITMAPFILEHEADER and BITMAPINFOHEADER of a bottom-up, uncompressed picture without palette.
std::vector<uint8_t> Header(int w, int h, int bits, uint32_t pixelBytes) {
  // The 14-byte file header and the 40-byte info header add up to the 54 bytes assumed below.
  // EncodeBmp8 patches the size and offset fields afterwards because its palette comes between
  // them and the pixels.
  std::vector<uint8_t> f = {'B', 'M'};
  Put(f, 54 + pixelBytes, 4);
  Put(f, 0, 4);
  Put(f, 54, 4);
  Put(f, 40, 4);
  Put(f, uint32_t(w), 4);
  // A positive height marks the picture as bottom-up, so every encoder here writes canvas rows
  // from the last to the first.
  Put(f, uint32_t(h), 4);
  Put(f, 1, 2);
  Put(f, uint32_t(bits), 2);
  // Compression 0 means uncompressed. The two zero fields at the end mean all colours are used,
  // which for 8 bits per pixel implies a full 256-entry palette.
  Put(f, 0, 4);
  Put(f, pixelBytes, 4);
  // 2835 pixels per metre is about 72 dpi, in both directions.
  Put(f, 2835, 4);
  Put(f, 2835, 4);
  Put(f, 0, 4);
  Put(f, 0, 4);
  return f;
}

// One glyph source is created on the first call and shared by every later label. DrawLabel sets
// the font size on it each time, so no size carries over from one label to the next.
plat::GlyphSource& Glyphs() {
  static std::unique_ptr<plat::GlyphSource> source = plat::MakeFreeTypeGlyphSource();
  return *source;
}

}  // namespace

// Clips the rectangle to the canvas, and a zero or negative w or h draws nothing. The colour is
// stored as given, alpha included, without blending.
void Canvas::FillRect(int x, int y, int w, int h, uint32_t colour) {
  for (int j = std::max(0, y); j < std::min(height, y + h); ++j) {
    for (int i = std::max(0, x); i < std::min(width, x + w); ++i) At(i, j) = colour;
  }
}

std::vector<uint8_t> EncodeBmp24(const Canvas& c) {
  // Each row is padded to a multiple of 4 bytes. For example, width 5 gives 15 bytes of pixels and
  // a stride of 16.
  const uint32_t stride = (uint32_t(c.width) * 3 + 3) & ~3u;
  std::vector<uint8_t> f = Header(c.width, c.height, 24, stride * uint32_t(c.height));
  for (int y = c.height - 1; y >= 0; --y) {
    const size_t rowStart = f.size();
    for (int x = 0; x < c.width; ++x) {
      // The canvas is row-major with the top row first. Alpha is dropped here.
      uint32_t p = c.argb[size_t(y) * size_t(c.width) + size_t(x)] & 0xFFFFFFu;
      if (p == 0x00FF00u) p = 0x00FE00u;  // never the key colour: a keyed copy would punch a hole there
      // Each pixel is written as blue, green, red.
      f.insert(f.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    }
    // Fills the row's padding with zeros up to the stride.
    f.resize(rowStart + stride, 0);
  }
  return f;
}

// With 4 bytes per pixel, every row is already a multiple of 4 bytes, so no padding is needed.
std::vector<uint8_t> EncodeBmp32(const Canvas& c) {
  std::vector<uint8_t> f = Header(c.width, c.height, 32, uint32_t(c.width) * uint32_t(c.height) * 4);
  for (int y = c.height - 1; y >= 0; --y) {
    for (int x = 0; x < c.width; ++x) {
      uint32_t p = c.argb[size_t(y) * size_t(c.width) + size_t(x)];
      if ((p >> 24) == 0) p = kTransparent;  // keyed copies skip exactly this word
      // Written low byte first, each pixel lands as blue, green, red, alpha.
      Put(f, p, 4);
    }
  }
  return f;
}

// `indexes` must hold at least w*h entries, row-major with the top row first. Each entry selects
// one of the 256 `rgb` colours.
std::vector<uint8_t> EncodeBmp8(int w, int h, const std::vector<uint8_t>& indexes,
                                const std::array<uint32_t, 256>& rgb) {
  const uint32_t stride = (uint32_t(w) + 3) & ~3u;
  std::vector<uint8_t> f = Header(w, h, 8, stride * uint32_t(h));
  // The pixels start after the 54 header bytes and the 256 four-byte palette entries.
  const uint32_t offBits = 54 + 1024;
  // Rewrites the file size and the pixel offset that Header wrote without a palette. For example,
  // w=10 and h=2 give a stride of 12 and a file size of 1078 + 24 = 1102.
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
    // Copies canvas row y, which holds w indexes, and then pads it to the stride.
    f.insert(f.end(), indexes.begin() + long(y) * w, indexes.begin() + long(y + 1) * w);
    f.resize(rowStart + stride, 0);
  }
  return f;
}

// Gives colours palette indexes in the order they first appear, ignoring alpha. Colours that are
// never used leave their palette entries at zero.
std::vector<uint8_t> EncodeOpaque(const Canvas& c) {
  std::array<uint32_t, 256> palette{};
  std::vector<uint8_t> indexes(c.argb.size());
  std::unordered_map<uint32_t, uint8_t> known;
  // No 24-bit colour equals 0xFFFFFFFF, so the first pixel always goes through the lookup.
  uint32_t lastColour = 0xFFFFFFFFu;
  uint8_t lastIndex = 0;
  for (size_t i = 0; i < c.argb.size(); ++i) {
    const uint32_t colour = c.argb[i] & 0xFFFFFFu;
    // Runs of one colour reuse the last index and skip the hash lookup.
    if (colour != lastColour) {
      auto found = known.find(colour);
      if (found == known.end()) {
        // A 257th distinct colour does not fit in the palette, so the whole canvas is encoded as
        // 24-bit instead.
        if (known.size() == 256) return EncodeBmp24(c);
        // The new index is the map size before insertion, so indexes run from 0 to 255 in order of
        // first use.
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

namespace {
std::mutex textsLock;
std::vector<std::string>& Texts() {
  static std::vector<std::string> texts;
  return texts;
}
}  // namespace

// Returns the shared list of recorded labels in drawing order. The lock is held only while the
// reference is fetched.
const std::vector<std::string>& DrawnTexts() {
  std::lock_guard<std::mutex> hold(textsLock);
  return Texts();
}

// Returns the advance in pixels, which is the sum of each drawn glyph's cellIncX. The result does
// not depend on whether any pixel lands on the canvas.
int DrawLabel(Canvas& c, int x, int y, std::string_view utf8, int height, uint32_t rgb) {
  if (c.width > 1 || c.height > 1) {  // a 1 x 1 canvas only measures
    std::lock_guard<std::mutex> hold(textsLock);
    // A label equal to the previous one is recorded only once, so drawing the same text twice in a
    // row leaves a single entry.
    if (Texts().empty() || Texts().back() != utf8) Texts().emplace_back(utf8);
  }
  auto text = plat::Utf8ToCp932(utf8);
  if (!text) throw std::runtime_error("label without a CP932 form: " + std::string(utf8));
  plat::GlyphSource& glyphs = Glyphs();
  if (!glyphs.SetFont(height, plat::Face::Gothic)) throw std::runtime_error("the Gothic font cannot be opened");
  const int ascent = glyphs.Ascent();
  int pen = x;
  std::vector<uint8_t> rows;
  for (size_t i = 0; i < text->size(); ++i) {
    uint16_t code = uint8_t((*text)[i]);
    // In CP932 these lead bytes begin a two-byte character, which is combined with the following
    // byte into one code. For example, 0x88 followed by 0x9F becomes 0x889F. A lead byte at the
    // very end stays a one-byte code.
    if ((code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xFC)) {
      if (i + 1 < text->size()) code = uint16_t(code << 8 | uint8_t((*text)[++i]));
    }
    plat::GlyphMetrics m;
    // A glyph the source cannot supply is skipped and does not move the pen.
    if (!glyphs.Glyph(code, plat::GlyphFormat::Gray8, m, rows)) continue;
    // Glyph rows are taken as padded to 4 bytes. The row test below stops reading at the end of
    // the returned buffer.
    const uint32_t pitch = (m.blackBoxX + 3) & ~3u;
    for (uint32_t gy = 0; gy < m.blackBoxY && pitch * gy < rows.size(); ++gy) {
      for (uint32_t gx = 0; gx < m.blackBoxX; ++gx) {
        // The label's top edge is y. Adding the ascent reaches the baseline, and originY lifts the
        // glyph box above it.
        const int px = pen + m.originX + int(gx), py = y + ascent - m.originY + int(gy);
        // Grey levels are capped at 64 and act as weights out of 64.
        const uint32_t level = std::min<uint32_t>(rows[pitch * gy + gx], 64);
        if (level == 0 || px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
        uint32_t& d = c.At(px, py);
        // Blends each channel between the text colour and the pixel. For example, level 32 with
        // text 255 over 0 gives (255*32 + 0*32)/64 = 127.
        auto mix = [&](int shift) { return ((rgb >> shift & 0xFF) * level + (d >> shift & 0xFF) * (64 - level)) / 64; };
        const uint32_t alpha = (d >> 24) == 0 ? 0xFF000000u : (d & 0xFF000000u);  // text on a hole is opaque
        d = alpha | mix(16) << 16 | mix(8) << 8 | mix(0);
      }
    }
    pen += m.cellIncX;
  }
  return pen - x;
}

// Interpolates all four channels, alpha included, with t clamped to [0, 1]. For example, mixing
// opaque black with opaque white at t=0.5 gives 127.5 per channel, which lround makes 128.
uint32_t MixColour(uint32_t a, uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  uint32_t out = 0;
  for (int shift : {24, 16, 8, 0}) {
    const double x = double(a >> shift & 0xFF), y = double(b >> shift & 0xFF);
    out |= uint32_t(std::lround(x + (y - x) * t)) << shift;
  }
  return out;
}

void Paint(Canvas& c, int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= c.width || y >= c.height) return;
  const uint32_t sa = argb >> 24;
  if (sa == 0) return;
  uint32_t& d = c.At(x, y);
  const uint32_t da = d >> 24;
  // An opaque source, or a fully transparent pixel under it, is copied as is, with no blending.
  if (sa == 255 || da == 0) {
    d = argb;
    return;
  }
  // Source over destination, straight alpha.
  const uint32_t oa = sa + da * (255 - sa) / 255;
  uint32_t out = oa << 24;
  for (int shift : {16, 8, 0}) {
    const uint32_t s = argb >> shift & 0xFF, t = d >> shift & 0xFF;
    // Each colour channel is weighted by its own alpha and then divided by the resulting alpha, so
    // the stored colour stays straight, not premultiplied.
    out |= ((s * sa * 255 + t * da * (255 - sa)) / (oa * 255)) << shift;
  }
  d = out;
}

// Rows are painted with Paint, so a translucent top or bottom colour blends with what is already
// there.
void Gradient(Canvas& c, int x, int y, int w, int h, uint32_t top, uint32_t bottom, int steps) {
  for (int j = 0; j < h; ++j) {
    const double t = h <= 1 ? 0 : double(j) / (h - 1);
    // Quantises the row's position into bands. For example, with h=5 and steps=4, t runs 0, .25,
    // .5, .75, 1, which becomes 0, 1/3, 2/3, 1, 4/3; the min below caps the last at the bottom
    // colour. A steps value of 1 or less gives a flat top colour.
    const double banded = steps <= 1 ? 0 : std::floor(t * steps) / (steps - 1);
    const uint32_t colour = MixColour(top, bottom, std::min(1.0, banded));
    for (int i = 0; i < w; ++i) Paint(c, x + i, y + j, colour);
  }
}

namespace {
// Multiplies only the alpha by the coverage, clamped to [0, 1], and keeps the colour unchanged.
uint32_t Scaled(uint32_t argb, double coverage) {
  return uint32_t(std::lround((argb >> 24) * std::clamp(coverage, 0.0, 1.0))) << 24 | (argb & 0xFFFFFFu);
}
}  // namespace

void Ellipse(Canvas& c, double cx, double cy, double rx, double ry, uint32_t argb) {
  if (rx <= 0 || ry <= 0) return;
  // The box is widened by a pixel on each side so that the soft rim fits inside it.
  const int y0 = int(std::floor(cy - ry - 1)), y1 = int(std::ceil(cy + ry + 1));
  const int x0 = int(std::floor(cx - rx - 1)), x1 = int(std::ceil(cx + rx + 1));
  for (int y = std::max(0, y0); y <= std::min(c.height - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(c.width - 1, x1); ++x) {
      // Samples at the pixel centre, measured in radii, so d = 1 lies on the ellipse.
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double edge = (1 - d) * std::min(rx, ry);  // pixels inside the rim
      if (edge <= -0.5) continue;
      // Coverage ramps across one pixel: edge -0.5 is skipped, edge 0 gets half alpha, and edge
      // 0.5 or more gets full alpha.
      Paint(c, x, y, edge >= 0.5 ? argb : Scaled(argb, edge + 0.5));
    }
  }
}

void RoundRect(Canvas& c, int x, int y, int w, int h, int radius, uint32_t argb) {
  // The radius is kept between 0 and half the shorter side.
  radius = std::max(0, std::min({radius, w / 2, h / 2}));
  for (int j = std::max(0, y); j < std::min(c.height, y + h); ++j) {
    for (int i = std::max(0, x); i < std::min(c.width, x + w); ++i) {
      // qx and qy measure how far the pixel centre lies outside the inner rectangle shrunk by the
      // radius. Both are zero along the straight parts, where edge equals the radius.
      const double qx = std::max({0.0, x + radius - (i + 0.5), (i + 0.5) - (x + w - radius)});
      const double qy = std::max({0.0, y + radius - (j + 0.5), (j + 0.5) - (y + h - radius)});
      const double edge = radius - std::hypot(qx, qy);
      if (edge <= -0.5) continue;
      Paint(c, i, j, edge >= 0.5 ? argb : Scaled(argb, edge + 0.5));
    }
  }
}

void Polygon(Canvas& c, const std::vector<std::pair<double, double>>& points, uint32_t argb) {
  if (points.size() < 3) return;
  double top = points[0].second, bottom = top;
  for (const auto& p : points) top = std::min(top, p.second), bottom = std::max(bottom, p.second);
  std::vector<double> xs;
  // Scans each row whose centre line can meet the shape, clipped to the canvas.
  for (int y = std::max(0, int(top)); y <= std::min(c.height - 1, int(bottom)); ++y) {
    const double sy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      // Counts an edge only when it crosses the sample line, with its lower end included and its
      // upper end excluded. A shared vertex is therefore counted once, and horizontal edges never
      // reach the division.
      if ((a.second <= sy) != (b.second <= sy))
        xs.push_back(a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first));
    }
    std::sort(xs.begin(), xs.end());
    // Fills between pairs of sorted crossings, which is the even-odd rule. Span ends are rounded
    // and the right end is excluded. No edge is anti-aliased.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      for (int x = std::max(0, int(std::lround(xs[k]))); x < std::min(c.width, int(std::lround(xs[k + 1]))); ++x)
        Paint(c, x, y, argb);
    }
  }
}

void Line(Canvas& c, double x0, double y0, double x1, double y1, double width, uint32_t argb) {
  const double len = std::hypot(x1 - x0, y1 - y0), half = width / 2;
  const int l = int(std::floor(std::min(x0, x1) - half - 1)), r = int(std::ceil(std::max(x0, x1) + half + 1));
  const int t = int(std::floor(std::min(y0, y1) - half - 1)), b = int(std::ceil(std::max(y0, y1) + half + 1));
  for (int y = std::max(0, t); y <= std::min(c.height - 1, b); ++y) {
    for (int x = std::max(0, l); x <= std::min(c.width - 1, r); ++x) {
      const double px = x + 0.5 - x0, py = y + 0.5 - y0;
      // Projects the pixel centre onto the segment. Clamping u rounds the ends, and a zero-length
      // segment paints a dot of the given width.
      double u = len == 0 ? 0 : (px * (x1 - x0) + py * (y1 - y0)) / (len * len);
      u = std::clamp(u, 0.0, 1.0);
      const double d = std::hypot(px - u * (x1 - x0), py - u * (y1 - y0));
      const double edge = half - d;
      if (edge <= -0.5) continue;
      Paint(c, x, y, edge >= 0.5 ? argb : Scaled(argb, edge + 0.5));
    }
  }
}

int StampText(Canvas& c, int x, int y, std::string_view utf8, int height, uint32_t argb) {
  // The glyphs drawn white on black in a scratch just around the text, then laid on by their grey levels.
  const int pad = height / 2 + 2;
  Canvas mask(TextWidth(utf8, height) + 2 * pad, 2 * height + 2 * pad, 0xFF000000u);  // recorded by DrawLabel
  const int advance = DrawLabel(mask, pad, pad, utf8, height, 0xFFFFFF);
  for (int j = 0; j < mask.height; ++j) {
    for (int i = 0; i < mask.width; ++i) {
      const uint32_t v = mask.At(i, j) & 0xFF;
      // Subtracting the pad puts the text where DrawLabel would have placed it at (x, y).
      if (v != 0) Paint(c, x - pad + i, y - pad + j, Scaled(argb, v / 255.0));
    }
  }
  return advance;
}

int TextWidth(std::string_view utf8, int height) {
  // With a 1 x 1 canvas, DrawLabel records nothing and clips every pixel, so only the advance
  // comes back.
  Canvas scratch(1, 1);
  return DrawLabel(scratch, 0, 0, utf8, height, 0xFFFFFF);
}

// Each digit is 7 rows of 5 columns, and bit 4 of a row is column 0. Anything outside 0-9, columns
// 0-4 or rows 0-6 has no ink.
bool DigitInk(int d, int col, int row) {
  static constexpr uint8_t kRows[10][7] = {
      {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
      {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
      {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
      {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
      {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
  };
  if (d < 0 || d > 9 || col < 0 || col > 4 || row < 0 || row > 6) return false;
  return (kRows[d][row] >> (4 - col) & 1) != 0;
}

// Each ink cell becomes an sx by sy block.
void DrawDigit(Canvas& c, int x, int y, int d, uint32_t argb, int sx, int sy, bool turned) {
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 5; ++col) {
      if (!DigitInk(d, col, row)) continue;
      // When turned, rows become x and columns become y, so the digit is 7 cells wide and 5 tall.
      if (turned) {
        c.FillRect(x + row * sx, y + (4 - col) * sy, sx, sy, argb);  // the digit's top faces left
      } else {
        c.FillRect(x + col * sx, y + row * sy, sx, sy, argb);
      }
    }
  }
}

}  // namespace demo
