// Shared set-up of the story text tests: the real program on the headless harness with box glyphs from the fake
// source, a black window composite, and CP932 text from UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/window_proc.h"
#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/cp932.h"
#include "scenario/script_engine.h"
#include "support/fake_glyph_source.h"
#include "support/shell_harness.h"

namespace msgtest {

inline std::string Sjis(const std::string& utf8) {
  auto s = plat::Utf8ToCp932(utf8);
  EXPECT_TRUE(s.has_value()) << utf8;
  return s.value_or(std::string{});
}

inline uint16_t CodeOf(const std::string& utf8) {
  const std::string s = Sjis(utf8);
  if (s.size() == 1) return static_cast<uint8_t>(s[0]);
  return static_cast<uint16_t>(static_cast<uint8_t>(s[0]) << 8 | static_cast<uint8_t>(s[1]));
}

struct Pen {
  int x, y;
  bool operator==(const Pen&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Pen& p) { return os << "(" << p.x << ", " << p.y << ")"; }

constexpr int kAscent = 22, kBoxHeight = 20;

// A full-ink box glyph for a character (UTF-8), 24 wide with advance 26: drawn in a colour, its pixels take that
// colour exactly.
inline void DefineInkBox(mvtest::FakeGlyphSource& fake, const std::string& ch) {
  plat::GlyphMetrics m;
  m.blackBoxX = 24;
  m.blackBoxY = kBoxHeight;
  m.originX = 1;
  m.originY = kAscent;
  m.cellIncX = 26;
  fake.DefineBoth(CodeOf(ch), m, std::vector<uint8_t>(24 * kBoxHeight, 64));
}

// A started program whose glyphs are solid boxes, one grey level per character, so that every drawn character can be
// found in a picture by its colour: the box's top-left pixel is one right of the pen, at the pen's cell top.
class BoxGlyphProgram {
 public:
  BoxGlyphProgram() {
    fake = static_cast<mvtest::FakeGlyphSource*>(h.host().glyphs.get());
    fake->ascent = kAscent;
    fake->undefinedAdvance = 26;
    h.host().dialogs.quiet = true;
    started = h.Start() == StartResult::Running;
    engine = theScriptEngine;
    // The window: a skin and a composite of the real skin's size, black, so glyph colours read back exactly.
    ResetWindowPictures(783, 171);
    theSettings.textSpeed = 100;
  }

  void ResetWindowPictures(int w, int h) {
    for (Picture** p : {&EnginePictures.windowSkin, &EnginePictures.windowComposite}) {
      delete *p;
      *p = new Picture();
      (*p)->CreateKeyed(w, h);
      (*p)->FillRect(0, 0, w, h, 0x000000);
    }
  }

  // A box glyph for a character (UTF-8): advance `advance`, ink `advance - 2` wide and `height` high.
  void Box(const std::string& ch, int advance, int height = kBoxHeight) {
    const uint16_t code = CodeOf(ch);
    const int grey = 12 + 4 * static_cast<int>(greys.size());
    greys[code] = grey;
    plat::GlyphMetrics m;
    m.blackBoxX = static_cast<uint32_t>(advance - 2);
    m.blackBoxY = static_cast<uint32_t>(height);
    m.originX = 1;
    m.originY = kAscent;
    m.cellIncX = advance;
    fake->DefineBoth(code, m, std::vector<uint8_t>(m.blackBoxX * m.blackBoxY, static_cast<uint8_t>(grey)));
  }

  enum class Ink { Dense, RubyLight, Fixed };
  // The colour a character's box takes on black: by the window's dense glyph, the ruby's light glyph drawn twice, or
  // the vertical text's fixed glyph.
  uint32_t Colour(const std::string& ch, Ink ink) {
    Picture scratch;
    scratch.CreateKeyed(40, 40);
    scratch.FillRect(0, 0, 40, 40, 0);
    const std::string s = Sjis(ch);
    if (ink == Ink::RubyLight) {
      theTextFont->DrawGlyphLight(&scratch, 0, 0, s.c_str(), 0xFFFFFF);
      theTextFont->DrawGlyphLight(&scratch, 0, 0, s.c_str(), 0xFFFFFF);
    } else if (ink == Ink::Fixed) {
      theTextFont->DrawGlyphFixed(&scratch, 0, 0, s.c_str(), 0xFFFFFF);
    } else {
      theTextFont->DrawGlyphDense(&scratch, 0, 0, s.c_str(), 0xFFFFFF);
    }
    return *scratch.image->PixelAddress(2, 2) & 0xFFFFFF;
  }

  // Pens (composite coordinates) of every box of a character, in reading order of their top-left pixels.
  std::vector<Pen> Find(const std::string& ch, bool ruby = false) {
    return FindIn(EnginePictures.windowComposite, ch, ruby ? Ink::RubyLight : Ink::Dense);
  }
  std::vector<Pen> FindIn(Picture* in, const std::string& ch, Ink ink) {
    const uint32_t colour = Colour(ch, ink);
    std::vector<Pen> pens;
    for (int y = 0; y < in->Height(); ++y) {
      for (int x = 0; x < in->Width(); ++x) {
        if ((*in->image->PixelAddress(x, y) & 0xFFFFFF) != colour) continue;
        const bool leftEdge = x == 0 || (*in->image->PixelAddress(x - 1, y) & 0xFFFFFF) != colour;
        const bool topEdge = y == 0 || (*in->image->PixelAddress(x, y - 1) & 0xFFFFFF) != colour;
        if (leftEdge && topEdge) pens.push_back({x - 1, y});
      }
    }
    return pens;
  }

  // Shows one horizontal page by calling the window directly, frame by frame, until it is complete.
  void ShowPage(const std::string& cp932, int maxFrames = 400) {
    text = cp932;
    engine->messageText = text;
    engine->modeStep = 0;
    theApp->mode = AppMode::Message;
    for (int i = 0; i < maxFrames && theApp->mode == AppMode::Message && engine->modeStep != 3; ++i) {
      engine->RunMessageWindow(text.c_str());
    }
  }

  mvtest::ShellHarness h;
  mvtest::FakeGlyphSource* fake = nullptr;
  ScriptEngine* engine = nullptr;
  bool started = false;
  std::string text;
  std::map<uint16_t, int> greys;
};

}  // namespace msgtest
