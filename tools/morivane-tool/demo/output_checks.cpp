// The generator's own checks on its output: a demo that breaks a rule is never written.
#include "demo/output_checks.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <thread>

#include "demo/picture_rules.h"
#include "engine/resource/pack_stages.h"
#include "engine/resource/resource_file.h"
#include "platform/threads.h"
#include "scenario/cg_name_table.h"
#include "scenario/message_markup.h"
#include "scenario/opcode_table.h"
#include "scenario/script_command.h"
#include "screens/scene_replay_screen.h"
#include "screens/script_name_table.h"

namespace demo {
namespace {

// 64 << 20 is 67,108,864 bytes; CheckSize accepts only totals strictly below it.
constexpr uint64_t kMaxDemoBytes = 64ull << 20;
// LookInViewer samples the middle of each 8 x 8 block, so every look holds 100 x 75 = 7,500
// samples.
constexpr int kScreenSamplesX = 100, kScreenSamplesY = 75;  // the viewer's 800 x 600 every 8 pixels

// Folds byte by byte with std::tolower. The script and name checks compare through it, so a script
// may name a file in any case.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Little-endian reads. ReadBmp calls them only after checking for at least 54 bytes, which covers
// every header offset it reads.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Runs work(i) for i in [0, count) on a few threads; each index's failures land in its own list, so the report keeps
// the order of the entries whatever thread checked them.
std::vector<std::string> InParallel(size_t count, const std::function<void(size_t, std::vector<std::string>&)>& work) {
  // Each index writes only its own list, so the workers share nothing but the next counter.
  std::vector<std::vector<std::string>> found(count);
  std::atomic<size_t> next{0};
  auto run = [&] {
    // The atomic post-increment hands out each index exactly once; a thread stops when the counter
    // passes count.
    for (size_t i = next++; i < count; i = next++) work(i, found[i]);
  };
  // hardware_concurrency may report 0, hence the max with 1. workers is at most 4, at most count,
  // and 0 when count is 0.
  const size_t workers = std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()), count});
  plat::RunAlongside(workers > 0 ? workers - 1 : 0, run);
  std::vector<std::string> all;
  // Merged in index order, not in the order the threads finished.
  for (auto& f : found) all.insert(all.end(), std::make_move_iterator(f.begin()), std::make_move_iterator(f.end()));
  return all;
}

// ---- Pictures ----

// The parts of a BMP the rules look at; nullopt (with the reason) for a file not in the one form the program reads.
struct Bmp {
  // The pointers point into the span given to ReadBmp and stay valid only while those bytes live.
  int width = 0, height = 0, bits = 0;
  const uint8_t* palette = nullptr;  // B, G, R, 0 per entry
  int paletteEntries = 0;
  const uint8_t* rows = nullptr;  // bottom row first
  size_t stride = 0;
  // Used on 24- and 32-bit sheets, where bits / 8 is the byte size of a pixel; Rgb reads the
  // palette formats.
  const uint8_t* Pixel(int x, int y) const {  // y from the top
    return rows + size_t(height - 1 - y) * stride + size_t(x) * size_t(bits / 8);
  }
};

std::optional<Bmp> ReadBmp(std::span<const uint8_t> f, std::string& why) {
  // Each rejection sets `why` through a comma expression and returns nullopt.
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return why = "not a BMP file", std::nullopt;
  if (Le32(&f[14]) != 40) return why = "its info header is not the 40-byte form", std::nullopt;
  Bmp b;
  b.width = int32_t(Le32(&f[18]));
  b.height = int32_t(Le32(&f[22]));
  b.bits = Le16(&f[28]);
  // A negative height, the top-down form, is refused here, along with zero sizes.
  if (b.width <= 0 || b.height <= 0) return why = "its height is not positive (bottom-up) or it is empty", std::nullopt;
  if (b.width > 0x4000 || b.height > 0x4000) return why = "wider or taller than 16384 pixels", std::nullopt;
  if (Le32(&f[30]) != 0) return why = "it is compressed", std::nullopt;
  if (b.bits != 1 && b.bits != 4 && b.bits != 8 && b.bits != 24 && b.bits != 32) {
    return why = std::to_string(b.bits) + " bits per pixel", std::nullopt;
  }
  // The palette must be full: 8 bits means 256 entries, so pixels start at 54 + 1024 = 1078; 24
  // and 32 bits have no palette and start at 54.
  b.paletteEntries = b.bits <= 8 ? 1 << b.bits : 0;
  const size_t offBits = 54 + size_t(b.paletteEntries) * 4;
  if (Le32(&f[10]) != offBits) return why = "its pixels do not start right after a full palette", std::nullopt;
  // Rows are padded to 4 bytes. For example, 801 pixels at 24 bits: (19224 + 31) / 32 * 4 = 2404
  // bytes, where 2403 would be unpadded.
  b.stride = (size_t(b.width) * size_t(b.bits) + 31) / 32 * 4;
  // The products stay small because width and height were capped at 16384 above.
  if (f.size() < offBits + b.stride * size_t(b.height)) return why = "its pixel rows are cut short", std::nullopt;
  b.palette = f.data() + 54;
  b.rows = f.data() + offBits;
  return b;
}

