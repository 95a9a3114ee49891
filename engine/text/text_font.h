// The one text font: draws Shift-JIS characters glyph by glyph with grey-level anti-aliasing into a Picture.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/glyph_source.h"

class Picture;

// The face argument of TextFont::Create.
enum class FontKind : int32_t {
  Mincho = 0,          // "ＭＳ 明朝"
  VerticalMincho = 1,  // "@ＭＳ 明朝", vertical writing
  Gothic = 2,          // "ＭＳ ゴシック"
};

// Glyphs come from plat::host().glyphs, whose font is shared state: the last Create decides size and face for every
// later drawing of every caller, so a caller that changes the size sets it back (as a rule to 26).
// Every drawing operation takes the top-left corner of the character cell, a pointer to the character's bytes (a
// lead byte is followed by its trail byte, or by the string's terminator, which is then the trail byte) and a colour
// 0x00RRGGBB, and returns the horizontal advance in pixels. Main thread only.
class TextFont {
 public:
  TextFont();
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  // Makes the font of this height and face; on failure shows the "[%d]" / "CreateFont" box and returns false.
  // A negative height is taken as its magnitude, 0 as kDefaultHeight, and heights above kMaxHeight as kMaxHeight.
  bool Create(int32_t height, FontKind kind);

  // Grey-8 glyph applied twice to blue, green, red and alpha: the message windows, backlog, choices, save screens.
  int32_t DrawGlyphDense(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour);
  // Grey-4 glyph applied twice, advancing by the font height whatever the cell: the vertical text.
  int32_t DrawGlyphFixed(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour);
  // Grey-4 glyph applied once to blue, green and red, the faintest values 0 and 1 skipped: ruby readings.
  int32_t DrawGlyphLight(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour);
  // Grey-8 glyph applied once to blue, green and red, alpha raised towards 255: the script check screen.
  int32_t DrawGlyph(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour);

  // Opens the face's font file on the worker pool, so that the first Create of it in a frame does not (a screen that
  // will draw with it is about to open); the font's end waits for an opening under way and drops those not begun.
  void OpenAhead(FontKind kind);

  // The height passed to the last Create: the advance of the ideographic space and of vertical glyphs.
  int32_t Height() const { return height; }

  static constexpr uint32_t kGlyphBufferSize = 65536;  // a glyph bitmap larger than this draws nothing
  static constexpr int32_t kDefaultHeight = 26;
  static constexpr int32_t kMaxHeight = 128;

 private:
  enum class Advance { Cell, Height };
  int32_t Draw(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour, plat::GlyphFormat format,
               int passes, bool blendAlpha, uint8_t minValue, Advance advance);

  // The openings posted by OpenAhead: how many run, and whether the font has ended.
  struct Ahead {
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    bool ended = false;
  };

  plat::GlyphSource* source;
  std::shared_ptr<Ahead> ahead = std::make_shared<Ahead>();
  bool fontMade = false;
  int32_t height = 0;
  int32_t ascent = 0;  // tmAscent of the current font: places the glyphs
  std::vector<uint8_t> glyphBuffer;
};

extern TextFont* theTextFont;  // the one text font, from window creation to destruction
