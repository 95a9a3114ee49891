// The logo and title screens on the real program: a game folder whose pictures are solid colours that name them, the
// title's sounds as short tones, a clock set by hand and the flakes of the flat snow parked out of the way.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "scenario/script_engine.h"
#include "screens/logo_screen.h"
#include "screens/title_screen.h"
#include "support/bmp_bytes.h"
#include "support/script_text.h"
#include "support/shell_harness.h"
#include "support/tone_file.h"

namespace screentest {

// Colours that name the pictures (0xRRGGBB).
inline constexpr uint32_t kLogo1 = 0xC00000, kLogo2 = 0x0000C0, kLogo2Marker = 0x00C0C0, kWarning = 0x404040,
                          kWarningText = 0xFFFF00, kTitleBg = 0x204060, kTitleBgEd = 0x806020, kTitlePicture = 0x602060,
                          kSnow = 0xFFFFFF;
// Item strip cells of item n: the label's block, the rest of the band's block, the highlight.
inline uint32_t LabelColour(int n, bool ending = false) { return (ending ? 0xA00000u : 0xF00000u) | uint32_t(n) << 8; }
inline uint32_t BandColour(int n) { return 0x00E000u | uint32_t(n); }
inline uint32_t HighlightColour(int n) { return 0x0000F0u | uint32_t(n * 16) << 16; }
// The label and band blocks fill only columns 100-151 of their cell, so most of a highlight stays visible.
inline constexpr int kBlockLeft = 100, kBlockRight = 152;

using bmptest::Solid24;
inline std::vector<uint8_t> Solid32(int w, int h, uint32_t rgb) {
  return bmptest::MakeKeyedBmp32(w, h, [rgb](int, int) { return 0xFF000000u | rgb; });
}

inline std::vector<uint8_t> ItemStrip(bool ending) {
  return bmptest::MakeKeyedBmp32(506, 355, [ending](int x, int y) -> uint32_t {
    const int n = y / 71 + 1, row = y % 71;
    if (x >= 252) return 0xFF000000u | HighlightColour(n);
    if (x < kBlockLeft || x >= kBlockRight) return 0;
    return 0xFF000000u | (row >= 15 && row < 55 ? LabelColour(n, ending) : BandColour(n));
  });
}

// A mono 22,050 Hz sine encoded by oggenc.
inline void WriteTone(const std::filesystem::path& file, double hz, int ms) {
  mvtest::WriteTone(file, hz, ms, {.rate = 22050, .quality = 2});
}

// Per channel: |a - b| <= tolerance.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 3) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  }
  return true;
}
// src over dst at weight w of 255, per channel.
inline uint32_t Mix(uint32_t src, uint32_t dst, int w) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const int s = int(src >> shift & 0xFF), d = int(dst >> shift & 0xFF);
    out |= uint32_t((s * w + d * (255 - w)) / 255) << shift;
  }
  return out;
}

struct Options {
  bool music = true;        // ama12.ogg, ama21.ogg
  bool startScript = true;  // script\start.s
};

class ScreenTest : public ::testing::Test {
 protected:
  void Build(Options o = {}) {
    h().WriteGameFile("system/logo_01.bmp", Solid32(330, 220, kLogo1));
    h().WriteGameFile("system/logo_02.bmp", bmptest::MakeKeyedBmp32(590, 560, [](int x, int) {
                        return 0xFF000000u | (x == 100 ? kLogo2Marker : kLogo2);
                      }));
    h().WriteGameFile("system/warning.bmp", Solid24(800, 600, kWarning));
    h().WriteGameFile("system/warningtext.bmp", Solid32(420, 204, kWarningText));
    h().WriteGameFile("system/title_bg.bmp", Solid24(800, 600, kTitleBg));
    h().WriteGameFile("system/title_bg_ed.bmp", Solid24(800, 600, kTitleBgEd));
    h().WriteGameFile("system/title.bmp", Solid24(800, 600, kTitlePicture));
    h().WriteGameFile("system/title_fonts.bmp", ItemStrip(false));
    h().WriteGameFile("system/title_fonts_ed.bmp", ItemStrip(true));
    h().WriteGameFile("system/snow.bmp", Solid32(16, 16, kSnow));
    if (o.music) {
      WriteTone(h().GameDir() / "bgm" / "ama12.ogg", 440, 400);
      WriteTone(h().GameDir() / "bgm" / "ama21.ogg", 660, 400);
    }
    WriteTone(h().GameDir() / "se" / "TitleD_001.ogg", 880, 100);
    if (o.startScript) {
      h().WriteGameFile("script/start.s",
                        testsupport::StoredScript("SetMessageId id=0\nMessage text=\"a\"\nEndScript\n"));
    }
    ASSERT_EQ(h().Start(), StartResult::Running);
    ParkFlakes();
  }

