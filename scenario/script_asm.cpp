// Script assembler and disassembler between the text form and the compiled command bytes.
#include "scenario/script_asm.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>

#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "scenario/script_command.h"

namespace scriptasm {
namespace {

using Kind = OperandKind;

// Gives the byte width of an operand kind: 1 for the 8-bit kinds, 2 for the 16-bit kinds, and 4
// for every other kind, including Target, which the label patching writes as 4 bytes.
int Width(Kind k) {
  switch (k) {
    case Kind::U8:
    case Kind::I8:
      return 1;
    case Kind::U16:
    case Kind::I16:
      return 2;
    default:
      return 4;
  }
}

// Writes the low `width` bytes of `v` little-endian at `at`. `out` must already reach that far;
// Assemble resizes to the whole header before any operand is written.
void Put(std::vector<uint8_t>& out, size_t at, int width, uint32_t v) {
  plat::WriteLe(out.data() + at, static_cast<size_t>(width), v);
}

uint32_t Get(std::span<const uint8_t> in, size_t at, int width) {
  return plat::ReadLe(in.data() + at, static_cast<size_t>(width));
}

// ---- text scanning ----

struct Cursor {
  // Scans one line of assembler text; `i` only moves forward.
  std::string_view s;
  size_t i = 0;
  bool AtEnd() const { return i >= s.size(); }
  // A '#' outside a string ends the line, so a comment leaves the cursor at its end.
  void SkipSpace() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    if (i < s.size() && s[i] == '#') i = s.size();
  }
  // May return an empty view when the next character is none of the word characters, such as '=',
  // ':' or '"'.
  std::string_view Word() {
    size_t start = i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '.' ||
                            s[i] == '-' || s[i] == '+')) {
      ++i;
    }
    return s.substr(start, i - start);
  }
};

// Accepts an optional sign and an optional 0x prefix on a magnitude up to 0xFFFFFFFF, so "-0x10"
// gives -16. A bare "0x" is read as decimal and fails at the 'x', and a doubled sign fails because
// from_chars takes no sign into an unsigned value.
bool ParseInt(std::string_view w, int64_t& v) {
  bool negative = false;
  if (!w.empty() && (w[0] == '-' || w[0] == '+')) {
    negative = w[0] == '-';
    w.remove_prefix(1);
  }
  int base = 10;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    w.remove_prefix(2);
  }
  if (w.empty()) return false;
  uint64_t u = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), u, base);
  if (ec != std::errc() || p != w.data() + w.size() || u > 0xFFFFFFFFull) return false;
  v = negative ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  return true;
}

// The range runs from the signed minimum to the unsigned maximum of the width, so either spelling
// is accepted. For width 1 that is -128 to 255, and "-1" writes 0xFF.
bool FitsWidth(int64_t v, int width) {
  const int64_t lo = -(int64_t{1} << (8 * width - 1));
  const int64_t hi = (int64_t{1} << (8 * width)) - 1;
  return v >= lo && v <= hi;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted string: UTF-8 runs become Shift-JIS, \xHH bytes are stored as they stand.
bool ParseString(Cursor& c, std::string& out, std::string& error) {
  // The caller has already checked that this character is the quote.
  ++c.i;  // opening quote
  std::string run;
  // Converts the pending UTF-8 run as a whole. It is flushed before each \x byte so that raw bytes
  // keep their place among the converted text.
  auto flush = [&]() {
    if (run.empty()) return true;
    auto sjis = plat::Utf8ToCp932(run);
    if (!sjis) {
      error = "text has a character without a Shift-JIS form";
      return false;
    }
    out += *sjis;
    run.clear();
    return true;
  };
  while (!c.AtEnd()) {
    char ch = c.s[c.i++];
    if (ch == '"') return flush();
    if (ch == '\\') {
      if (c.AtEnd()) break;
      char e = c.s[c.i++];
      if (e == '"' || e == '\\') {
        run += e;
      } else if (e == 'x' && c.i + 2 <= c.s.size() && HexDigit(c.s[c.i]) >= 0 && HexDigit(c.s[c.i + 1]) >= 0) {
        if (!flush()) return false;
        out += static_cast<char>(HexDigit(c.s[c.i]) * 16 + HexDigit(c.s[c.i + 1]));
        c.i += 2;
      } else {
        error = "unknown escape in string";
        return false;
      }
    } else {
      run += ch;
    }
  }
  // Each line is scanned on its own, so a string cannot continue onto the next line.
  error = "string without its closing quote";
  return false;
}

// A target operand named by a label whose offset is known only after every line is read: where its
// 4 bytes go, the label, and the line for the error message.
struct PendingTarget {
  size_t at;
  std::string label;
  int line;
};

}  // namespace