// The colour 0xRRGGBB of pixel (x, y), y from the top, through the palette for 1, 4 and 8 bits.
uint32_t Rgb(const Bmp& b, int x, int y) {
  const uint8_t* row = b.rows + size_t(b.height - 1 - y) * b.stride;
  const uint8_t* p;
  if (b.bits >= 24) {
    p = row + size_t(x) * size_t(b.bits / 8);
  } else {
    // Pixels are packed from the high bits down. At 4 bits, x = 2 gives shift 4 (high nibble) and
    // x = 3 gives shift 0; at 1 bit, x = 0 gives shift 7.
    const int perByte = 8 / b.bits, shift = 8 - b.bits * (x % perByte + 1);
    p = b.palette + 4 * ((row[x / perByte] >> shift) & ((1 << b.bits) - 1));
  }
  // Both pixels and palette entries are stored B, G, R, so byte 2 becomes the top channel of
  // 0xRRGGBB.
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool Inside(const Rect& c, int w, int h) {
  // A cell must be non-empty and lie wholly within the w x h sheet.
  return c.x >= 0 && c.y >= 0 && c.w > 0 && c.h > 0 && c.x + c.w <= w && c.y + c.h <= h;
}
bool Overlap(const Rect& a, const Rect& b) {
  // Half-open edges: (0, 0, 10 x 10) and (10, 0, 5 x 5) only touch, so they do not overlap.
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
std::string Describe(const Rect& c) {
  return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.w) + " x " +
         std::to_string(c.h) + ")";
}

// The first rule in PictureRules whose folder and pattern match wins, so the order of the rules
// decides which one applies.
const PictureRule* RuleFor(Folder folder, std::string_view name) {
  for (const PictureRule& rule : PictureRules()) {
    if (rule.folder == folder && MatchesPattern(rule.pattern, name)) return &rule;
  }
  return nullptr;
}

// Reports at most one failure per picture; every branch returns at its first finding.
void CheckKind(const Bmp& b, PictureKind kind, const std::string& file, std::vector<std::string>& failures) {
  const bool opaque = kind == PictureKind::Opaque || kind == PictureKind::Opaque24;
  if (opaque) {
    // Opaque accepts 24, 8 or 4 bits; Opaque24 accepts only 24.
    const bool bitsOk = kind == PictureKind::Opaque24 ? b.bits == 24 : b.bits == 24 || b.bits == 8 || b.bits == 4;
    if (!bitsOk) {
      failures.push_back(file + ": an opaque picture of " + std::to_string(b.bits) + " bits per pixel");
      return;
    }
    for (int i = 0; i < b.paletteEntries; ++i) {
      const uint8_t* e = b.palette + 4 * i;
      // Palette entries are B, G, R, so bytes 0, 255, 0 are pure green, the key colour.
      if (e[0] == 0 && e[1] == 255 && e[2] == 0) {
        failures.push_back(file + ": palette entry " + std::to_string(i) + " is the key colour (0,255,0)");
        return;
      }
    }
    // Paletted opaque pictures are judged by their palette alone; only 24-bit pixels are scanned
    // one by one.
    if (b.bits != 24) return;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const uint8_t* p = b.Pixel(x, y);
        if (p[0] == 0 && p[1] == 255 && p[2] == 0) {
          failures.push_back(file + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                             ") is the key colour (0,255,0) in an opaque picture");
          return;
        }
      }
    }
  } else if (kind == PictureKind::Alpha) {
    if (b.bits != 32) {
      failures.push_back(file + ": an alpha picture of " + std::to_string(b.bits) + " bits per pixel, not 32");
      return;
    }
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const uint8_t* p = b.Pixel(x, y);
        // A pixel with alpha 0 must be stored exactly as 00 FF 00 00; pixels with any other alpha
        // are not checked here.
        if (p[3] == 0 && (p[0] != 0 || p[1] != 255 || p[2] != 0)) {
          failures.push_back(file + ": transparent pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                             ") is not the bytes 00 FF 00 00");
          return;
        }
      }
    }
  } else {
    // Any kind other than opaque or alpha is a mask here: 8 bits with a palette of greys only.
    if (b.bits != 8) {
      failures.push_back(file + ": a mask of " + std::to_string(b.bits) + " bits per pixel, not 8");
      return;
    }
    for (int i = 0; i < b.paletteEntries; ++i) {
      const uint8_t* e = b.palette + 4 * i;
      if (e[0] != e[1] || e[1] != e[2]) {
        failures.push_back(file + ": mask palette entry " + std::to_string(i) + " is not grey");
        return;
      }
    }
  }
}

void CheckPictureInto(Folder folder, const std::string& name, std::span<const uint8_t> bytes,
                      std::vector<std::string>& failures) {
  // Reports name the file with its folder prefix, such as "system\x.bmp".
  const std::string file = FolderName(folder) + name;
  const PictureRule* rule = RuleFor(folder, name);
  if (rule == nullptr) {
    failures.push_back(file + ": no picture rule names it");
    return;
  }
  std::string why;
  const std::optional<Bmp> bmp = ReadBmp(bytes, why);
  if (!bmp) {
    failures.push_back(file + ": " + why);
    return;
  }
  const std::string size = std::to_string(bmp->width) + " x " + std::to_string(bmp->height);
  const std::string wanted = std::to_string(rule->width) + " x " + std::to_string(rule->height);
  // An exact rule wants the very size; any other rule only caps it. A size failure does not stop
  // the checks after it.
  if (rule->exact && (bmp->width != rule->width || bmp->height != rule->height)) {
    failures.push_back(file + ": " + size + ", not " + wanted);
  } else if (!rule->exact && (bmp->width > rule->width || bmp->height > rule->height)) {
    failures.push_back(file + ": " + size + ", larger than " + wanted);
  }
  CheckKind(*bmp, rule->kind, file, failures);
  // Cells from both lists must lie inside the sheet; only separateCells are also compared in pairs
  // below.
  for (const auto* cells : {&rule->cells, &rule->separateCells}) {
    for (const Rect& c : *cells) {
      if (!Inside(c, bmp->width, bmp->height))
        failures.push_back(file + ": cell " + Describe(c) + " outside the sheet");
    }
  }
  for (size_t i = 0; i < rule->separateCells.size(); ++i) {
    for (size_t j = i + 1; j < rule->separateCells.size(); ++j) {
      if (Overlap(rule->separateCells[i], rule->separateCells[j])) {
        failures.push_back(file + ": cells " + Describe(rule->separateCells[i]) + " and " +
                           Describe(rule->separateCells[j]) + " overlap");
      }
    }
  }
  // The region and text checks read the fourth byte, so they run only on 32-bit sheets.
  if (bmp->bits != 32) return;
  for (const AlphaRegion& region : rule->alphaRegions) {
    if (!Inside(region.rect, bmp->width, bmp->height)) {
      failures.push_back(file + ": region " + Describe(region.rect) + " outside the sheet");
      continue;
    }
    for (int y = region.rect.y; y < region.rect.y + region.rect.h; ++y) {
      for (int x = region.rect.x; x < region.rect.x + region.rect.w; ++x) {
        const uint8_t a = bmp->Pixel(x, y)[3];
        if (a < region.minAlpha || a > region.maxAlpha) {
          failures.push_back(file + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has alpha " +
                             std::to_string(a) + " inside " + Describe(region.rect) + ", which needs " +
                             std::to_string(region.minAlpha) + "-" + std::to_string(region.maxAlpha));
          // Moves y past the region and then breaks, which ends both loops: one report per region.
          y = region.rect.y + region.rect.h;
          break;
        }
      }
    }
  }
  for (const Rect& region : rule->plainRegions) {
    if (!Inside(region, bmp->width, bmp->height)) {
      failures.push_back(file + ": region " + Describe(region) + " outside the sheet");
      continue;
    }
    // All 4 bytes, alpha included, must equal the region's top-left pixel.
    const uint8_t* first = bmp->Pixel(region.x, region.y);
    bool plain = true;
    for (int y = region.y; plain && y < region.y + region.h; ++y) {
      for (int x = region.x; plain && x < region.x + region.w; ++x)
        plain = std::memcmp(bmp->Pixel(x, y), first, 4) == 0;
    }
    if (!plain) failures.push_back(file + ": region " + Describe(region) + " is not of one colour");
  }
  for (const Rect& cell : rule->textCells) {
    // A cell outside the sheet was already reported by the cell loop above.
    if (!Inside(cell, bmp->width, bmp->height)) continue;  // reported with the cells
    // The ground is the cell's commonest pixel; on a plate (a ground of alpha 128 and up) ink is what stands apart
    // from it in colour.
    std::map<uint32_t, int> counts;
    for (int y = cell.y; y < cell.y + cell.h; ++y) {
      for (int x = cell.x; x < cell.x + cell.w; ++x) ++counts[Le32(bmp->Pixel(x, y))];
    }
    // The ground is the commonest 32-bit value. On a tie, max_element keeps the first, which is
    // the smallest value in the ordered map.
    const uint32_t ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    // Pixels under alpha 128 are never ink. On a see-through ground, every pixel of alpha 128 or
    // more is ink. On a plate, a pixel is ink when some channel differs from the ground by more
    // than 64; for example, white on ground 0xFF203870 differs by 143 in blue.
    auto ink = [&](const uint8_t* p) {
      if (p[3] < 128) return false;
      if (ground >> 24 < 128) return true;
      for (int i = 0; i < 3; ++i) {
        // Le32 puts B in the lowest byte of ground, so p[i] meets the channel ground >> (8 * i).
        if (std::abs(int(p[i]) - int(ground >> (8 * i) & 255)) > 64) return true;
      }
      return false;
    };
    // Only the first and last rows holding ink count, and gaps between them are included: ink on
    // rows 5 and 18 stands 14 rows tall.
    int first = -1, last = -1;
    for (int y = cell.y; y < cell.y + cell.h; ++y) {
      for (int x = cell.x; x < cell.x + cell.w; ++x) {
        if (ink(bmp->Pixel(x, y))) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    }
    const int rows = first < 0 ? 0 : last - first + 1;
    if (rows < rule->inkRows) {
      failures.push_back(file + ": the text of cell " + Describe(cell) + " stands " + std::to_string(rows) +
                         " rows tall, under " + std::to_string(rule->inkRows));
    }
  }
}

// ---- Scripts ----

std::string WithExtension(std::string_view name, std::string_view ending) {
  // Replaces everything from the last dot, or appends when there is none: "door" becomes
  // "door.ogg", and "a.b.wav" becomes "a.b.ogg".
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot)) + std::string(ending);
}

