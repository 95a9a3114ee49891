// Shift-JIS (code page 932) conversion over glibc iconv "CP932", with the code table built once.
#include "platform/cp932.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/shift_jis.h"

namespace plat {
namespace {

// The one lead-byte test of the tree lives in platform/shift_jis.h, below every layer that walks text.
bool IsLead(uint8_t b) { return IsShiftJisLead(b); }
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Converts one whole input with a fresh descriptor; nullopt on any unconvertible or invalid sequence.
std::optional<std::string> IconvWhole(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  iconv_close(cd);
  // A non-zero count means irreversible (approximated) conversions, which we refuse too.
  if (r != 0 || srcLeft != 0) return std::nullopt;
  out.resize(out.size() - dstLeft);
  return out;
}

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

// One code at a time through a single descriptor to UTF-32: opening one per code made the table cost tens of
// milliseconds at every start of a tool. 0 where iconv has no exact mapping.
class CodeConverter {
 public:
  CodeConverter() : cd_(iconv_open("UTF-32LE", "CP932")) {}
  ~CodeConverter() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  CodeConverter(const CodeConverter&) = delete;
  CodeConverter& operator=(const CodeConverter&) = delete;

  char32_t Convert(const char* bytes, size_t size) {
    if (cd_ == kNone) return 0;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a refused code may leave state behind
    uint8_t out[16];
    char* src = const_cast<char*>(bytes);
    size_t srcLeft = size;
    char* dst = reinterpret_cast<char*>(out);
    size_t dstLeft = sizeof out;
    size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
    if (r != static_cast<size_t>(-1)) r = iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    // A non-zero count means irreversible (approximated) conversions, which we refuse too.
    if (r != 0 || srcLeft != 0 || sizeof out - dstLeft != 4) return 0;
    return char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_;
};

// Single bytes, then every lead x trail pair; 0 where iconv has no mapping.
struct CodeTable {
  std::array<char32_t, 256> single{};
  std::vector<char32_t> pairs = std::vector<char32_t>(256 * 256, 0);

  CodeTable() {
    CodeConverter convert;
    for (int b = 0; b < 256; ++b) {
      if (IsLead(static_cast<uint8_t>(b))) continue;
      char c = static_cast<char>(b);
      single[b] = convert.Convert(&c, 1);
    }
    for (int lead = 0; lead < 256; ++lead) {
      if (!IsLead(static_cast<uint8_t>(lead))) continue;
      for (int trail = 0; trail < 256; ++trail) {
        if (!IsTrail(static_cast<uint8_t>(trail))) continue;
        char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        pairs[lead * 256 + trail] = convert.Convert(two, 2);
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

std::optional<std::string> Utf8ToCp932(std::string_view s) { return IconvWhole("CP932", "UTF-8", s); }

}  // namespace plat