// Inverts every byte, so applying it twice gives back the input.
std::vector<uint8_t> Complement(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  for (auto& b : out) b = static_cast<uint8_t>(~b);
  return out;
}

// Lines are assembled in order, a label takes the offset of the next byte emitted, and label
// targets are patched once all lines are read. On failure the result is empty and `error`, if
// given, holds "line N: " and the reason.
std::optional<std::vector<uint8_t>> Assemble(std::string_view text, std::string* error) {
  std::vector<uint8_t> out;
  std::map<std::string, size_t, std::less<>> labels;
  std::vector<PendingTarget> pending;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  size_t pos = 0;
  // `<=` lets a final line without a newline be read; an empty last piece after a final newline is
  // skipped as blank.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    Cursor c{line};
    c.SkipSpace();
    if (c.AtEnd()) continue;
    std::string_view head = c.Word();
    if (head.empty()) return fail("expected an opcode name, a label or raw");
    // A label is a word followed directly by ':', with no space between them and nothing after it
    // on the line.
    if (c.i < line.size() && line[c.i] == ':') {
      ++c.i;
      std::string name(head);
      if (labels.count(name)) return fail("label '" + name + "' defined twice");
      labels[name] = out.size();
      c.SkipSpace();
      if (!c.AtEnd()) return fail("text after a label");
      continue;
    }
    // Bytes of a raw line are appended as they stand, with no header, and none of them is checked.
    if (head == "raw") {
      for (;;) {
        c.SkipSpace();
        if (c.AtEnd()) break;
        std::string_view w = c.Word();
        if (w.size() != 2 || HexDigit(w[0]) < 0 || HexDigit(w[1]) < 0) return fail("raw takes two-digit hex bytes");
        out.push_back(static_cast<uint8_t>(HexDigit(w[0]) * 16 + HexDigit(w[1])));
      }
      continue;
    }
    // Names are compared exactly, and an opcode with an empty name cannot be written by name. If
    // two layouts share a name, the higher index wins.
    int op = -1;
    for (int k = 0; k < kOpcodeCount; ++k) {
      if (!kOpcodeLayouts[k].name.empty() && kOpcodeLayouts[k].name == head) op = k;
    }
    if (op < 0) return fail("unknown opcode '" + std::string(head) + "'");
    const OpcodeLayout& layout = kOpcodeLayouts[op];
    const size_t start = out.size();
    // The header starts zero-filled, so an operand left out is 0. Byte 0 holds the opcode and byte
    // 1 holds the header length.
    out.resize(start + layout.fixedBytes, 0);
    out[start] = static_cast<uint8_t>(op);
    out[start + 1] = layout.fixedBytes;
    std::string str;
    std::set<std::string, std::less<>> seen;
    for (;;) {
      c.SkipSpace();
      if (c.AtEnd()) break;
      std::string_view name = c.Word();
      // The '=' must follow the operand name with no space between them.
      if (name.empty() || c.i >= line.size() || line[c.i] != '=') return fail("expected name=value");
      ++c.i;
      const Operand* operand = nullptr;
      for (const auto& o : layout) {
        if (name == o.name) operand = &o;
      }
      if (!operand) return fail(std::string(head) + " has no operand '" + std::string(name) + "'");
      if (!seen.insert(std::string(name)).second) return fail("operand '" + std::string(name) + "' given twice");
      // The string is kept until the end of the line because it goes after the header. Its length
      // must fit the single length byte.
      if (operand->kind == Kind::Text) {
        if (c.AtEnd() || line[c.i] != '"') return fail("operand '" + std::string(name) + "' takes a quoted string");
        std::string why;
        if (!ParseString(c, str, why)) return fail(why);
        if (str.size() > 255) return fail("string longer than 255 bytes");
        continue;
      }
      std::string_view value = c.Word();
      int64_t v = 0;
      // A target value that does not parse as a number is taken as a label and patched later; a
      // numeric target goes through the range check below like any other operand.
      if (operand->kind == Kind::Target && !value.empty() && !ParseInt(value, v)) {
        pending.push_back({start + operand->offset, std::string(value), lineNo});
        continue;
      }
      if (!ParseInt(value, v)) return fail("bad value for '" + std::string(name) + "'");
      const int width = Width(operand->kind);
      if (!FitsWidth(v, width)) return fail("value of '" + std::string(name) + "' out of range");
      Put(out, start + operand->offset, width, static_cast<uint32_t>(v));
    }
    // A layout with a length byte gets one even when no string was given, and its length is then
    // 0.
    if (layout.stringLengthByte >= 0) {
      out[start + static_cast<size_t>(layout.stringLengthByte)] = static_cast<uint8_t>(str.size());
      out.insert(out.end(), str.begin(), str.end());
    }
  }
  // An unknown label is reported against the line that used it, not the last line read.
  for (const auto& p : pending) {
    auto it = labels.find(p.label);
    if (it == labels.end()) {
      lineNo = p.line;
      return fail("unknown label '" + p.label + "'");
    }
    Put(out, p.at, 4, static_cast<uint32_t>(it->second));
  }
  return out;
}