// The folder a loading command reads from, and the name it asks that folder for ("" when the command loads nothing).
struct Load {
  Folder folder;
  std::string name;
  size_t limit;  // longest name its field holds
};
std::optional<Load> LoadOf(uint8_t opcode, std::string_view name) {
  // An empty name loads nothing. Sound names get ".ogg" whatever ending the script wrote. Voices
  // allow 255 bytes, every other load 127.
  if (name.empty()) return std::nullopt;
  switch (static_cast<Opcode>(opcode)) {
    case Opcode::LoadScript:
      return Load{Folder::Script, std::string(name), 127};
    case Opcode::LoadBackground:
    case Opcode::LoadDayBackground:
    case Opcode::LoadOverlay:
      return Load{Folder::Bmp, std::string(name), 127};
    case Opcode::LoadCharacter:
      return Load{Folder::Chara, std::string(name), 127};
    case Opcode::PlayBgm:
    case Opcode::PlayBgmFadeIn:
      return Load{Folder::Bgm, WithExtension(name, ".ogg"), 127};
    case Opcode::PlayVoice:
      return Load{Folder::Voice, WithExtension(name, ".ogg"), 255};
    case Opcode::PlaySe:
    case Opcode::PlaySeFadeIn:
      return Load{Folder::Se, WithExtension(name, ".ogg"), 127};
    default:
      return std::nullopt;
  }
}

// The commands whose text is checked for CP932 bytes, line lengths and tag sounds.
bool IsShownText(Opcode op) { return op == Opcode::Message || op == Opcode::BalloonMessage || op == Opcode::AddChoice; }

// The first byte of a half-width katakana (or of no character at all) in CP932 text, or npos. The program takes every
// byte from 0x80 up for a lead byte, so such a character would swallow the byte after it.
size_t BadCp932At(std::string_view text) {
  // Leads 0x81-0x9F and 0xE0-0xFC take two bytes, and their trail byte is not examined. 0x80,
  // 0xA0-0xDF and 0xFD-0xFF return at once, as does a lead on the last byte.
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    if (b < 0x80) {
      ++i;
    } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      if (i + 1 >= text.size()) return i;
      i += 2;
    } else {
      return i;
    }
  }
  return std::string_view::npos;
}

// Lines of shown text: the visible bytes between line breaks ("＄"), tags left out and ruby counted by its base.
std::vector<size_t> VisibleLines(const std::string& text) {
  // Starts with one empty line, so even empty text yields {0} and CheckScript's max_element always
  // has an element.
  std::vector<size_t> lines(1, 0);
  const char* p = text.c_str();
  const char* end = p + text.size();
  bool inRuby = false;  // between the second '<' and the '>' of "<base<ruby>"
  int rubyMarks = 0;
  while (p < end) {
    if (*p == '#') {
      // A tag is skipped by its measured length, at least 1 so the loop always advances.
      p += std::max(1, MeasureTextTag(p).length);
      continue;
    }
    if (IsLineBreakMark(p)) {
      lines.push_back(0);
      // The break mark "＄" is one two-byte CP932 character.
      p += 2;
      continue;
    }
    if (*p == '<') {
      // Every '<' is dropped, and the second starts the ruby. For "<雪<ゆき>", only the two bytes of
      // 雪 are counted.
      if (++rubyMarks == 2) inRuby = true;
      ++p;
      continue;
    }
    if (*p == '>' && inRuby) {
      inRuby = false;
      rubyMarks = 0;
      ++p;
      continue;
    }
    // At least 1, so a byte that CharacterBytes cannot size still moves the walk on.
    const int n = std::max(1, CharacterBytes(p));
    if (!inRuby) lines.back() += size_t(n);
    p += n;
  }
  return lines;
}

