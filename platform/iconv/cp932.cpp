// Shift-JIS (code page 932) conversion over glibc iconv "CP932", with the code table built once.
#include "platform/cp932.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/shift_jis.h"

namespace plat {
namespace {

// The one lead-byte test of the tree lives in platform/shift_jis.h, below every layer that walks text.
bool IsLead(uint8_t b) { return IsShiftJisLead(b); }
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Runs one input through cd; nullopt on any unconvertible or invalid sequence.
std::optional<size_t> Run(iconv_t cd, std::string_view in, char* out, size_t outBytes) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a refused input may leave state behind
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out;
  size_t dstLeft = outBytes;
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  // A non-zero count means irreversible (approximated) conversions, which we refuse too.
  if (r != 0 || srcLeft != 0) return std::nullopt;
  return outBytes - dstLeft;
}

// iconv_open reads its conversion module from a file: once the process is out of descriptors it fails, and every
// box would read as U+FFFD. Both descriptors are opened while the process starts and kept, each behind a lock (a
// descriptor holds its shift state). Never closed: a worker may still convert while the process exits.
struct Descriptor {
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  Descriptor(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  std::mutex mutex;
  const iconv_t cd;
};

Descriptor& ToUtf32() {
  static Descriptor& d = *new Descriptor("UTF-32LE", "CP932");
  return d;
}

Descriptor& FromUtf8() {
  static Descriptor& d = *new Descriptor("CP932", "UTF-8");
  return d;
}

[[maybe_unused]] const bool openedAtStart = (ToUtf32(), FromUtf8(), true);

// One code to UTF-32, the caller holding the descriptor's lock. 0 where iconv has no exact mapping.
char32_t Convert(iconv_t cd, const char* bytes, size_t size) {
  uint8_t u[16];
  if (cd == Descriptor::kNone) return 0;
  if (Run(cd, std::string_view(bytes, size), reinterpret_cast<char*>(u), sizeof u) != 4u) return 0;
  return char32_t(u[0] | u[1] << 8 | u[2] << 16 | uint32_t(u[3]) << 24);
}

// Single bytes, then every lead x trail pair; 0 where iconv has no mapping.
struct CodeTable {
  std::array<char32_t, 256> single{};
  std::vector<char32_t> pairs = std::vector<char32_t>(256 * 256, 0);

  // One code at a time through the one kept descriptor: opening one per code made the table cost tens of
  // milliseconds at every start of a tool.
  CodeTable() {
    Descriptor& d = ToUtf32();
    std::lock_guard lock(d.mutex);
    for (int b = 0; b < 256; ++b) {
      if (IsLead(static_cast<uint8_t>(b))) continue;
      char c = static_cast<char>(b);
      single[b] = Convert(d.cd, &c, 1);
    }
    for (int lead = 0; lead < 256; ++lead) {
      if (!IsLead(static_cast<uint8_t>(lead))) continue;
      for (int trail = 0; trail < 256; ++trail) {
        if (!IsTrail(static_cast<uint8_t>(trail))) continue;
        char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        pairs[lead * 256 + trail] = Convert(d.cd, two, 2);
      }
    }
  }
};

const CodeTable& Table() {
  static const CodeTable table;
  return table;
}

}  // namespace

char32_t Cp932CodeToUnicode(uint16_t code) {
  const CodeTable& t = Table();
  if (code < 0x100) return t.single[code];
  return t.pairs[code];
}

std::string Cp932ToUtf8(std::string_view s) {
  // ASCII is itself in both; names and most tool output need no table at all.
  bool ascii = true;
  for (char ch : s) ascii = ascii && static_cast<uint8_t>(ch) < 0x80;
  if (ascii) return std::string(s);
  const CodeTable& t = Table();
  std::string out;
  out.reserve(s.size() * 3 / 2);
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<uint8_t>(s[i]);
    char32_t c = 0;
    size_t used = 1;
    if (IsLead(b)) {
      if (i + 1 < s.size() && IsTrail(static_cast<uint8_t>(s[i + 1]))) {
        c = t.pairs[b * 256 + static_cast<uint8_t>(s[i + 1])];
        used = 2;
      }
    } else if (b == 0) {
      out += '\0';
      ++i;
      continue;
    } else {
      c = t.single[b];
    }
    AppendUtf8(out, c != 0 ? c : U'\uFFFD');
    i += used;
  }
  return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view s) {
  Descriptor& d = FromUtf8();
  std::string out(s.size() * 4 + 8, '\0');
  std::lock_guard lock(d.mutex);
  if (d.cd == Descriptor::kNone) return std::nullopt;
  const std::optional<size_t> size = Run(d.cd, s, out.data(), out.size());
  if (!size) return std::nullopt;
  out.resize(*size);
  return out;
}

namespace {

// One walk for both forms: a character that decodes is kept (as UTF-8, or as its CP932 bytes), anything else is
// written as \xHH byte by byte; a lead byte whose pair does not decode goes alone, and its trail is looked at again.
template <bool kUtf8>
std::string Shown(std::string_view s) {
  const CodeTable& t = Table();
  std::string out;
  out.reserve(s.size() * 3 / 2);
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    char32_t c = 0;
    size_t used = 1;
    if (IsLead(b)) {
      if (i + 1 < s.size()) {
        c = t.pairs[b * 256 + static_cast<uint8_t>(s[i + 1])];
        used = 2;
      }
    } else if (b >= 0x20 && b != 0x7F) {
      c = t.single[b];
    }
    if (c == 0) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
      continue;
    }
    if constexpr (kUtf8) {
      AppendUtf8(out, c);
    } else {
      out.append(s.substr(i, used));
    }
    i += used;
  }
  return out;
}

}  // namespace

std::string ShownName(std::string_view cp932) { return Shown<true>(cp932); }
std::string ShownNameCp932(std::string_view cp932) { return Shown<false>(cp932); }
std::string ShownUtf8(std::string_view utf8) {
  const std::optional<std::string> cp932 = Utf8ToCp932(utf8);
  return ShownName(cp932 ? std::string_view(*cp932) : utf8);
}

}  // namespace plat