namespace {

// The text form is used only when there are no control bytes and the conversion to UTF-8 and back
// gives the same bytes. Otherwise printable ASCII stays as it is and every other byte becomes
// \xHH, which ParseString reads back byte for byte.
std::string QuoteString(std::span<const uint8_t> bytes) {
  std::string raw(bytes.begin(), bytes.end());
  std::string text;
  bool asText = true;
  for (uint8_t b : bytes) {
    if (b < 0x20 || b == 0x7F) asText = false;
  }
  if (asText) {
    text = plat::Cp932ToUtf8(raw);
    auto back = plat::Utf8ToCp932(text);
    asText = back && *back == raw;
  }
  std::string out = "\"";
  if (asText) {
    for (char ch : text) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
  } else {
    char buf[8];
    for (uint8_t b : bytes) {
      if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
        out += static_cast<char>(b);
      } else {
        std::snprintf(buf, sizeof buf, "\\x%02x", b);
        out += buf;
      }
    }
  }
  return out + "\"";
}

// Each byte is written as two hex digits, the form Assemble's raw lines read back.
std::string RawLine(std::span<const uint8_t> bytes) {
  std::string out = "raw";
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, " %02x", b);
    out += buf;
  }
  return out;
}

// The offset gives the label, so offset 120 becomes L120. This is a valid word for Assemble's
// label syntax.
std::string LabelName(size_t offset) { return "L" + std::to_string(offset); }

