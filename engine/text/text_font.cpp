// The text font: glyphs from the platform's glyph source blended into pictures in one of four grey formats.
#include "engine/text/text_font.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/graphics/picture.h"
#include "engine/resource/worker_pool.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "platform/shift_jis.h"

namespace {

constexpr char kCaptionCreateFont[] = "CreateFont";

plat::Face FaceOf(FontKind kind) {
  switch (kind) {
    case FontKind::VerticalMincho:
      return plat::Face::VerticalMincho;
    case FontKind::Gothic:
      return plat::Face::Gothic;
    case FontKind::Mincho:
      break;
  }
  return plat::Face::Mincho;
}

// The code page 932 lead-byte test of the C runtime's multibyte functions.

// _mbsnextc: a lead byte takes the next byte as its trail, even the terminator.
uint16_t NextCharacterCode(const char* text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  if (!plat::IsShiftJisLead(lead)) return lead;
  return static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(text[1]));
}

// p := (p x g + c x (255 - g)) >> 8 on one byte of a pixel word.
inline uint32_t BlendByte(uint32_t pixel, int shift, uint32_t c, uint32_t g) {
  const uint32_t p = (pixel >> shift) & 0xFF;
  const uint32_t out = (p * g + c * (255 - g)) >> 8;
  return (pixel & ~(0xFFu << shift)) | (out << shift);
}

}  // namespace

TextFont* theTextFont = nullptr;

TextFont::TextFont() : source(plat::host().glyphs), glyphBuffer() { glyphBuffer.reserve(kGlyphBufferSize); }

TextFont::~TextFont() {
  std::unique_lock lock(ahead->mutex);
  ahead->ended = true;
  ahead->finished.wait(lock, [&] { return ahead->running == 0; });
}

void TextFont::OpenAhead(FontKind kind) {
  if (source == nullptr) return;
  res::WorkerPool::Shared().Post([state = ahead, source = source, face = FaceOf(kind)] {
    {
      std::lock_guard lock(state->mutex);
      if (state->ended) return;
      ++state->running;
    }
    res::RunCatchingAll([&] { source->OpenAhead(face); });
    std::lock_guard lock(state->mutex);
    --state->running;
    state->finished.notify_all();
  });
}

bool TextFont::Create(int32_t newHeight, FontKind kind) {
  // Sizes from the "#s" markup reach here unchecked: a negative one stands for its magnitude and 0 for the default
  // size, as the system's font creation took them, and a huge one is held to what a text window can show.
  if (newHeight == 0) newHeight = kDefaultHeight;
  if (newHeight < 0) newHeight = newHeight == INT32_MIN ? kMaxHeight : -newHeight;
  height = std::min(newHeight, kMaxHeight);
  fontMade = source != nullptr && source->SetFont(height, FaceOf(kind));
  ascent = source ? source->Ascent() : 0;
  if (!fontMade) {
    // The platform has no error number to give; 0 stands in the box for "unknown".
    char text[16];
    std::snprintf(text, sizeof text, "[%d]", 0);
    if (plat::Dialogs* dialogs = plat::host().dialogs) {
      dialogs->Show(text, kCaptionCreateFont, plat::BoxKind::Ok, true);
    }
  }
  return fontMade;
}

int32_t TextFont::DrawGlyphDense(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour) {
  return Draw(picture, x, y, text, colour, plat::GlyphFormat::Gray8, 2, true, 1, Advance::Cell);
}

int32_t TextFont::DrawGlyphFixed(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour) {
  return Draw(picture, x, y, text, colour, plat::GlyphFormat::Gray4, 2, true, 1, Advance::Height);
}

int32_t TextFont::DrawGlyphLight(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour) {
  return Draw(picture, x, y, text, colour, plat::GlyphFormat::Gray4, 1, false, 2, Advance::Cell);
}

int32_t TextFont::DrawGlyph(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour) {
  return Draw(picture, x, y, text, colour, plat::GlyphFormat::Gray8, 1, true, 1, Advance::Cell);
}

int32_t TextFont::Draw(Picture* picture, int32_t x, int32_t y, const char* text, uint32_t colour,
                       plat::GlyphFormat format, int passes, bool blendAlpha, uint8_t minValue, Advance advance) {
  if (static_cast<uint8_t>(text[0]) == 0x81 && static_cast<uint8_t>(text[1]) == 0x40) return height;
  const uint16_t code = NextCharacterCode(text);

  plat::GlyphMetrics m{};
  glyphBuffer.clear();
  if (!source || !source->Glyph(code, format, m, glyphBuffer)) {
    // Nothing to draw; the pen still moves as a blank of the character's width would.
    if (advance == Advance::Height) return height;
    return code > 0xFF ? height : height / 2;
  }
  const int32_t result = advance == Advance::Height ? height : m.cellIncX;

  const uint64_t pitch = (static_cast<uint64_t>(m.blackBoxX) + 3) & ~uint64_t{3};
  const uint64_t size = pitch * m.blackBoxY;
  // A glyph larger than the glyph buffer draws nothing; so does a bitmap shorter than its metrics say.
  if (size == 0 || size > kGlyphBufferSize || glyphBuffer.size() < size) return result;
  if (!picture || !picture->image) return result;

  const int32_t width = picture->Width();
  const int32_t pictureHeight = picture->Height();
  const int64_t left = int64_t{x} + m.originX;
  const int64_t top = int64_t{y} + ascent - m.originY;
  // Glyph pixels outside the picture are dropped.
  const int64_t gx0 = std::max<int64_t>(0, -left);
  const int64_t gx1 = std::min<int64_t>(m.blackBoxX, int64_t{width} - left);
  const int64_t gy0 = std::max<int64_t>(0, -top);
  const int64_t gy1 = std::min<int64_t>(m.blackBoxY, int64_t{pictureHeight} - top);
  if (gx0 >= gx1 || gy0 >= gy1) return result;

  const uint32_t weightStep = format == plat::GlyphFormat::Gray8 ? 4 : 16;
  const uint32_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
  for (int64_t gy = gy0; gy < gy1; ++gy) {
    const uint8_t* src = glyphBuffer.data() + gy * pitch;
    uint32_t* row = picture->image->PixelAddress(static_cast<int32_t>(left + gx0), static_cast<int32_t>(top + gy));
    if (!row) continue;
    for (int64_t gx = gx0; gx < gx1; ++gx) {
      const uint32_t v = src[gx];
      if (v < minValue) continue;
      const uint32_t weight = (256 - weightStep * v) & 255;
      uint32_t& pixel = row[gx - gx0];
      uint32_t p = pixel;
      for (int pass = 0; pass < passes; ++pass) {
        p = BlendByte(p, 0, b, weight);
        p = BlendByte(p, 8, g, weight);
        p = BlendByte(p, 16, r, weight);
        if (blendAlpha) p = BlendByte(p, 24, 255, weight);
      }
      pixel = p;
    }
  }
  return result;
}
