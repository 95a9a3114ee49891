// Glyph source double for tests of text drawing.
#include "harness/fake_glyph_source.h"

namespace harness {

void FakeGlyphSource::Define(uint16_t code, plat::GlyphFormat format, const plat::GlyphMetrics& metrics,
                             const std::vector<uint8_t>& values) {
  // Each row is padded to a multiple of 4 bytes, and the padding stays zero. For example,
  // blackBoxX 5 gives a pitch of 8. Grey values missing from the end of `values` are also written
  // as 0.
  const uint32_t pitch = (metrics.blackBoxX + 3) & ~3u;
  FakeGlyph g{metrics, std::vector<uint8_t>(static_cast<size_t>(pitch) * metrics.blackBoxY, 0)};
  for (uint32_t y = 0; y < metrics.blackBoxY; ++y) {
    for (uint32_t x = 0; x < metrics.blackBoxX; ++x) {
      const size_t i = static_cast<size_t>(y) * metrics.blackBoxX + x;
      g.rows[static_cast<size_t>(y) * pitch + x] = i < values.size() ? values[i] : 0;
    }
  }
  // Defining the same code and format again replaces the earlier glyph.
  glyphs[{code, format}] = std::move(g);
}

void FakeGlyphSource::DefineBoth(uint16_t code, const plat::GlyphMetrics& metrics, const std::vector<uint8_t>& gray8) {
  Define(code, plat::GlyphFormat::Gray8, metrics, gray8);
  std::vector<uint8_t> gray4(gray8.size());
  // Maps 0..255 onto 0..64. For example, 255 gives (4080 + 32) / 64 = 64 and 128 gives 32. Values
  // are converted unpadded, and Define adds the padding.
  for (size_t i = 0; i < gray8.size(); ++i) gray4[i] = static_cast<uint8_t>((gray8[i] * 16 + 32) / 64);
  Define(code, plat::GlyphFormat::Gray4, metrics, gray4);
}

bool FakeGlyphSource::SetFont(int height, plat::Face face) {
  setFontCalls.push_back({height, face});
  return !setFontFails;
}

// The code is recorded before the failure check, so calls that fail are also counted. An undefined
// code still succeeds, with zeroed metrics apart from cellIncX and no rows.
bool FakeGlyphSource::Glyph(uint16_t code, plat::GlyphFormat f, plat::GlyphMetrics& m, std::vector<uint8_t>& rows) {
  glyphCalls.push_back(code);
  if (glyphFails) return false;
  auto it = glyphs.find({code, f});
  if (it == glyphs.end()) {
    m = plat::GlyphMetrics{};
    m.cellIncX = undefinedAdvance;
    rows.clear();
    return true;
  }
  m = it->second.metrics;
  rows = it->second.rows;
  return true;
}

}  // namespace harness