// Names of sounds inside text tags: "#b(n)name#" an effect, "#v(n)name#" a voice.
std::vector<Load> TagSounds(std::string_view text) {
  std::vector<Load> sounds;
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    // "#b(2)door#" yields se door.ogg and "#v(1)a01#" yields voice a01.ogg. The name runs from
    // after ')' to the next '#'.
    if (b == '#' && i + 2 < text.size() && (text[i + 1] == 'b' || text[i + 1] == 'v') && text[i + 2] == '(') {
      const size_t close = text.find(')', i);
      const size_t hash = close == std::string_view::npos ? close : text.find('#', close);
      // An open tag without ')' and a closing '#' ends the scan; any sounds found before it are
      // kept.
      if (hash == std::string_view::npos) break;
      const std::string_view name = text.substr(close + 1, hash - close - 1);
      if (!name.empty()) {
        // Tag sounds are held to the 255-byte limit whichever folder they name.
        sounds.push_back({text[i + 1] == 'b' ? Folder::Se : Folder::Voice, WithExtension(name, ".ogg"), 255});
      }
      i = hash + 1;
      continue;
    }
    // Steps over two-byte characters whole, matching BadCp932At's lead ranges.
    i += (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
  }
  return sounds;
}

// The ordering rules of the story, walked over one script's commands in file order. The walk is straight-line: a jump
// neither carries the state to its target nor ends the walk, so the state at every command is that of the command
// above it in the file. The demo's scripts put every branch after the commands that make it valid (a game over is
// followed by its own background), so this reading holds for them; at the start of a script the stage is taken as
// whole and every character slot as loaded, as a script may follow any other.
class OrderWalk {
 public:
  // Keeps references to the file name and the failure list; both must outlive the walk, as they do
  // in CheckScript.
  OrderWalk(const std::string& file, std::vector<std::string>& failures) : file_(file), failures_(failures) {}

  void Step(Opcode op, const uint8_t* cmd, size_t at) {
    const std::string where = file_ + ": offset " + std::to_string(at) + ": ";
    // Byte 2 is the character slot for the character commands and the mode for SetAppMode.
    const uint8_t b2 = cmd[2];
    switch (op) {
      case Opcode::Transition:
        // Reports first, then takes the base away: a second Transition with no background between
        // them is reported too.
        NeedsBase(where, "Transition");
        BaseGone("a transition");
        break;
      case Opcode::TintFade:
        BaseGone("a tint fade");
        break;
      case Opcode::SetAppMode:
        if (b2 == kPrologue) BaseGone("the prologue");
        if (b2 == kDateCard) BaseAndCharactersGone("the date card");
        if (b2 == kAnn) BaseAndCharactersGone("the ann sequence");
        if (b2 == kGameOver) BaseAndCharactersGone("the game over");
        break;
      case Opcode::Eyecatch:
        BaseAndCharactersGone("the eyecatch");
        break;
      case Opcode::ChapterCurtain:
        BaseAndCharactersGone("the chapter curtain");
        break;
      case Opcode::LoadBackground:
      case Opcode::LoadDayBackground:
      case Opcode::FillPicture:
      case Opcode::BlackOut:
      case Opcode::ClearCharacters:
        // Any background command, FillPicture, BlackOut or ClearCharacters restores the base. None
        // of them reloads freed character slots.
        baseGoneBy_.clear();
        break;
      case Opcode::LoadCharacter:
        // Only slots 0-31 are tracked; slot 3, for example, sets bit 8. Higher slots pass
        // unchecked.
        if (b2 < 32) loaded_ |= 1u << b2;
        break;
      case Opcode::ShowCharacter:
      case Opcode::ShowCharacterFaded:
        NeedsBase(where, op == Opcode::ShowCharacter ? "ShowCharacter" : "ShowCharacterFaded");
        if (b2 < 32 && (loaded_ & (1u << b2)) == 0) {
          failures_.push_back(where + "slot " + std::to_string(b2) + " shown after " + freedBy_ +
                              " freed it, without LoadCharacter again");
        }
        // Only ShowCharacter has its y at offset 6 checked; ShowCharacterFaded is not.
        if (op == Opcode::ShowCharacter && ScriptCommand::Int16(cmd, 6) != 0) {
          failures_.push_back(where + "a character shown at y " + std::to_string(ScriptCommand::Int16(cmd, 6)) +
                              ", not 0");
        }
        break;
      case Opcode::BalloonMessage:
        afterBalloon_ = true;
        break;
      case Opcode::SetWindowStyle:
        // Any SetWindowStyle clears the flag, whatever style it sets.
        afterBalloon_ = false;
        break;
      case Opcode::SetMessageId:
        idPending_ = true;
        break;
      case Opcode::Message:
        if (afterBalloon_) failures_.push_back(where + "a message after a balloon without SetWindowStyle 0 first");
        // Each Message uses up the pending id, so two Messages after one SetMessageId report the
        // second.
        if (!idPending_) failures_.push_back(where + "a Message without its own SetMessageId before it");
        idPending_ = false;
        break;
      default:
        break;
    }
  }

 private:
  // The SetAppMode values that Step compares with byte 2.
  static constexpr uint8_t kPrologue = 26, kDateCard = 38, kAnn = 42, kGameOver = 45;

  void NeedsBase(const std::string& where, const char* what) {
    if (!baseGoneBy_.empty()) {
      failures_.push_back(where + what + " after " + baseGoneBy_ + " without a background command or ClearCharacters");
      baseGoneBy_.clear();  // one report per gap
    }
  }
  void BaseGone(const char* by) { baseGoneBy_ = by; }
  void BaseAndCharactersGone(const char* by) {
    baseGoneBy_ = by;
    // freedBy_ names the latest sequence that freed the slots; ShowCharacter reports quote it.
    freedBy_ = by;
    loaded_ = 0;
  }

  const std::string& file_;
  std::vector<std::string>& failures_;
  std::string baseGoneBy_;  // what took the base frame away, empty while it is there
  std::string freedBy_;
  uint32_t loaded_ = ~0u;  // character slots loaded since the last sequence freed them
  bool afterBalloon_ = false;
  bool idPending_ = false;
};

