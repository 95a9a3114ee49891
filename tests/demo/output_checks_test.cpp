// The generator's checks on small broken outputs: each case breaks one rule and must be named by file and rule.
#include "demo/output_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/picture_rules.h"
#include "engine/resource/pack_builder.h"
#include "support/bmp_bytes.h"

namespace {

// One file for a case to add to a DemoGame.
struct File {
  demo::Folder folder;
  const char* name;
  const char* script;  // assembler text for script\ files, else the file is a few bytes
};

// True when any failure contains text as a substring, so an expected text may be only the start of
// a message.
bool Has(const std::vector<std::string>& failures, const std::string& text) {
  return std::any_of(failures.begin(), failures.end(),
                     [&](const std::string& f) { return f.find(text) != std::string::npos; });
}

// Each case builds a fresh game from its files, runs CheckScripts, and looks for one failure that
// must appear and one that must not. The second case shows that bg1.bmp finds BG1.bmp regardless
// of case. The music case shows that a bare name is looked up with .ogg added. The voice case
// shows that a voice stored under the effects folder counts as missing.
TEST(DemoChecks, ScriptsNameTheFileAndTheRuleBroken) {
  using demo::Folder;
  // One scenario with the text it must report and a text it must not.
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* expected;  // a failure that must be reported; "" for none but the missing opcodes
    const char* absent;    // a failure that must not be reported
  };
  const Case cases[] = {
      {"a background used but not made",
       {{Folder::Script, "a.s", "LoadBackground picture=0 name=\"bg_none.bmp\"\nEndScript\n"}},
       "a.s: loads bg_none.bmp, which the demo does not make",
       "cannot be measured"},
      {"a background made in another case",
       {{Folder::Script, "a.s", "LoadBackground picture=0 name=\"bg1.bmp\"\nEndScript\n"},
        {Folder::Bmp, "BG1.bmp", nullptr}},
       "",
       "loads"},
      {"music is looked up with .ogg",
       {{Folder::Script, "a.s", "PlayBgm loop=1 name=\"ama01\"\nEndScript\n"}, {Folder::Bgm, "ama01.ogg", nullptr}},
       "",
       "loads"},
      {"music missing",
       {{Folder::Script, "a.s", "PlayBgm loop=1 name=\"ama01\"\nEndScript\n"}},
       "a.s: loads ama01.ogg",
       "cannot be measured"},
      {"a voice in the effects folder",
       {{Folder::Script, "a.s", "PlayVoice loop=0 name=\"v01.ogg\"\nEndScript\n"}, {Folder::Se, "v01.ogg", nullptr}},
       "a.s: loads v01.ogg",
       ""},
      {"a script LoadScript names is missing",
       {{Folder::Script, "a.s", "LoadScript name=\"b.s\"\n"}},
       "a.s: loads b.s",
       ""},
      {"a message id set in two scripts",
       {{Folder::Script, "a.s", "SetMessageId id=5\nEndScript\n"},
        {Folder::Script, "b.s", "SetMessageId id=5\nEndScript\n"}},
       "b.s: message id 5 is also set in a.s",
       "cannot be measured"},
      {"opcodes the story never runs",
       {{Folder::Script, "a.s", "EndScript\n"}},
       "no script runs opcode 0 Message",
       "opcode 1 EndScript"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    demo::DemoGame game;
    for (const File& f : c.files) {
      game.Add(f.folder, f.name, f.script ? demo::Script(f.script) : std::vector<uint8_t>{1, 2, 3});
    }
    const std::vector<std::string> failures = demo::CheckScripts(game);
    std::string all;
    for (const std::string& f : failures) all += f + "\n";
    // An empty expected text means the case demands no failure of its own; only the opcode rule
    // may report.
    if (*c.expected) {
      EXPECT_TRUE(Has(failures, c.expected)) << all;
    }
    if (*c.absent) {
      EXPECT_FALSE(Has(failures, c.absent)) << all;
    }
    // Only the opcode rule may fire beyond the case's own: the valid opcodes 31 and 32 excepted, 73 at most.
    const auto opcodeLines = std::count_if(failures.begin(), failures.end(), [](const std::string& f) {
      return f.find("no script runs opcode") != std::string::npos;
    });
    EXPECT_LE(opcodeLines, 73);
    EXPECT_FALSE(Has(failures, "opcode 31 ") || Has(failures, "opcode 32 ")) << all;
  }
}

TEST(DemoChecks, ACommandThatCannotBeMeasuredStopsThatScript) {
  demo::DemoGame game;
  // Opcode 31 is no command; stored complemented like every script.
  game.Add(demo::Folder::Script, "bad.s", {uint8_t(~31), 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(Has(demo::CheckScripts(game), "bad.s: a command at offset 0 cannot be measured"));
}

// Names in one folder are compared without case, so a second name that differs only in case makes
// Add throw.
TEST(DemoChecks, NamesAreUniqueWithoutCase) {
  demo::DemoGame game;
  game.Add(demo::Folder::Bmp, "Bg1.bmp", {1});
  EXPECT_THROW(game.Add(demo::Folder::Bmp, "bG1.BMP", {2}), std::exception);
}

// The generator lets a picture's bytes go once packed: the game keeps its name, and a later area (the gallery's
// thumbnails) reads the bytes back through the keeper, by a name of any case.
TEST(DemoChecks, FilesTakenByTheKeeperAreReadBackThroughIt) {
  using demo::Folder;
  demo::DemoGame game;
  std::map<std::string, std::vector<uint8_t>> kept;
  std::vector<std::string> asked;
  // KeepWith takes two callbacks: one that may take a file's bytes as it is added, and one that
  // gives them back by name. This keeper moves only Bmp bytes out and leaves script bytes with the
  // game.
  game.KeepWith({[&](Folder folder, const std::string& name, std::vector<uint8_t>& bytes) {
                   if (folder == Folder::Bmp) kept[name] = std::move(bytes);
                 },
                 [&](Folder, const std::string& name) {
                   asked.push_back(name);
                   return kept.at(name);
                 }});
  game.Add(Folder::Bmp, "e001.bmp", {1, 2, 3});
  game.Add(Folder::Bmp, "empty.bmp", {});
  game.Add(Folder::Script, "a.s", {4, 5});
  // Once the keeper has taken the bytes, the game's own copy is empty while the name stays listed.
  EXPECT_TRUE(game.Files().at(Folder::Bmp).at("e001.bmp").empty());
  EXPECT_EQ(game.Read(Folder::Bmp, "E001.BMP"), (std::vector<uint8_t>{1, 2, 3}));
  // An empty picture reads back as empty, and the keeper is not asked for it.
  EXPECT_EQ(game.Read(Folder::Bmp, "empty.bmp"), std::vector<uint8_t>{});
  EXPECT_EQ(game.Read(Folder::Script, "A.S"), (std::vector<uint8_t>{4, 5}));
  // An unknown name, or a known name asked of the wrong folder, gives nullopt.
  EXPECT_EQ(game.Read(Folder::Bmp, "e002.bmp"), std::nullopt);
  EXPECT_EQ(game.Read(Folder::Chara, "e001.bmp"), std::nullopt);
  // Only the file whose bytes the keeper holds is asked of it, by the name it was made with.
  EXPECT_EQ(asked, std::vector<std::string>{"e001.bmp"});
}

// The bound is strict: one byte under 64 MiB passes with an empty string, and exactly 64 MiB
// fails.
TEST(DemoChecks, TheDemoStaysUnder64MB) {
  EXPECT_EQ(demo::CheckSize((64u << 20) - 1), "");
  EXPECT_NE(demo::CheckSize(64u << 20).find("not under 64 MB"), std::string::npos);
}

// A 32-bit picture: colour(x, y) as 0xAARRGGBB, y from the top, stored as the bytes B, G, R, A.
std::vector<uint8_t> Bmp32(int w, int h, const std::function<uint32_t(int, int)>& colour) {
  bmptest::BmpSpec s;
  s.width = w;
  s.height = h;
  s.bitCount = 32;
  // Rows are written from the bottom row up, matching a bottom-up BMP with a positive height.
  for (int y = h - 1; y >= 0; --y) {
    // Four bytes per pixel with no row padding, since 32-bit rows are always a multiple of 4.
    for (int x = 0; x < w; ++x) bmptest::Put(s.rows, colour(x, y), 4);
  }
  return bmptest::MakeBmp(s);
}

// An 8-bit picture of pixel index 0 with a full palette of 0xRRGGBB entries.
std::vector<uint8_t> Bmp8(int w, int h, const std::function<uint32_t(int)>& palette) {
  bmptest::BmpSpec s;
  s.width = w;
  s.height = h;
  s.bitCount = 8;
  for (int i = 0; i < 256; ++i) bmptest::Put(s.table, palette(i), 4);
  // 8-bit rows are padded to a multiple of 4 bytes, so a width of 230 stores 232 bytes per row.
  // All bytes are 0, so every pixel uses palette entry 0.
  s.rows.assign(size_t((w + 3) & ~3) * size_t(h), 0);
  return bmptest::MakeBmp(s);
}

// Stored as the bytes 00 FF 00 00, the only transparent pixel the checks accept.
constexpr uint32_t kClear = 0x0000FF00u;  // the key colour with alpha 0

std::vector<uint8_t> Asm(const char* text) { return demo::Script(text); }

std::vector<uint8_t> Dummy() { return {1, 2, 3}; }

// Every folder at its inventory count, stand-ins beside them.
demo::GameFiles FullInventory(size_t systemFiles) {
  using demo::Folder;
  demo::GameFiles files;
  // The per-folder counts the inventory check expects. Only the system count varies, so a case can
  // be one file off.
  const std::pair<Folder, size_t> counts[] = {
      {Folder::System, systemFiles}, {Folder::Bmp, 361},   {Folder::Chara, 768}, {Folder::Bgm, 24}, {Folder::Se, 12},
      {Folder::Voice, 39},           {Folder::Script, 267}};
  for (const auto& [folder, count] : counts) {
    for (size_t i = 0; i < count; ++i) files[folder]["f" + std::to_string(i) + ".x"] = Dummy();
  }
  // The two movies sit in the game folder beside the counted folders.
  files[Folder::Game]["morivane_op.mpg"] = Dummy();
  files[Folder::Game]["staffroll.mpg"] = Dummy();
  return files;
}

// Turns left, top, right and bottom, with right and bottom exclusive, into x, y, width and height.
// For example, Ltrb(340, 10, 390, 32) gives {340, 10, 50, 22}.
demo::Rect Ltrb(int l, int t, int r, int b) { return {l, t, r - l, b - t}; }

// A system menu parts sheet with the first item's label plate and glow as given (empty rectangles for none).
demo::GameFiles MenuParts(demo::Rect plate, demo::Rect glow) {
  // A half-open test: a pixel is inside when r.x <= x < r.x + r.w and r.y <= y < r.y + r.h.
  auto in = [](const demo::Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
  // A 542 x 232 sheet, transparent everywhere except the opaque plate and the white glow. Where
  // the two overlap, the plate wins.
  return {{demo::Folder::System, {{"sys_m_p02.bmp", Bmp32(542, 232, [=](int x, int y) {
                                     if (in(plate, x, y)) return 0xFF203870u;
                                     return in(glow, x, y) ? 0xFFFFFFFFu : kClear;
                                   })}}}};
}

// Each case makes a small folder with its one fault or without it: the fault must be reported by file and rule, and
// the folder without it must not report that file and rule.
TEST(DemoChecks, BrokenFoldersNameTheFileAndTheRule) {
  using demo::Folder;
  using demo::GameFiles;
  struct Case {
    const char* what;
    // Builds the folder with its fault when given true and without it when given false.
    std::function<GameFiles(bool broken)> make;
    const char* expected;
  };
  // Makes a case whose only file is a.s, assembled from the broken or the sound text.
  auto script = [](const char* broken, const char* sound) {
    return [=](bool b) { return GameFiles{{Folder::Script, {{"a.s", Asm(b ? broken : sound)}}}}; };
  };
  const Case cases[] = {
      {"a pure-green pixel in an opaque picture",
       [](bool b) {
         return GameFiles{{Folder::Bmp, {{"pro0001.bmp", bmptest::MakeBmp24(190, 24, [b](int x, int y) {
                                            // Only the broken picture has pure green at (5, 7).
                                            // The sound one uses 0x00FE00, one step off the key
                                            // colour.
                                            return x == 5 && y == 7 && b ? 0x00FF00u : 0x00FE00u;
                                          })}}}};
       },
       "bmp\\pro0001.bmp: pixel (5, 7) is the key colour (0,255,0) in an opaque picture"},
      {"the key colour in the palette of an opaque picture",
       [](bool b) {
         return GameFiles{
             {Folder::Bmp,
              {{"pro0002.bmp", Bmp8(232, 40, [b](int i) { return i == 3 && b ? 0x00FF00u : 0x010101u; })}}}};
       },
       "bmp\\pro0002.bmp: palette entry 3 is the key colour"},
      {"a transparent pixel that is not the key colour",
       [](bool b) {
         return GameFiles{{Folder::System, {{"snow.bmp", Bmp32(16, 16, [b](int x, int y) {
                                               // The broken pixel is fully transparent but all
                                               // zero, rather than the key colour with alpha 0.
                                               return x == 3 && y == 4 ? (b ? 0u : kClear) : 0xFFFFFFFFu;
                                             })}}}};
       },
       "system\\snow.bmp: transparent pixel (3, 4) is not the bytes 00 FF 00 00"},
      {"a mask with a coloured palette",
       [](bool b) {
         return GameFiles{{Folder::Bmp, {{"mask01.bmp", Bmp8(800, 600, [b](int i) {
                                            // A grey ramp with one added to the blue of entry 9
                                            // when broken.
                                            return uint32_t(i) * 0x010101u + (i == 9 && b ? 1u : 0u);
                                          })}}}};
       },
       "bmp\\mask01.bmp: mask palette entry 9 is not grey"},
      {"a top-down picture",
       [](bool b) {
         bmptest::BmpSpec bmp;
         bmp.width = 16;
         // A negative height marks a top-down BMP, which the check rejects.
         bmp.height = b ? -16 : 16;
         bmp.bitCount = 32;
         // 256 white pixels: exactly the 16 x 16 picture.
         for (int i = 0; i < 256; ++i) bmptest::Put(bmp.rows, 0xFFFFFFFFu, 4);
         return GameFiles{{Folder::System, {{"snow.bmp", bmptest::MakeBmp(bmp)}}}};
       },
       "system\\snow.bmp: its height is not positive (bottom-up)"},
      {"a header claiming a picture far larger than its bytes",
       [](bool b) {
         bmptest::BmpSpec bmp;
         // The header claims 0x7FFFFFFF pixels on each side while holding only the 256 pixels of a
         // 16 x 16 picture.
         bmp.width = b ? 0x7FFFFFFF : 16;
         bmp.height = b ? 0x7FFFFFFF : 16;
         bmp.bitCount = 32;
         for (int i = 0; i < 256; ++i) bmptest::Put(bmp.rows, 0xFFFFFFFFu, 4);
         return GameFiles{{Folder::System, {{"snow.bmp", bmptest::MakeBmp(bmp)}}}};
       },
       "system\\snow.bmp: wider or taller than 16384 pixels"},
      {"a cell outside its sheet",
       [](bool b) {
         // The cell at x 490 is 70 wide and needs the sheet to reach 560. A 500-wide sheet cuts it
         // off.
         return GameFiles{
             {Folder::System, {{"c_wait.bmp", Bmp32(b ? 500 : 560, 73, [](int, int) { return kClear; })}}}};
       },
       "system\\c_wait.bmp: cell (490, 0, 70 x 73) outside the sheet"},
      {"a day number larger than its place",
       [](bool b) {
         // One column over the 400-wide place.
         return GameFiles{{Folder::System, {{"0206.bmp", Bmp32(b ? 401 : 400, 36, [](int, int) { return kClear; })}}}};
       },
       "system\\0206.bmp: 401 x 36, larger than 400 x 80"},
      {"a prologue frame whose hole is not transparent",
       [](bool b) {
         return GameFiles{{Folder::Bmp, {{"pro0003a.bmp", Bmp32(242, 542, [b](int x, int y) {
                                            // The hole spans (6, 6) to (236, 536), that is 230 x
                                            // 530. It must stay transparent, and the broken
                                            // picture puts one opaque pixel at (100, 200).
                                            const bool hole = x >= 6 && x < 236 && y >= 6 && y < 536;
                                            return hole && !(b && x == 100 && y == 200) ? kClear : 0xFF000000u;
                                          })}}}};
       },
       "bmp\\pro0003a.bmp: pixel (100, 200) has alpha 255 inside (6, 6, 230 x 530)"},
      {"a page base the system menu would show through",
       [](bool b) {
         return GameFiles{{Folder::System, {{"load_base.bmp", Bmp32(800, 600, [b](int x, int y) {
                                               // Alpha 0xA0, that is 160, at (700, 300) in an
                                               // otherwise opaque page base.
                                               return b && x == 700 && y == 300 ? 0xA0102030u : 0xFF102030u;
                                             })}}}};
       },
       "system\\load_base.bmp: pixel (700, 300) has alpha 160 inside (0, 0, 800 x 600)"},
      // The first menu item answers at (738, 200)-(788, 222): in its label cell (258, 0)-(400, 43), drawn at
      // (656, 190), columns 340-389 and rows 10-31; its glow cell is 142 columns to the right.
      {"a menu label drawn across its whole cell, where the menu does not answer the cursor",
       [](bool b) { return MenuParts(b ? Ltrb(258, 10, 390, 32) : Ltrb(340, 10, 390, 32), {}); },
       "system\\sys_m_p02.bmp: pixel (258, 10) has alpha 255 inside (258, 0, 82 x 43)"},
      {"a menu label's plate reaching 8 px past the right of its hit rectangle",
       [](bool b) { return MenuParts(Ltrb(332, 6, b ? 398 : 390, 32), {}); },
       "system\\sys_m_p02.bmp: pixel (390, 6) has alpha 255 inside (390, 0, 10 x 43)"},
      {"a menu label's plate 4 rows over the top of its hit rectangle",
       [](bool b) { return MenuParts(Ltrb(340, b ? 6 : 10, 390, 32), {}); },
       "system\\sys_m_p02.bmp: pixel (340, 6) has alpha 255 inside (340, 0, 50 x 10)"},
      {"a menu label's plate short of its hit rectangle's left part",
       [](bool b) { return MenuParts(Ltrb(b ? 350 : 340, 10, 390, 32), {}); },
       "system\\sys_m_p02.bmp: pixel (340, 10) has alpha 0 inside (340, 10, 50 x 22), which needs 96-255"},
      {"a menu label's glow spilling below its plate",
       [](bool b) { return MenuParts(Ltrb(340, 10, 390, 32), Ltrb(482, 10, 532, b ? 34 : 32)); },
       "system\\sys_m_p02.bmp: pixel (482, 32) has alpha 255 inside (482, 32, 50 x 11)"},
      {"a weekday too small to read on the date bar",
       [](bool b) {
         // Ink on rows 2-9 of every strip, or on all twelve.
         return GameFiles{{Folder::System, {{"day2.bmp", Bmp32(65, 348, [b](int x, int y) {
                                               // Ink sits in columns 20 to 39. Broken, it covers
                                               // only rows 2 to 9 of each 12-row strip, which is 8
                                               // rows, under the 12 asked for. The 348 rows hold 29
                                               // strips.
                                               const bool ink =
                                                   x >= 20 && x < 40 && (!b || (y % 12 >= 2 && y % 12 < 10));
                                               return ink ? 0xFFFFFFFFu : kClear;
                                             })}}}};
       },
       "system\\day2.bmp: the text of cell (0, 0, 65 x 12) stands 8 rows tall, under 12"},
      {"a weekday on a plate, too small to read",
       [](bool b) {
         // White ink on a plate that fills the strips: the plate is no ink.
         return GameFiles{{Folder::System, {{"day2.bmp", Bmp32(65, 348, [b](int x, int y) {
                                               const bool ink =
                                                   x >= 20 && x < 40 && (!b || (y % 12 >= 1 && y % 12 < 10));
                                               // The broken ink covers rows 1 to 9, so 9 rows. The
                                               // opaque plate colour is not counted as ink.
                                               return ink ? 0xFFFFFFFFu : 0xFF285080u;
                                             })}}}};
       },
       "system\\day2.bmp: the text of cell (0, 0, 65 x 12) stands 9 rows tall, under 12"},
      {"a weekday of faint ink",
       [](bool b) {
         return GameFiles{{Folder::System, {{"day2.bmp", Bmp32(65, 348, [b](int x, int) {
                                               // Ink at alpha 0x70 (112) counts as no ink, so it
                                               // stands 0 rows tall. Alpha 0x80 (128) is enough.
                                               return x >= 20 && x < 40 ? (b ? 0x70FFFFFFu : 0x80FFFFFFu) : kClear;
                                             })}}}};
       },
       "system\\day2.bmp: the text of cell (0, 12, 65 x 12) stands 0 rows tall, under 12"},
      {"a large picture before the last variant of its gallery slot",
       [](bool b) {
         // Slot 1 of page 1: e001, e001k1, e001k2, e001k3; each its own colour, so only the sizes can fail.
         return GameFiles{{Folder::Bmp,
                           {{"e001.bmp", bmptest::Solid24(800, 600, 0x102030)},
                            {"e001k1.bmp", bmptest::Solid24(640, 480, 0x304050)},
                            {"e001k2.bmp", bmptest::Solid24(b ? 1024 : 800, b ? 768 : 600, 0x506070)},
                            {"e001k3.bmp", bmptest::Solid24(1024, 768, 0x708090)}}}};
       },
       "bmp\\e001k2.bmp: 1024 x 768, larger than the screen, before e001k3.bmp in its gallery slot"},
      {"a wide picture before the last variant of its gallery slot",
       [](bool b) {
         // Broken, e031 is twice the screen's width while another variant follows it.
         return GameFiles{{Folder::Bmp,
                           {{"e031.bmp", bmptest::Solid24(b ? 1600 : 800, 600, 0x102030)},
                            {"e031k1.bmp", bmptest::Solid24(800, 600, 0x708090)}}}};
       },
       "bmp\\e031.bmp: 1600 x 600, larger than the screen, before e031k1.bmp"},
      {"two variants of a gallery slot that differ in a few pixels only",
       [](bool b) {
         // Page 1 slot 2 (e029k12-e029k22): the second a changed face of 100 x 100 (2% of the screen), or a figure
         // moved across half the picture.
         auto picture = [](int changed) {
           return bmptest::MakeBmp24(800, 600, [changed](int x, int y) {
             // A light block of the given width in columns from 300 and rows 200 to 299, on a dark
             // field. With a width of 0 there is no block.
             return x >= 300 && x < 300 + changed && y >= 200 && y < 300 ? 0xE0C0A0u : 0x203040u;
           });
         };
         // 100 x 100 is 10000 of the 480000 pixels, about 2%. A width of 500 makes the two
         // pictures differ enough.
         return GameFiles{{Folder::Bmp, {{"e029k12.bmp", picture(0)}, {"e029k13.bmp", picture(b ? 100 : 500)}}}};
       },
       "bmp\\e029k13.bmp: in the gallery's viewer it looks like e029k12.bmp"},
      {"a variant of the same colour and size as the one before it",
       [](bool b) {
         // Compared as the viewer shows them: 640 x 480 of the same colour is centred on black, and its border, over
         // a third of the screen, tells it from the 800 x 600 picture.
         auto field = [](int w, int h) { return bmptest::Solid24(w, h, 0x405060); };
         // Broken, e001k1 is the same size and colour as e001, so the viewer would show the same
         // picture.
         return GameFiles{{Folder::Bmp,
                           {{"e001.bmp", field(800, 600)},
                            {"e001k1.bmp", field(b ? 800 : 640, b ? 600 : 480)},
                            {"e001k2.bmp", bmptest::Solid24(800, 600, 0x908070)},
                            {"e001k3.bmp", bmptest::Solid24(1024, 768, 0xC0B0A0)}}}};
       },
       "bmp\\e001k1.bmp: in the gallery's viewer it looks like e001.bmp"},
      {"the sixth balloon's frame showing inside the fifth balloon",
       [](bool b) {
         return GameFiles{{Folder::System, {{"window_05.bmp", Bmp32(480, 112, [b](int x, int y) {
                                               // A 3-pixel light border. Broken, it adds a light
                                               // block in columns 52 to 59 and rows under 54, which
                                               // reaches into the region (8, 8, 52 x 46).
                                               const bool edge = x < 3 || y < 3 || (b && x >= 52 && x < 60 && y < 54);
                                               return edge ? 0xFFF0F0F0u : 0xE0403070u;
                                             })}}}};
       },
       "system\\window_05.bmp: region (8, 8, 52 x 46) is not of one colour"},
      {"day number and month on the same rows of the date card",
       [](bool b) {
         auto plate = [](int h) { return Bmp32(160, h, [](int, int) { return 0xFF000000u; }); };
         // The day plate is 36 rows tall. A month plate 80 rows tall overlaps it on the card,
         // while one 32 rows tall does not.
         return GameFiles{{Folder::System, {{"0206.bmp", plate(36)}, {"february06.bmp", plate(b ? 80 : 32)}}}};
       },
       "system\\0206.bmp: overlaps february06.bmp on the date card"},
      {"a picture no rule names",
       [](bool b) {
         // Only the name matters: snow.bmp has a rule and odd.bmp has none.
         return GameFiles{{Folder::System, {{b ? "odd.bmp" : "snow.bmp", {}}}}};
       },
       "system\\odd.bmp: no picture rule names it"},
      {"two names differing only in case",
       [](bool b) {
         // The sound folder uses a name that differs in letters, not only in case.
         return GameFiles{{Folder::Bmp, {{"Bg1.bmp", Dummy()}, {b ? "bG1.BMP" : "bg2.bmp", Dummy()}}}};
       },
       "bmp\\bG1.BMP: the same name as Bg1.bmp without case"},
      {"an archive entry name over 31 bytes",
       [](bool b) {
         // 29 's' plus ".ogg" is 33 bytes, over 31. "s.ogg" is 5.
         return GameFiles{{Folder::Se, {{b ? std::string(29, 's') + ".ogg" : "s.ogg", Dummy()}}}};
       },
       "se\\sssssssssssssssssssssssssssss.ogg: an archive entry name over 31 bytes"},
      {"a sprite without its face sheet",
       [](bool b) {
         // Loading kad100a.bmp also needs its face sheet kad100af.bmp, which only the sound folder
         // adds.
         GameFiles f{{Folder::Script, {{"a.s", Asm("LoadCharacter slot=2 name=\"kad100a.bmp\"\n")}}},
                     {Folder::Chara, {{"kad100a.bmp", Dummy()}}}};
         if (!b) f[Folder::Chara]["kad100af.bmp"] = Dummy();
         return f;
       },
       "a.s: loads kad100af.bmp, which the demo does not make"},
      {"a bell in a text tag that is not made",
       [](bool b) {
         // The text tag names se_bell, and the check looks it up as se_bell.ogg among the effects.
         GameFiles f{{Folder::Script, {{"a.s", Asm("SetMessageId id=1\nMessage text=\"鐘#b(0)se_bell#の音\"\n")}}}};
         if (!b) f[Folder::Se]["se_bell.ogg"] = Dummy();
         return f;
       },
       "a.s: loads se_bell.ogg, which the demo does not make"},
      {"a name with a folder part", script("LoadScript name=\"script\\\\b.s\"\n", "LoadScript name=\"b.s\"\n"),
       "a.s: offset 0: name script\\b.s has a folder part"},
      {"a half-width katakana in shown text",
       script("SetMessageId id=1\nMessage text=\"\\xb1\"\n", "SetMessageId id=1\nMessage text=\"ア\"\n"),
       "a.s: offset 8: shown text has a half-width katakana or stray byte at byte 0"},
      {"a choice too long for its bar",
       script("ClearChoices\nAddChoice text=\"いろはにほへとちりぬるをわかよたれそつね\" target=0\n",
              "ClearChoices\nAddChoice text=\"いろはにほへと\" target=0\n"),
       "a.s: offset 4: a choice of 40 bytes, over 36"},
      {"a horizontal message over three lines",
       script("SetMessageId id=1\nMessage text=\"一＄二＄三＄四\"\n",
              "SetMessageId id=1\nMessage text=\"一＄二＄三\"\n"),
       "a.s: offset 8: a horizontal message of 4 lines of 46 bytes, over 3"},
      {"a jump into the middle of a command", script("Jump target=2\nEndScript\n", "Jump target=8\nEndScript\n"),
       "a.s: offset 0: Jump jumps to offset 2, which is not the start of a command"},
      {"a choice into the middle of a command",
       script("AddChoice text=\"進む\" target=13\nEndScript\n", "AddChoice text=\"進む\" target=12\nEndScript\n"),
       "a.s: offset 0: AddChoice jumps to offset 13"},
      {"a character shown right after a transition",
       script("Transition code=39 time=500\nShowCharacter slot=2 face=0 x=400 y=0\n",
              "Transition code=39 time=500\nClearCharacters\nShowCharacter slot=2 face=0 x=400 y=0\n"),
       "a.s: offset 8: ShowCharacter after a transition without a background command or ClearCharacters"},
      {"two transitions without a background between",
       script("Transition code=39 time=500\nTintFade index=0 time=800\nTransition code=39 time=500\n",
              "Transition code=39 time=500\nTintFade index=0 time=800\nFillPicture picture=1\nTransition code=39 "
              "time=500\n"),
       "a.s: offset 20: Transition after a tint fade without a background command"},
      {"a character shown after the eyecatch without loading it again",
       script("Eyecatch\nLoadBackground picture=1 name=\"b\"\nShowCharacter slot=2 face=0 x=400 y=0\n",
              "Eyecatch\nLoadBackground picture=1 name=\"b\"\nLoadCharacter slot=2 name=\"c\"\n"
              "ShowCharacter slot=2 face=0 x=400 y=0\n"),
       "slot 2 shown after the eyecatch freed it, without LoadCharacter again"},
      {"a horizontal message after a balloon",
       script("BalloonMessage x=40 y=40 text=\"あ\"\nSetMessageId id=1\nMessage text=\"い\"\n",
              "BalloonMessage x=40 y=40 text=\"あ\"\nSetWindowStyle style=0\nSetMessageId id=1\nMessage text=\"い\"\n"),
       "a message after a balloon without SetWindowStyle 0 first"},
      {"a character shown below the top",
       script("ShowCharacter slot=2 face=0 x=400 y=10\n", "ShowCharacter slot=2 face=0 x=400 y=0\n"),
       "a.s: offset 0: a character shown at y 10, not 0"},
      {"a message sharing the id of the one before",
       script("SetMessageId id=1\nMessage text=\"あ\"\nMessage text=\"い\"\n",
              "SetMessageId id=1\nMessage text=\"あ\"\nSetMessageId id=2\nMessage text=\"い\"\n"),
       "a.s: offset 14: a Message without its own SetMessageId before it"},
      {"the first script of a new game missing",
       [](bool b) {
         // A new game starts start.s, and begin.s does not stand in for it.
         return GameFiles{{Folder::Script, {{b ? "begin.s" : "start.s", Asm("EndScript\n")}}}};
       },
       "script\\start.s: a new game starts it, but it is not made"},
      {"an inventory count off by one", [](bool b) { return FullInventory(b ? 230 : 231); },
       "system\\: 230 files, not 231"},
  };
  // Both folders of every case are checked. The broken one must report the expected text, and the
  // sound one must never report it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> broken = demo::CheckOutput(c.make(true));
    const std::vector<std::string> sound = demo::CheckOutput(c.make(false));
    std::string all;
    for (const std::string& f : broken) all += f + "\n";
    EXPECT_TRUE(Has(broken, c.expected)) << all;
    // The folder without the fault may break the rules that need a whole game, never this one.
    for (const std::string& f : sound) EXPECT_EQ(f.find(c.expected), std::string::npos) << f;
  }
  // The whole inventory with the old tour's stand-ins beside it counts clean.
  const std::vector<std::string> counts = demo::CheckInventory(FullInventory(231));
  // 231 system files and the other counts as listed give no failure.
  EXPECT_TRUE(counts.empty()) << counts.front();
}

// Texts drawn into pictures: a file's name (without case, anywhere in the text) or a debug label is reported, the
// story's own words are not.
TEST(DemoChecks, DrawnTextsNameNoFileAndNoDebugLabel) {
  using demo::Folder;
  // Known file names that a drawn text may not show. Matching ignores case and the extension.
  const demo::GameFiles files = {{Folder::Bmp, {{"bg01.bmp", Dummy()}, {"e001k2.bmp", Dummy()}}},
                                 {Folder::System, {{"title_bg.bmp", Dummy()}, {"obi.bmp", Dummy()}}},
                                 {Folder::Chara, {{"kad100a.bmp", Dummy()}}}};
  struct Case {
    const char* text;
    const char* expected;  // nullptr: no failure
  } const cases[] = {
      {"bg01", "bg01: a picture shows the file name bg01"},
      {"title_bg.bmp  (normal)", "title_bg.bmp  (normal): a picture shows the file name title_bg"},
      {"KAD100A", "KAD100A: a picture shows the file name kad100a"},
      {"e001k2  page 1  slot 1", "e001k2  page 1  slot 1: a picture shows a debug label"},
      {"Char 01", "Char 01: a picture shows a debug label"},
      {"frame 12", "frame 12: a picture shows a debug label"},
      {"obi", nullptr},  // names under four characters are words
      {"雪の朝", nullptr},
      {"MORIVANE", nullptr},
      {"page one", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text is checked on its own against the same files.
    const std::vector<std::string> failures = demo::CheckDrawnTexts(files, {c.text});
    if (c.expected == nullptr) {
      EXPECT_TRUE(failures.empty()) << failures.front();
    } else {
      EXPECT_TRUE(Has(failures, c.expected)) << (failures.empty() ? "nothing reported" : failures.front());
    }
  }
  // A text drawn many times is reported once.
  EXPECT_EQ(demo::CheckDrawnTexts(files, {"bg01", "bg01", "bg01"}).size(), 1u);
}

TEST(DemoChecks, ArchivesReadBackThroughTheEngineStages) {
  // b.bmp holds varied bytes, unlike the runs of 7 in a.bmp and c.bmp.
  const std::map<std::string, std::vector<uint8_t>> files = {
      {"a.bmp", std::vector<uint8_t>(5000, 7)},
      {"b.bmp",
       [] {
         std::vector<uint8_t> v(3000);
         // A byte pattern of i * 31 / 7, truncated to 8 bits.
         for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 31 / 7);
         return v;
       }()},
      {"c.bmp", std::vector<uint8_t>(5000, 7)}};  // stored once with a.bmp
  // Every file of one archive is packed with the same flags, and the built archive is dereferenced
  // as present.
  auto build = [&](uint32_t flags) {
    std::vector<PackInput> inputs;
    for (const auto& [name, bytes] : files) inputs.push_back({name, bytes, flags});
    return *BuildPackArchive(inputs);
  };
  // The stored bytes of entry i.
  auto storedAt = [](const std::vector<uint8_t>& archive, size_t i) {
    // A 16-byte header is followed by 48-byte entries. Bytes 32 to 34 of an entry are read as a
    // 24-bit little-endian offset of that entry's stored bytes.
    return archive[16 + 48 * i + 32] | archive[16 + 48 * i + 33] << 8 | archive[16 + 48 * i + 34] << 16;
  };
  struct Case {
    const char* what;
    uint32_t flags;
    bool sounds;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* expected;  // "" for a clean archive
  };
  // The names are in map order, so entries 0, 1 and 2 are a.bmp, b.bmp and c.bmp. Byte 40 of entry
  // 0 is its unpacked size, and flipping its low bit turns 5000 into 5001. Byte 48 past the header
  // is the first byte of entry 1's name. Damaging entry 0's stored block is reported on entry 2 as
  // well, since c.bmp shares that block. Flags 0x200 are 512 on a sound that must stay unstaged.
  const Case cases[] = {
      {"pictures staged as the demo packs them", 0x302, false, [](std::vector<uint8_t>&) {}, ""},
      {"scripts staged as the demo packs them", 0x10001, false, [](std::vector<uint8_t>&) {}, ""},
      {"sounds unstaged", 0, true, [](std::vector<uint8_t>&) {}, ""},
      {"a corrupted entry", 0x302, false, [&](std::vector<uint8_t>& a) { a[storedAt(a, 1) + 9] ^= 0x5A; },
       "bmp.dat: entry 1 b.bmp: "},
      {"a corrupted scrambled entry", 0x10001, false, [&](std::vector<uint8_t>& a) { a[storedAt(a, 0) + 4] ^= 1; },
       "bmp.dat: entry 0 a.bmp: "},
      {"an unpacked size that is not the file's", 0, false, [](std::vector<uint8_t>& a) { a[16 + 40] ^= 1; },
       "bmp.dat: entry 0 a.bmp: unpacked size 5001, the file has 5000"},
      {"a staged sound", 0x200, true, [](std::vector<uint8_t>&) {}, "bmp.dat: entry 0 a.bmp: a sound with flags 512"},
      {"a corrupted block two entries share", 0x302, false,
       [&](std::vector<uint8_t>& a) { a[storedAt(a, 0) + 9] ^= 0x5A; }, "bmp.dat: entry 2 c.bmp: "},
      {"an entry renamed", 0, false, [](std::vector<uint8_t>& a) { a[16 + 48] = 'd'; },
       "bmp.dat: entry 1 d.bmp: no file of that name was packed"},
      {"an entry named twice", 0, false, [](std::vector<uint8_t>& a) { a[16 + 48] = 'a'; },
       "bmp.dat: entry 1 a.bmp: repeats a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a freshly built archive, so no damage carries into the next case.
    std::vector<uint8_t> archive = build(c.flags);
    c.damage(archive);
    const std::vector<std::string> failures = demo::CheckArchive("bmp.dat", files, archive, c.sounds);
    std::string all;
    for (const std::string& f : failures) all += f + "\n";
    if (*c.expected) {
      EXPECT_TRUE(Has(failures, c.expected)) << all;
    } else {
      EXPECT_TRUE(failures.empty()) << all;
    }
  }
}

}  // namespace