  // Every flake still, in the lower left corner, unless a test moves one.
  static void ParkFlakes() {
    for (SnowFlakeGroup& g : theScriptEngine->snowFlakes.groups) {
      for (int i = 0; i < 64; ++i) {
        g.x[i] = 0;
        g.y[i] = 580;
        g.speed[i] = 0;
        g.drift[i] = 0;
      }
    }
  }

  // Ctrl down as the button polls read it.
  void HoldCtrl() {
    h().host().window.SetKeyDown(vk::Control, true);
    theMouseState->ctrl = 1;
  }

  uint32_t Now() { return h().host().clock.NowMs(); }
  // One frame whose handlers see the clock at `ms`.
  void FrameAt(uint32_t ms) {
    h().host().clock.Set(ms);
    h().Frame(0);
  }
  LogoScreen* Logo() { return static_cast<LogoScreen*>(theApp->screens[uint8_t(AppMode::Logo)]); }
  TitleScreen* Title() { return static_cast<TitleScreen*>(theApp->screens[uint8_t(AppMode::Title)]); }
  uint32_t Pixel(int x, int y) { return h().ScreenPixel(x, y); }

  // The title opened with these ending bytes and faded in: the menu runs from the returned time on.
  uint32_t OpenTitleMenu(std::initializer_list<std::pair<int, uint8_t>> endings = {}) {
    for (auto [i, v] : endings) theSettings.endingSeen[i] = v;
    theApp->mode = AppMode::Title;
    const uint32_t t0 = Now();
    FrameAt(t0);
    FrameAt(t0 + 1000);
    EXPECT_EQ(Title()->state, 2);
    return t0 + 1000;
  }

  // The cursor over item n (0: away from every item) for the next frame.
  void Hover(int n) {
    if (n == 0) {
      h().MouseMove(100, 100);
    } else {
      h().MouseMove(400, 380 + 40 * (n - 1) + 10);
    }
  }

  harness::ProgramHarness& h() { return *harness_; }
  // A new program on a new game folder (the old one ends first: one harness at a time).
  void Restart() {
    harness_.reset();
    harness_ = std::make_unique<mvtest::ShellHarness>();
  }
  // The same on an existing game folder, kept afterwards.
  void RestartIn(const std::filesystem::path& game) {
    harness_.reset();
    harness_ = std::make_unique<harness::ProgramHarness>(game);
  }

 private:
  std::unique_ptr<harness::ProgramHarness> harness_ = std::make_unique<mvtest::ShellHarness>();
};

// Whether DrawSnow(1) draws flakes yet: one flake tried on a black scratch screen, everything put back after.
inline bool FlatSnowIsDrawn() {
  ScriptEngine& e = *theScriptEngine;
  const SnowFlakes saved = e.snowFlakes;
  const uint32_t savedTick = e.snowTick;
  Picture* screen = PictureTable[PictureSlot::Screen];
  Picture scratch;
  scratch.CreateKeyed(800, 600);
  PictureTable[PictureSlot::Screen] = &scratch;
  e.snowFlakes.groups[2].x[0] = 400;
  e.snowFlakes.groups[2].y[0] = 300;
  e.snowFlakes.groups[2].speed[0] = 0;
  e.DrawSnow(1);
  const bool drawn = (*scratch.image->PixelAddress(408, 308) & 0xFFFFFF) != 0;
  PictureTable[PictureSlot::Screen] = screen;
  e.snowFlakes = saved;
  e.snowTick = savedTick;
  return drawn;
}

}  // namespace screentest
