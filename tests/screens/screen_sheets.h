// Sheets for the menu screens' tests: every cell one solid colour that names it, written as loose files of the game
// directory before the program starts, and small readers of pictures and screens.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "support/bmp_bytes.h"
#include "support/shell_harness.h"
#include "support/tone_file.h"

namespace screentest {

// The top byte is the alpha, and here it is 0, so the sheet shows nothing at this pixel; PixelOf
// drops that byte, so reading such a pixel back gives 0x00FF00.
inline constexpr uint32_t kClear = 0x0000FF00u;  // a transparent pixel of an alpha sheet

// A reference to the function itself, so Bmp32(w, h, fn) calls MakeBmp32 with a pixel function of
// (x, y).
inline constexpr auto& Bmp32 = bmptest::MakeBmp32;

// Puts 0xFF in the alpha byte over a 0xRRGGBB colour, so the cell covers what lies under it.
inline uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// System menu cells.
inline constexpr uint32_t kStrip = 0xC00001, kCorner = 0xC00002, kSeparator = 0x309030, kExitTop = 0x605000,
                          kExitPanel = 0x0000C0, kTitleButton = 0xC000C0, kTitleLit = 0xFF40FF, kQuitButton = 0xC0C000,
                          kQuitLit = 0xFFFF40, kCancel = 0x808080, kCancelLit = 0xC0C0C0, kConfirmTitle = 0x00C0C0,
                          kConfirmQuit = 0x00C080, kOk = 0x20E020, kOkLit = 0x80FF80, kNo = 0xE02020, kNoLit = 0xFF8080;
// Item k's label colour has k in its blue byte: item 3 gives 0x808030.
inline uint32_t LabelColour(int k) { return 0x808000u | uint32_t(0x10 * k); }
// Item k's marker colour has 0x20 * k in its green byte: item 5 gives 0xE0A000.
inline uint32_t MarkerColour(int k) { return 0xE00000u | uint32_t(0x20 * k) << 8; }
// Indexed by item 1 to 5; entry 0 is unused. The bands follow each other with no gap (0-42, 43-87,
// 88-135, 136-183, 184-227), so the separator's rows from 228 meet the last band.
inline constexpr int kLabelTops[6] = {0, 0, 43, 88, 136, 184}, kLabelHeights[6] = {0, 43, 45, 48, 48, 44};

// Each sheet's pixels come from a function of (x, y), so every cell is a block of one colour that
// a test can find on the screen.
inline void WriteSystemMenuSheets(harness::ProgramHarness& h) {
  // The dimming overlay: half black.
  h.WriteGameFile("system/sys_m_base.bmp", Bmp32(800, 600, [](int, int) { return 0x80000000u; }));
  h.WriteGameFile("system/sys_m_moji.bmp", Bmp32(134, 600, [](int, int) { return Opaque(kStrip); }));
  h.WriteGameFile("system/sys_m_p01.bmp", Bmp32(276, 270, [](int, int) { return Opaque(kCorner); }));
  // The first test that matches wins. In a band's rows, column 257 and the columns left of 107
  // match no test, so they stay clear; the bands do not overlap, so no other item can match them.
  h.WriteGameFile("system/sys_m_p02.bmp", Bmp32(542, 232, [](int x, int y) -> uint32_t {
                    if (y >= 228 && x >= 162) return Opaque(kSeparator);
                    for (int k = 1; k <= 5; ++k) {
                      if (y < kLabelTops[k] || y >= kLabelTops[k] + kLabelHeights[k]) continue;
                      if (x >= 107 && x <= 256) return Opaque(MarkerColour(k));
                      if (x >= 258 && x <= 399) return Opaque(LabelColour(k));
                      if (x >= 400 && x <= 539) return 0x80404040u;  // the glow; its last two columns clear
                    }
                    return kClear;
                  }));
  h.WriteGameFile("system/exit_up.bmp", Bmp32(800, 100, [](int, int) { return Opaque(kExitTop); }));
  h.WriteGameFile("system/EXIT_bg.bmp", Bmp32(382, 146, [](int, int) { return Opaque(kExitPanel); }));
  h.WriteGameFile("system/EXIT_bg_03.bmp", Bmp32(316, 142, [](int, int) { return Opaque(kConfirmTitle); }));
  h.WriteGameFile("system/EXIT_bg_02.bmp", Bmp32(316, 142, [](int, int) { return Opaque(kConfirmQuit); }));
  // The top 54 rows hold the quit button and the rest hold the title button. Each row has three
  // cells 203 columns wide: normal at 0-202, lit at 203-405, and a half-alpha white glow from 406.
  h.WriteGameFile("system/exit_p.bmp", Bmp32(609, 108, [](int x, int y) -> uint32_t {
                    const bool title = y >= 54;
                    if (x <= 202) return Opaque(title ? kTitleButton : kQuitButton);
                    if (x <= 405) return Opaque(title ? kTitleLit : kQuitLit);
                    return 0x80FFFFFFu;
                  }));
  // The top 50 rows hold OK and the lower 50 hold No, in cells 100 columns wide. Only OK has a
  // glow in its third cell; No's third cell is clear.
  h.WriteGameFile("system/ok_button.bmp", Bmp32(300, 100, [](int x, int y) -> uint32_t {
                    const bool ok = y < 50;
                    if (x <= 99) return Opaque(ok ? kOk : kNo);
                    if (x <= 199) return Opaque(ok ? kOkLit : kNoLit);
                    return ok ? 0x80FFFFFFu : kClear;
                  }));
  // Three cells 76 columns wide: normal, lit, glow.
  h.WriteGameFile("system/cancel.bmp", Bmp32(228, 41, [](int x, int) -> uint32_t {
                    if (x <= 75) return Opaque(kCancel);
                    if (x <= 151) return Opaque(kCancelLit);
                    return 0x80FFFFFFu;
                  }));
}

// Backlog cells.
inline constexpr uint32_t kBacklogTint = 0x80102040u, kTrack = 0x404080, kThumb = 0x8080F0, kThumbLit = 0xA0A0FF,
                          kCloseButton = 0xF04040, kArrow = 0x40F040, kVoiceFrame = 0x6060A0;

inline void WriteBacklogSheets(harness::ProgramHarness& h) {
  // Every pixel has alpha 0x80, so the whole screen gets a half tint.
  h.WriteGameFile("system/backlog_base.bmp", Bmp32(800, 600, [](int, int) { return kBacklogTint; }));
  // The tests run in order. The track test comes first, so the track's 18 columns fill every row.
  // Below it the sheet holds bands: thumb cells (rows 0-29), where columns 74-82 are opaque black;
  // the close button (rows 30-49); arrows and their glows (rows 50-249), clear from column 74; the
  // close flash (rows 250-309); then clear.
  h.WriteGameFile("system/backlog_p.bmp", Bmp32(83, 502, [](int x, int y) -> uint32_t {
                    if (x < 18) return Opaque(kTrack);
                    if (y < 30) return Opaque(x < 46 ? kThumb : x < 74 ? kThumbLit : 0);
                    if (y < 50) return x < 70 ? Opaque(kCloseButton) : kClear;
                    if (x >= 74 && y < 250) return kClear;
                    if (y < 100 || (y >= 150 && y < 200)) return Opaque(kArrow);
                    if (y < 250) return 0x80FFFFFFu;  // arrow glows
                    if (y < 280) return Opaque(0xFFC0C0);
                    if (y < 310) return 0x80FFFFFFu;  // close flash
                    return kClear;
                  }));
  h.WriteGameFile("system/backlog_w.bmp", Bmp32(748, 140, [](int x, int) {
                    return x < 736 ? Opaque(kVoiceFrame) : Opaque(0xFF0000);  // the last 12 columns never show
                  }));
}

// A short mono tone encoded by oggenc into the game directory (relative path with "/").
inline bool WriteTone(harness::ProgramHarness& h, const std::string& relative, double hz, int ms) {
  // The path is the game folder plus the relative name, and the result is whatever
  // mvtest::WriteTone returns. Callers check it with ASSERT or EXPECT.
  return mvtest::WriteTone(h.GameDir() / relative, hz, ms, {.rate = 22050, .amplitude = 8000, .quality = 3});
}

// The first name gets 700 Hz and each later one 100 Hz more, up to 1000, because hz is raised
// before each use. EXPECT rather than ASSERT lets the other tones still be written after a failed
// encode.
inline void WriteInterfaceSounds(harness::ProgramHarness& h) {
  h.WriteGameFile("se/.keep", {});
  int hz = 600;
  for (const char* name : {"sys_c002.ogg", "sys_010.ogg", "sys_a002.ogg", "Pop_D002R.ogg"}) {
    EXPECT_TRUE(WriteTone(h, std::string("se/") + name, hz += 100, 100)) << name;
  }
}

// Returns ~0u for a missing picture or image or for a point outside it. A real pixel is masked to
// 24 bits, so ~0u can never equal one.
inline uint32_t PixelOf(Picture* p, int x, int y) {
  if (p == nullptr || p->image == nullptr || x < 0 || y < 0 || x >= p->Width() || y >= p->Height()) return ~0u;
  return *p->image->PixelAddress(x, y) & 0xFFFFFFu;
}

// Every channel within `tolerance` (the alpha blends round).
inline bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
  // Only the three colour channels are compared, never the alpha byte. 0x808080 against 0x828080
  // differs by 2 in one channel and passes at the default tolerance.
  for (int shift : {0, 8, 16}) {
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  }
  return true;
}

// The caller owns the returned picture and must delete it; Open deletes the old snapshot before
// putting one of these in its place.
inline Picture* FilledPicture(uint32_t rgb) {
  auto* p = new Picture();
  p->CreateKeyed(800, 600);
  p->FillRect(0, 0, 800, 600, rgb);
  return p;
}

}  // namespace screentest