void CheckScript(const std::string& file, const std::vector<uint8_t>& stored,
                 std::map<Folder, std::set<std::string>>& made, std::map<int32_t, std::string>& messageIds,
                 std::set<uint8_t>& opcodes, std::vector<std::string>& failures) {
  // Stored scripts are inverted byte by byte (~b) before they are measured.
  std::vector<uint8_t> plain(stored.size());
  std::transform(stored.begin(), stored.end(), plain.begin(), [](uint8_t b) { return uint8_t(~b); });
  const std::span<const uint8_t> script(plain);
  struct Command {
    size_t at;
    CommandExtent extent;
  };
  std::vector<Command> commands;
  std::set<size_t> starts;
  // The first pass only measures commands, so the second pass can test jump targets against every
  // command start, forward ones included.
  for (size_t at = 0; at < plain.size();) {
    const uint8_t op = plain[at];
    const auto extent = IsValidOpcode(op) ? MeasureCommand(script, at) : std::nullopt;
    if (!extent) {
      failures.push_back(file + ": a command at offset " + std::to_string(at) + " cannot be measured");
      // Measuring stops at the first unknown or unmeasurable command; nothing after it is checked,
      // and no offset after it counts as a start.
      break;
    }
    commands.push_back({at, *extent});
    starts.insert(at);
    at = extent->next;
  }
  auto needName = [&](const Load& load, const std::string& where) {
    // made holds the lower-cased names of every folder, built before any script is checked.
    if (!made[load.folder].contains(Lower(load.name))) {
      failures.push_back(where + "loads " + load.name + ", which the demo does not make");
    }
  };
  OrderWalk order(file, failures);
  // Begins at 0 for each script and changes only through SetWindowStyle, in file order.
  uint8_t windowStyle = 0;  // 0 the horizontal window; 1 and 2 the vertical text
  for (const Command& c : commands) {
    const uint8_t* cmd = plain.data() + c.at;
    const Opcode op = static_cast<Opcode>(cmd[0]);
    opcodes.insert(cmd[0]);
    // Missing-file reports name only the script; the others give the offset through `at`.
    const std::string where = file + ": ";
    const std::string at = file + ": offset " + std::to_string(c.at) + ": ";
    std::string_view field(reinterpret_cast<const char*>(cmd + c.extent.headerLength), c.extent.stringLength);
    // The text ends at the first NUL inside the string field.
    const std::string_view text = field.substr(0, std::min(field.size(), field.find('\0')));
    if (auto load = LoadOf(cmd[0], text)) {
      needName(*load, where);
      // A character also needs its companion picture in chara\: "kado01.bmp" needs "kado01f.bmp".
      if (op == Opcode::LoadCharacter) needName({Folder::Chara, WithExtension(text, "f.bmp"), 127}, where);
      if (load->name.size() > load->limit) {
        failures.push_back(at + "name " + load->name + " longer than " + std::to_string(load->limit) + " bytes");
      }
      if (text.find_first_of("\\/") != std::string_view::npos) {
        failures.push_back(at + "name " + std::string(text) + " has a folder part");
      }
      if (std::any_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) {
        failures.push_back(at + "name " + std::string(text) + " is not ASCII");
      }
    }
    if (IsShownText(op)) {
      // A bad byte is reported once and skips the other text checks, since lines and tags could
      // not be measured reliably.
      if (const size_t bad = BadCp932At(text); bad != std::string_view::npos) {
        failures.push_back(at + "shown text has a half-width katakana or stray byte at byte " + std::to_string(bad));
      } else {
        for (const Load& sound : TagSounds(text)) needName(sound, where);
        const std::vector<size_t> lines = VisibleLines(std::string(text));
        const size_t longest = *std::max_element(lines.begin(), lines.end());
        // The 255-byte limit counts the whole text, tags and ruby included.
        if (op == Opcode::Message && text.size() > 255) {
          failures.push_back(at + "a message of " + std::to_string(text.size()) + " bytes, over 255");
        }
        if (op == Opcode::Message && windowStyle == 0) {
          size_t rows = 0;
          // Each line wraps at 46 bytes, and an empty line still takes a row: lines of 50 and 10
          // bytes take (95 / 46 =) 2 + 1 = 3 rows and pass.
          for (size_t l : lines) rows += std::max<size_t>(1, (l + 45) / 46);
          if (rows > 3)
            failures.push_back(at + "a horizontal message of " + std::to_string(rows) + " lines of 46 bytes, over 3");
        }
        // Balloon lines are counted by breaks alone, with no wrapping.
        if (op == Opcode::BalloonMessage && lines.size() > 5) {
          failures.push_back(at + "a balloon of " + std::to_string(lines.size()) + " lines, over 5");
        }
        if (op == Opcode::AddChoice && longest > 36) {
          failures.push_back(at + "a choice of " + std::to_string(longest) + " bytes, over 36");
        }
      }
    }
    for (const Operand& o : kOpcodeLayouts[cmd[0]]) {
      if (o.kind != OperandKind::Target) continue;
      // Every Target operand must hit a measured command start; a jump into the middle of a
      // command is reported.
      const uint32_t target = ScriptCommand::Uint32(cmd, o.offset);
      if (!starts.contains(target)) {
        failures.push_back(at + kOpcodeLayouts[cmd[0]].name.data() + std::string(" jumps to offset ") +
                           std::to_string(target) + ", which is not the start of a command");
      }
    }
    if (op == Opcode::SetMessageId) {
      const int32_t id = ScriptCommand::Int32(cmd, 4);
      // The stubs' ids, 50000 and up, are inside this range.
      if (id < 0 || id > 59999) failures.push_back(at + "message id " + std::to_string(id) + " outside 0-59999");
      // messageIds is shared by all scripts, so a reused id is reported in the later script and
      // names the first script that set it.
      auto [it, fresh] = messageIds.emplace(id, file);
      if (!fresh) failures.push_back(file + ": message id " + std::to_string(id) + " is also set in " + it->second);
    }
    // Set after this command's own text checks, so the new style governs only the Messages after
    // it.
    if (op == Opcode::SetWindowStyle) windowStyle = cmd[2];
    order.Step(op, cmd, c.at);
  }
}

}  // namespace

std::string FolderName(Folder folder) {
  // Prefixes end in a backslash. The game directory's files sit at the top, so it gets "".
  switch (folder) {
    case Folder::Script:
      return "script\\";
    case Folder::Bmp:
      return "bmp\\";
    case Folder::Chara:
      return "chara\\";
    case Folder::Voice:
      return "voice\\";
    case Folder::Bgm:
      return "bgm\\";
    case Folder::Se:
      return "se\\";
    case Folder::System:
      return "system\\";
    case Folder::Game:
      break;
  }
  return "";
}

