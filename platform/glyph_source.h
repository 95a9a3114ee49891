// Grey-level glyph bitmaps in the form the text font draws (rows padded to 4 bytes, GDI-style metrics).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

enum class Face { Mincho, VerticalMincho, Gothic, PGothic };
enum class GlyphFormat { Gray4, Gray8 };

struct GlyphMetrics {
  uint32_t blackBoxX = 0, blackBoxY = 0;
  int32_t originX = 0, originY = 0;
  int32_t cellIncX = 0;
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  virtual bool SetFont(int height, Face face) = 0;  // false: the font cannot be made
  virtual int Ascent() const = 0;
  virtual bool Glyph(uint16_t code, GlyphFormat f, GlyphMetrics& m, std::vector<uint8_t>& rows) = 0;
  // Opens the face's font file now, on any thread, beside the calls above on another: the first SetFont to the face
  // then finds it open. Nothing by default.
  virtual void OpenAhead(Face face) { (void)face; }
};

}  // namespace plat