// The named form of the command at offset, or nothing when the named form would not give back the same bytes.
std::optional<std::string> FormatCommand(std::span<const uint8_t> plain, size_t offset, const CommandExtent& extent,
                                         const std::set<size_t>& labelled) {
  // A command whose measured header length differs from its layout's fixed size has no named form.
  const uint8_t op = plain[offset];
  const OpcodeLayout& layout = kOpcodeLayouts[op];
  if (extent.headerLength != layout.fixedBytes) return std::nullopt;
  const auto cmd = plain.subspan(offset, extent.next - offset);
  std::string out(layout.name);
  // Marks the header bytes that the output accounts for: the opcode, the header length, the string
  // length byte, and each operand's bytes.
  std::vector<uint8_t> covered(layout.fixedBytes, 0);
  covered[0] = covered[1] = 1;
  if (layout.stringLengthByte >= 0) covered[static_cast<size_t>(layout.stringLengthByte)] = 1;
  for (const auto& o : layout) {
    out += ' ';
    out += o.name;
    out += '=';
    if (o.kind == Kind::Text) {
      out += QuoteString(cmd.subspan(extent.headerLength, extent.stringLength));
      continue;
    }
    const int width = Width(o.kind);
    for (int i = 0; i < width; ++i) covered[o.offset + i] = 1;
    const uint32_t v = Get(cmd, o.offset, width);
    switch (o.kind) {
      case Kind::I8:
        // The signed kinds are sign-extended, so an I8 byte 0xFF prints as -1. FitsWidth accepts
        // that value when the text is assembled again.
        out += std::to_string(static_cast<int8_t>(v));
        break;
      case Kind::I16:
        out += std::to_string(static_cast<int16_t>(v));
        break;
      case Kind::I32:
        out += std::to_string(static_cast<int32_t>(v));
        break;
      case Kind::Hex32: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08x", v);
        out += buf;
        break;
      }
      // A target that lands on a command start prints as its label; any other value prints as a
      // signed number.
      case Kind::Target:
        if (labelled.count(v)) {
          out += LabelName(v);
        } else {
          out += std::to_string(static_cast<int32_t>(v));
        }
        break;
      default:
        out += std::to_string(v);
        break;
    }
  }
  // Bytes that no operand reads must be 0, or the named form would lose them.
  for (size_t i = 0; i < covered.size(); ++i) {
    if (!covered[i] && cmd[i] != 0) return std::nullopt;
  }
  return out;
}

}  // namespace

std::string Disassemble(std::span<const uint8_t> plain) {
  // First pass: command starts, and the jump targets that land on one of them get a label.
  std::set<size_t> starts;
  // The first pass stops at the first place MeasureCommand rejects. Everything from there on is
  // the tail.
  std::vector<std::pair<size_t, CommandExtent>> commands;
  size_t offset = 0;
  while (offset < plain.size()) {
    auto extent = MeasureCommand(plain, offset);
    if (!extent) break;
    starts.insert(offset);
    commands.push_back({offset, *extent});
    offset = extent->next;
  }
  const size_t tail = offset;
  std::set<size_t> labelled;
  for (const auto& [at, extent] : commands) {
    for (const auto& o : kOpcodeLayouts[plain[at]]) {
      // Only target operands that lie wholly inside the measured header are read.
      if (o.kind != Kind::Target || o.offset + 4u > extent.headerLength) continue;
      const uint32_t target = Get(plain, at + o.offset, 4);
      // Targets that point between commands or past the end get no label, so FormatCommand prints
      // them as numbers.
      if (starts.count(target)) labelled.insert(target);
    }
  }
  std::string out;
  for (const auto& [at, extent] : commands) {
    if (labelled.count(at)) out += LabelName(at) + ":\n";
    auto named = FormatCommand(plain, at, extent, labelled);
    // A command without a named form is written as a raw line, and it still keeps its label line
    // above it.
    out += named ? *named : RawLine(plain.subspan(at, extent.next - at));
    out += '\n';
  }
  // A tail that is no complete command, 16 bytes a line.
  for (size_t at = tail; at < plain.size(); at += 16) {
    out += RawLine(plain.subspan(at, std::min<size_t>(16, plain.size() - at)));
    out += '\n';
  }
  return out;
}

}  // namespace scriptasm