std::vector<std::string> CheckNames(const GameFiles& files) {
  std::vector<std::string> failures;
  for (const auto& [folder, names] : files) {
    std::map<std::string, std::string> seen;  // lower-case -> as made
    for (const auto& [name, bytes] : names) {
      const std::string file = FolderName(folder) + name;
      // The name must be non-empty and use only letters, digits, '_', '-' and '.'.
      const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
      });
      if (!plain) failures.push_back(file + ": a name of other characters than a-z A-Z 0-9 _ - .");
      // Files outside the game directory go into archives, whose entry names must stay within 31
      // bytes.
      if (folder != Folder::Game && name.size() > 31)
        failures.push_back(file + ": an archive entry name over 31 bytes");
      // Duplicates are looked for per folder; the report names the first spelling seen.
      auto [it, fresh] = seen.emplace(Lower(name), name);
      if (!fresh) failures.push_back(file + ": the same name as " + it->second + " without case");
    }
  }
  return failures;
}

// What `read` makes of a file of `folder` by its name; nothing for a file that is not there.
template <typename T, typename Read>
std::function<std::optional<T>(const std::string&)> ReaderOf(const GameFiles& files, Folder folder, Read read) {
  // Captures files by reference, so the GameFiles must outlive the returned function. The lookup
  // is exact-case, unlike DemoGame::Read.
  return [&files, folder, read](const std::string& name) -> std::optional<T> {
    auto inFolder = files.find(folder);
    if (inFolder == files.end()) return std::nullopt;
    auto found = inFolder->second.find(name);
    if (found == inFolder->second.end()) return std::nullopt;
    return read(found->second);
  };
}

std::vector<std::string> CheckPictures(const GameFiles& files) {
  struct Item {
    Folder folder;
    const std::string* name;
    const std::vector<uint8_t>* bytes;
  };
  std::vector<Item> items;
  for (Folder folder : {Folder::System, Folder::Bmp, Folder::Chara}) {
    auto found = files.find(folder);
    if (found == files.end()) continue;
    for (const auto& [name, bytes] : found->second) items.push_back({folder, &name, &bytes});
  }
  // Per-picture failures come first, in folder and name order; stack and gallery failures follow.
  std::vector<std::string> failures = InParallel(items.size(), [&](size_t i, std::vector<std::string>& out) {
    CheckPictureInto(items[i].folder, *items[i].name, *items[i].bytes, out);
  });
  std::vector<std::string> stacks = CheckStacks(ReaderOf<int>(files, Folder::System, PictureHeight));
  failures.insert(failures.end(), stacks.begin(), stacks.end());
  std::vector<std::string> gallery = CheckGallery(ReaderOf<ViewerLook>(files, Folder::Bmp, LookInViewer));
  failures.insert(failures.end(), gallery.begin(), gallery.end());
  return failures;
}

std::vector<std::string> CheckPicture(Folder folder, const std::string& name, std::span<const uint8_t> bytes) {
  std::vector<std::string> failures;
  CheckPictureInto(folder, name, bytes, failures);
  return failures;
}

std::optional<int> PictureHeight(std::span<const uint8_t> bytes) {
  std::string why;
  const std::optional<Bmp> bmp = ReadBmp(bytes, why);
  return bmp ? std::optional<int>(bmp->height) : std::nullopt;
}

std::optional<ViewerLook> LookInViewer(std::span<const uint8_t> bytes) {
  std::string why;
  const std::optional<Bmp> bmp = ReadBmp(bytes, why);
  if (!bmp) return std::nullopt;
  constexpr int kStep = 8;
  ViewerLook look{bmp->width, bmp->height, {}};
  look.screen.reserve(size_t(kScreenSamplesX) * kScreenSamplesY);
  // The viewer's placement: centred along a side of at most the screen's, from the picture's edge along a longer one.
  const int viewX = bmp->width <= 800 ? 400 - bmp->width / 2 : 0,
            viewY = bmp->height <= 600 ? 300 - bmp->height / 2 : 0;
  for (int sy = 0; sy < kScreenSamplesY; ++sy) {
    for (int sx = 0; sx < kScreenSamplesX; ++sx) {
      // Sample (sx, sy) reads screen point (8sx + 4, 8sy + 4); samples off the picture read 0, the
      // same as black.
      const int x = kStep * sx + kStep / 2 - viewX, y = kStep * sy + kStep / 2 - viewY;
      const bool shown = x >= 0 && y >= 0 && x < std::min(bmp->width, 800) && y < std::min(bmp->height, 600);
      look.screen.push_back(shown ? Rgb(*bmp, x, y) : 0);
    }
  }
  return look;
}

bool SharesAGallerySlot(std::string_view name) {
  const int entry = FindCgEntry(name);
  if (entry < 0) return false;
  // The row is entry / kCgVariants; a second name in the row means the slot holds more than one
  // picture.
  const auto& row = CgNameTable()[size_t(entry / kCgVariants)];
  return row[1] != nullptr;
}

std::vector<std::string> CheckGallery(const std::function<std::optional<ViewerLook>(const std::string&)>& lookOf) {
  // Two samples differ visibly when a channel moves by more than this; two variants when this share of the screen
  // does (a face changing its mouth alone stays under it).
  constexpr int kVisibleStep = 32;
  constexpr size_t kPercentDiffering = 5;
  std::vector<std::string> failures;
  for (const auto& row : CgNameTable()) {
    // Rows with a single picture are skipped, as are names lookOf cannot read.
    if (row[1] == nullptr) continue;
    std::vector<std::pair<std::string, ViewerLook>> looks;
    for (const char* name : row) {
      if (name == nullptr) break;
      if (std::optional<ViewerLook> look = lookOf(name)) looks.emplace_back(name, std::move(*look));
    }
    // The last picture of a slot may be large; every picture before it must fit 800 x 600.
    for (size_t v = 0; v + 1 < looks.size(); ++v) {
      const auto& [name, look] = looks[v];
      if (look.width > 800 || look.height > 600) {
        failures.push_back("bmp\\" + name + ": " + std::to_string(look.width) + " x " + std::to_string(look.height) +
                           ", larger than the screen, before " + looks.back().first +
                           " in its gallery slot: the viewer never steps on from a large picture");
      }
    }
    for (size_t a = 0; a < looks.size(); ++a) {
      for (size_t b = a + 1; b < looks.size(); ++b) {
        const std::vector<uint32_t>&p = looks[a].second.screen, &q = looks[b].second.screen;
        size_t differing = 0;
        for (size_t i = 0; i < p.size() && i < q.size(); ++i) {
          // Channels B, G and R; a sample counts once however many of its channels move.
          for (int shift : {0, 8, 16}) {
            if (std::abs(int(p[i] >> shift & 255) - int(q[i] >> shift & 255)) > kVisibleStep) {
              ++differing;
              break;
            }
          }
        }
        // With 7,500 samples, fewer than 375 differing samples (under 5%) report the later picture
        // of the pair.
        if (differing * 100 < p.size() * kPercentDiffering) {
          failures.push_back("bmp\\" + looks[b].first + ": in the gallery's viewer it looks like " + looks[a].first +
                             " (" + std::to_string(differing * 100 / std::max<size_t>(1, p.size())) +
                             "% of the screen differs, under " + std::to_string(kPercentDiffering) + "%)");
        }
      }
    }
  }
  return failures;
}

