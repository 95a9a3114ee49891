// Glyph source double: glyphs and metrics defined per code by the test, a set ascent, and a record of SetFont calls.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/glyph_source.h"

namespace harness {

class FakeGlyphSource : public plat::GlyphSource {
 public:
  struct FakeGlyph {
    plat::GlyphMetrics metrics;
    std::vector<uint8_t> rows;  // (blackBoxX + 3) & ~3 bytes a row, blackBoxY rows
  };
  struct SetFontCall {
    int height;
    plat::Face face;
  };

  // Defines the glyph of a code in one format; `values` holds blackBoxX x blackBoxY grey values without padding.
  void Define(uint16_t code, plat::GlyphFormat format, const plat::GlyphMetrics& metrics,
              const std::vector<uint8_t>& values);
  // The same glyph in both formats from grey-8 values: grey-4 takes (v x 16 + 32) / 64.
  void DefineBoth(uint16_t code, const plat::GlyphMetrics& metrics, const std::vector<uint8_t>& gray8);

  bool SetFont(int height, plat::Face face) override;
  int Ascent() const override { return ascent; }
  // An undefined code gives an empty glyph advancing by `undefinedAdvance`; `glyphFails` makes every call fail.
  bool Glyph(uint16_t code, plat::GlyphFormat f, plat::GlyphMetrics& m, std::vector<uint8_t>& rows) override;

  int ascent = 0;
  bool setFontFails = false;
  bool glyphFails = false;
  int32_t undefinedAdvance = 0;
  std::vector<SetFontCall> setFontCalls;
  std::vector<uint16_t> glyphCalls;

 private:
  std::map<std::pair<uint16_t, plat::GlyphFormat>, FakeGlyph> glyphs;
};

}  // namespace harness