std::vector<std::string> CheckStacks(const std::function<std::optional<int>(const std::string&)>& heightOf) {
  std::vector<std::string> failures;
  // Days 1-29, written as two digits ("01"), replace the first "DD" of each pattern; pictures that
  // cannot be read are skipped.
  for (int day = 1; day <= 29; ++day) {
    const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
    for (const auto& stack : StackedPictures()) {
      struct Span {
        std::string name;
        int top, bottom;
      };
      std::vector<Span> spans;
      for (const StackedPicture& piece : stack) {
        std::string name(piece.pattern);
        if (const size_t at = name.find("DD"); at != std::string::npos) name.replace(at, 2, dd);
        if (const std::optional<int> height = heightOf(name))
          spans.push_back({name, piece.centreY - *height / 2, piece.centreY - *height / 2 + *height});
      }
      for (size_t i = 0; i < spans.size(); ++i) {
        for (size_t j = i + 1; j < spans.size(); ++j) {
          if (spans[i].top < spans[j].bottom && spans[j].top < spans[i].bottom) {
            failures.push_back("system\\" + spans[i].name + ": overlaps " + spans[j].name + " on the date card");
          }
        }
      }
    }
  }
  return failures;
}

std::vector<std::string> CheckScripts(const GameFiles& files) {
  std::vector<std::string> failures;
  std::map<Folder, std::set<std::string>> made;  // lower-case names
  for (const auto& [folder, names] : files) {
    for (const auto& [name, bytes] : names) made[folder].insert(Lower(name));
  }
  std::map<int32_t, std::string> messageIds;
  std::set<uint8_t> opcodes;
  if (auto scripts = files.find(Folder::Script); scripts != files.end()) {
    for (const auto& [file, stored] : scripts->second) CheckScript(file, stored, made, messageIds, opcodes, failures);
  }
  // Every valid opcode must be run by some script, so the demo exercises each command at least
  // once.
  for (int op = 0; op < kOpcodeCount; ++op) {
    if (IsValidOpcode(uint8_t(op)) && !opcodes.contains(uint8_t(op))) {
      failures.push_back("script\\: no script runs opcode " + std::to_string(op) + " " +
                         std::string(kOpcodeLayouts[op].name));
    }
  }
  return failures;
}

std::vector<std::string> CheckProgramScripts(const GameFiles& files) {
  std::vector<std::string> failures;
  std::set<std::string> made;
  if (auto scripts = files.find(Folder::Script); scripts != files.end()) {
    for (const auto& [name, bytes] : scripts->second) made.insert(Lower(name));
  }
  auto need = [&](const std::string& name, const std::string& by) {
    if (!made.contains(Lower(name)))
      failures.push_back("script\\" + name + ": " + by + " starts it, but it is not made");
  };
  need("start.s", "a new game");
  // Index 0 of the scene table is skipped; the scenes start at 1.
  for (size_t scene = 1; scene < SceneScriptTable.size(); ++scene) need(SceneScriptTable[scene], "the scene list");
  auto system = files.find(Folder::System);
  // The listed scripts are needed only when the script check's picture exists, found by its exact
  // case.
  if (system != files.end() && system->second.contains("scene_Dug.bmp")) {
    for (int i = 1; i <= kScriptNameCount; ++i) need(ScriptNameTable()[size_t(i)], "the script check");
  }
  return failures;
}

std::vector<std::string> CheckInventory(const GameFiles& files) {
  struct Count {
    Folder folder;
    size_t files;
  };
  // With the script check screen: its grid picture in system\ and a stub for every listed script.
  constexpr Count kCounts[] = {{Folder::System, 231}, {Folder::Bmp, 361},  {Folder::Chara, 768},  {Folder::Bgm, 24},
                               {Folder::Se, 12},      {Folder::Voice, 39}, {Folder::Script, 267}, {Folder::Game, 2}};
  std::vector<std::string> failures;
  for (const Count& want : kCounts) {
    size_t have = 0;
    if (auto found = files.find(want.folder); found != files.end()) {
      have += found->second.size();
    }
    if (have != want.files) {
      const std::string place = want.folder == Folder::Game ? "game directory" : FolderName(want.folder);
      failures.push_back(place + ": " + std::to_string(have) + " files, not " + std::to_string(want.files));
    }
  }
  if (auto game = files.find(Folder::Game); game != files.end()) {
    for (const auto& [name, bytes] : game->second) {
      if (name != "morivane_op.mpg" && name != "staffroll.mpg") {
        failures.push_back(name + ": not one of the two movies the game directory holds");
      }
    }
  }
  return failures;
}

std::vector<std::string> CheckDrawnTexts(const GameFiles& files, const std::vector<std::string>& texts) {
  std::set<std::string> stems;
  for (const auto& [folder, named] : files) {
    for (const auto& [name, bytes] : named) {
      // The stem runs up to the last dot, or is the whole name when there is none; stems under 4
      // bytes are ignored.
      const std::string stem = Lower(name.substr(0, name.rfind('.')));
      if (stem.size() >= 4) stems.insert(stem);
    }
  }
  static constexpr std::string_view kDebugWords[] = {"page ", "slot ", "frame ", "row ", "variant ", "char "};
  std::vector<std::string> failures;
  std::set<std::string> reported;
  for (const std::string& text : texts) {
    const std::string lower = Lower(text);
    // Texts are judged once each, without regard to case.
    if (!reported.insert(lower).second) continue;
    for (const std::string& stem : stems) {
      if (lower.find(stem) != std::string::npos) failures.push_back(text + ": a picture shows the file name " + stem);
    }
    for (std::string_view word : kDebugWords) {
      const size_t at = lower.find(word);
      // A debug label is one of these words followed directly by a digit: "Page 3" matches, while
      // "page three" does not.
      if (at != std::string::npos && at + word.size() < lower.size() &&
          std::isdigit(static_cast<unsigned char>(lower[at + word.size()])))
        failures.push_back(text + ": a picture shows a debug label");
    }
  }
  return failures;
}

std::vector<std::string> CheckOutput(const GameFiles& files) {
  // Names, pictures, scripts, program scripts and then inventory. CheckDrawnTexts, CheckArchive
  // and CheckSize are not part of this call.
  std::vector<std::string> failures = CheckNames(files);
  for (auto part : {CheckPictures(files), CheckScripts(files), CheckProgramScripts(files), CheckInventory(files)}) {
    failures.insert(failures.end(), part.begin(), part.end());
  }
  return failures;
}

FileDigest DigestOf(std::span<const uint8_t> bytes) {
  // Two independent multiply-and-shift lanes over 8-byte words, the tail zero-padded; the size is kept beside them.
  uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
  auto mix = [&](uint64_t w) {
    a = (a ^ w) * 0x9E3779B97F4A7C15ull;
    a ^= a >> 32;
    b = (b + w) * 0xC2B2AE3D27D4EB4Full;
    b ^= b >> 29;
  };
  size_t i = 0;
  // Whole 8-byte words are read in host byte order.
  for (uint64_t w; i + 8 <= bytes.size(); i += 8) {
    std::memcpy(&w, bytes.data() + i, 8);
    mix(w);
  }
  uint64_t tail = 0;
  if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  // Runs even when the size is a multiple of 8, mixing a zero word. Because the size is kept,
  // inputs that differ only in trailing zeros still differ: 13 bytes mix one word, then 5 bytes
  // padded with 3 zeros.
  mix(tail);
  return {bytes.size(), a, b};
}

std::vector<std::string> CheckArchive(std::string_view archiveName,
                                      const std::map<std::string, std::vector<uint8_t>>& files,
                                      std::span<const uint8_t> archive, bool sounds) {
  std::map<std::string, FileDigest> digests;
  // Digests the files first, so the overload below compares every entry by size and the two lanes.
  for (const auto& [name, bytes] : files) digests.emplace(name, DigestOf(bytes));
  return CheckArchive(archiveName, digests, archive, sounds);
}

std::vector<std::string> CheckArchive(std::string_view archiveName, const std::map<std::string, FileDigest>& files,
                                      std::span<const uint8_t> archive, bool sounds) {
  const std::string head(archiveName);
  if (archive.size() < kPackHeaderSize || std::memcmp(archive.data(), kPackMagic, 8) != 0) {
    return {head + ": no PACKDAT. header"};
  }
  // The entry count is at offset 12, and it must equal the number of files given.
  const uint32_t count = Le32(archive.data() + 12);
  if (count != files.size()) {
    return {head + ": " + std::to_string(count) + " entries for " + std::to_string(files.size()) + " files"};
  }
  // Counted in 64 bits, so a huge count cannot wrap past the size test.
  if (kPackHeaderSize + uint64_t(count) * kPackEntrySize > archive.size()) return {head + ": the index is cut short"};
  // Entries whose stored bytes are shared are decoded once and compared with each of their files.
  struct Stored {
    uint32_t offset, flags, unpacked, stored;
    // The whole record is the key, so only entries that agree on offset, flags and both sizes
    // share a decode.
    auto operator<=>(const Stored&) const = default;
  };
  struct Reader {
    std::string entry;
    const FileDigest* original;
  };
  std::map<Stored, std::vector<Reader>> blocks;
  std::vector<std::string> failures;
  std::set<std::string> named;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rec = archive.data() + kPackHeaderSize + size_t(i) * kPackEntrySize;
    const char* nameField = reinterpret_cast<const char*>(rec);
    const std::string name(nameField, strnlen(nameField, 32));
    const std::string entry = head + ": entry " + std::to_string(i) + " " + name;
    // Each record holds a 32-byte name, then offset, flags (low 24 bits kept), unpacked size and
    // stored size.
    const Stored at{Le32(rec + 32), Le32(rec + 36) & 0xFFFFFF, Le32(rec + 40), Le32(rec + 44)};
    auto original = files.find(name);
    // A 32-byte name means the field holds no terminating zero.
    if (name.size() == 32) {
      failures.push_back(entry + ": name without its zero");
    } else if (!named.insert(name).second) {
      failures.push_back(entry + ": repeats a name");
    } else if (original == files.end()) {
      failures.push_back(entry + ": no file of that name was packed");
    } else if (sounds && (at.flags != 0 || at.unpacked != at.stored)) {
      failures.push_back(entry + ": a sound with flags " + std::to_string(at.flags) + ", unpacked " +
                         std::to_string(at.unpacked) + " and stored " + std::to_string(at.stored) + " bytes");
    } else if (uint64_t(at.offset) + at.stored > archive.size()) {
      failures.push_back(entry + ": reaches past the archive");
    } else if (at.unpacked != original->second.size) {
      failures.push_back(entry + ": unpacked size " + std::to_string(at.unpacked) + ", the file has " +
                         std::to_string(original->second.size));
    } else {
      // Only entries that pass every record check reach decoding, and each is reported at most
      // once above.
      blocks[at].push_back({entry, &original->second});
    }
  }
  std::vector<const std::pair<const Stored, std::vector<Reader>>*> work;
  for (const auto& block : blocks) work.push_back(&block);
  std::vector<std::string> decoded = InParallel(work.size(), [&](size_t i, std::vector<std::string>& out) {
    const auto& [at, readers] = *work[i];
    ByteBlock block;
    // Sized for the larger of the two sizes, and at least 1, so the copy of the stored bytes fits.
    if (!block.Allocate(std::max<size_t>({size_t(at.unpacked), size_t(at.stored), 1}))) throw std::bad_alloc();
    std::memcpy(block.data(), archive.data() + at.offset, at.stored);
    bool refused = false;
    if (at.flags == 0) {
      // With flags 0 the copied bytes are used as they are, cut to the unpacked size.
      block.Shrink(at.unpacked);
    } else {
      block.Shrink(at.stored);
      const StageResult result = UndoPackStages(at.flags, block);
      if (result == StageResult::NoMemory) throw std::bad_alloc();
      refused = result != StageResult::Ok;
    }
    // A refused block reports each of its entries; otherwise its digest, size included, must equal
    // each file's own.
    const FileDigest decoded = refused ? FileDigest{} : DigestOf(block.span());
    for (const Reader& r : readers) {
      if (refused) {
        out.push_back(r.entry + ": its stages refuse the bytes");
      } else if (decoded != *r.original) {
        out.push_back(r.entry + ": does not decode back to the file's bytes");
      }
    }
  });
  failures.insert(failures.end(), decoded.begin(), decoded.end());
  return failures;
}

std::string CheckSize(uint64_t bytesWritten) {
  // An empty string means the size is within the limit; exactly 67,108,864 bytes fails.
  if (bytesWritten < kMaxDemoBytes) return {};
  return "demo: " + std::to_string(bytesWritten) + " bytes on disk, not under 64 MB";
}

}  // namespace demo
