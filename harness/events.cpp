// Events file parser: each line checked whole (names, numbers and their ranges) before anything runs.
#include "harness/events.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>

#include "harness/app_mode_names.h"
#include "platform/cp932.h"

namespace harness {
namespace {

constexpr int kScreenWidth = 800, kScreenHeight = 600;
constexpr int kMaxCount = 100'000'000;  // frames or ms of one event; far beyond any play, far below overflow

// Only spaces and tabs separate words, and a run of them yields no empty word: " a\t b " gives
// {"a", "b"}; the views point into s, which must outlive them.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

std::optional<int> Number(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole word must be a number: "12x", "+3" and " 3" are refused, "-3" is taken, and a value
  // past int gives an error and so nullopt.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // This lowers ASCII letters only, enough for extensions such as ".PNG".
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// A word of the file quoted in a message, shown as a name is (plat::ShownUtf8): a damaged or hostile file puts no
// control sequence on the terminal. At most 40 bytes of it, cut before a character, not inside one.
std::string Quoted(std::string_view word) {
  constexpr size_t kMostShown = 40;
  size_t cut = std::min(word.size(), kMostShown);
  while (cut > 0 && cut < word.size() && (static_cast<uint8_t>(word[cut]) & 0xC0) == 0x80) --cut;
  return "'" + plat::ShownUtf8(word.substr(0, cut)) + (cut < word.size() ? "...'" : "'");
}

// Parses one line without its comment; returns the reason when it is bad.
std::optional<std::string> ParseLine(std::string_view line, int number, std::vector<PlayEvent>& out) {
  std::vector<std::string_view> w = Words(line);
  if (w.empty()) return std::nullopt;
  const std::string_view verb = w[0];
  PlayEvent e;
  e.kind = EventKind::State;
  e.line = number;
  auto arity = [&](size_t min, size_t max) -> std::optional<std::string> {
    // w is never empty here, so w.size() - 1 is the argument count; when there are too many, the
    // first extra word is named.
    if (w.size() - 1 < min) return Quoted(verb) + " needs " + std::to_string(min) + " argument(s)";
    if (w.size() - 1 > max) return "extra argument " + Quoted(w[max + 1]) + " after " + Quoted(verb);
    return std::nullopt;
  };
  auto count = [&](std::string_view s, int min, int max, int& into) -> std::optional<std::string> {
    auto v = Number(s);
    if (!v) return Quoted(s) + " is not a whole number";
    if (*v < min || *v > max) {
      return Quoted(s) + " is outside " + std::to_string(min) + ".." + std::to_string(max);
    }
    into = *v;
    return std::nullopt;
  };
  // x is held to 0..799 and y to 0..599; click passes 3 to allow its frame count after the point.
  auto point = [&](size_t maxArgs = 2) -> std::optional<std::string> {
    if (auto bad = arity(2, maxArgs)) return bad;
    if (auto bad = count(w[1], 0, kScreenWidth - 1, e.a)) return "x " + *bad;
    if (auto bad = count(w[2], 0, kScreenHeight - 1, e.b)) return "y " + *bad;
    return std::nullopt;
  };
  auto key = [&]() -> std::optional<std::string> {
    if (auto bad = arity(1, 1)) return bad;
    auto vk = KeyFromName(w[1]);
    if (!vk) return "unknown key " + Quoted(w[1]);
    e.a = *vk;
    return std::nullopt;
  };

  std::optional<std::string> bad;
  if (verb == "frames" || verb == "ms") {
    e.kind = verb == "frames" ? EventKind::Frames : EventKind::Ms;
    bad = arity(1, 1);
    if (!bad) bad = count(w[1], 0, kMaxCount, e.a);
  } else if (verb == "until-mode") {
    e.kind = EventKind::UntilMode;
    bad = arity(1, 2);
    if (!bad) {
      auto mode = AppModeFromName(w[1]);
      // An unknown mode returns at once; the frame limit defaults and, when given, must be at
      // least 1.
      if (!mode) return "unknown mode " + Quoted(w[1]);
      e.a = static_cast<int>(*mode);
      e.b = kDefaultUntilFrames;
      if (w.size() == 3) bad = count(w[2], 1, kMaxCount, e.b);
    }
  } else if (verb == "move" || verb == "click" || verb == "rclick" || verb == "mclick" || verb == "down" ||
             verb == "up") {
    e.kind = verb == "move"     ? EventKind::Move
             : verb == "click"  ? EventKind::Click
             : verb == "rclick" ? EventKind::RightClick
             : verb == "mclick" ? EventKind::MiddleClick
             : verb == "down"   ? EventKind::Down
                                : EventKind::Up;
    if (e.kind == EventKind::Click) {
      // A person's click holds the button over a few frames; FRAMES says how many.
      e.c = kDefaultClickFrames;
      bad = point(3);
      if (!bad && w.size() == 4) bad = count(w[3], 1, kMaxCount, e.c);
    } else {
      bad = point();
    }
  } else if (verb == "wheel") {
    e.kind = EventKind::Wheel;
    bad = arity(1, 1);
    if (!bad) bad = count(w[1], -1000, 1000, e.a);
    // A count of zero passes the range check, so it is refused separately.
    if (!bad && e.a == 0) bad = "'wheel 0' turns nothing";
  } else if (verb == "key" || verb == "hold" || verb == "release") {
    e.kind = verb == "key" ? EventKind::Key : verb == "hold" ? EventKind::Hold : EventKind::Release;
    bad = key();
  } else if (verb == "script") {
    e.kind = EventKind::Script;
    bad = arity(1, 1);
    if (!bad) {
      auto name = plat::Utf8ToCp932(w[1]);
      if (!name || name->size() > 127) return "the script name needs a CP932 form of at most 127 bytes";
      e.text = *name;
    }
  } else if (verb == "type") {
    // The text is the rest of the line as written, so it may hold '#' and spaces.
    size_t start = line.find("type") + 4;
    if (start < line.size()) ++start;  // the one separating space or tab
    auto text = plat::Utf8ToCp932(line.substr(start));
    if (!text) return "the text has a character without a CP932 form";
    e.kind = EventKind::Type;
    e.text = *text;
  } else if (verb == "answer") {
    e.kind = EventKind::Answer;
    bad = arity(1, 1);
    if (!bad) {
      const std::string_view a = w[1];
      if (a == "yes" || a == "ok") {
        e.a = 1;
      } else if (a == "no" || a == "cancel") {
        e.a = 0;
      } else {
        return "answer must be yes, no, ok or cancel, not " + Quoted(a);
      }
    }
  } else if (verb == "close" || verb == "quit" || verb == "state") {
    e.kind = verb == "close" ? EventKind::Close : verb == "quit" ? EventKind::Quit : EventKind::State;
    bad = arity(0, 0);
  } else if (verb == "save" || verb == "load") {
    e.kind = verb == "save" ? EventKind::Save : EventKind::Load;
    // A save takes any words after its slot as the comment.
    bad = arity(1, verb == "save" ? w.size() : 1);
    if (!bad) bad = count(w[1], 0, 59, e.a);
    if (!bad && w.size() > 2) {
      // The comment is the rest of the line after the slot number, spaces inside it kept.
      const size_t at = static_cast<size_t>(w[2].data() - line.data());
      std::string_view comment = line.substr(at);
      while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\t')) comment.remove_suffix(1);
      auto text = plat::Utf8ToCp932(comment);
      if (!text) return "the comment has a character without a CP932 form";
      // The limit counts CP932 bytes after conversion, so a double-byte character uses two of the
      // 50.
      if (text->size() > 50) return "the comment is " + std::to_string(text->size()) + " bytes in CP932, more than 50";
      e.text = *text;
    }
  } else if (verb == "shot") {
    e.kind = EventKind::Shot;
    bad = arity(1, 1);
    if (!bad) {
      const std::filesystem::path p{std::string(w[1])};
      const std::string ext = Lower(p.extension().string());
      if (ext != ".png" && ext != ".pam") return "a shot is a .png or .pam file, not " + Quoted(w[1]);
      // An absolute path or any ".." component is refused, keeping the shot below the output
      // folder; the extension check ignores case.
      if (p.is_absolute()) return "the shot " + Quoted(w[1]) + " must be a path below the output folder";
      for (const auto& part : p) {
        if (part == "..") return "the shot " + Quoted(w[1]) + " must be a path below the output folder";
      }
      e.text = std::string(w[1]);
    }
  } else {
    return "unknown event " + Quoted(verb);
  }
  // Errors from arity, count and point land here; the event is added only when the whole line
  // passed.
  if (bad) return bad;
  out.push_back(std::move(e));
  return std::nullopt;
}

}  // namespace

std::optional<int> KeyFromName(std::string_view name) {
  struct Named {
    std::string_view name;
    int vk;
  };
  // Names are upper case and case-sensitive; "return" is unknown.
  static constexpr Named kKeys[] = {
      {"RETURN", 13}, {"ESCAPE", 27}, {"SPACE", 32}, {"UP", 38},      {"DOWN", 40}, {"LEFT", 37},
      {"RIGHT", 39},  {"PRIOR", 33},  {"NEXT", 34},  {"CONTROL", 17}, {"MENU", 18},
  };
  for (const auto& k : kKeys) {
    if (k.name == name) return k.vk;
  }
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
    return name[0];  // letters and digits are their own key numbers
  }
  if (name.size() >= 2 && name[0] == 'F') {
    auto n = Number(name.substr(1));
    // "F12" gives 123; "F0", "F13", "F01" and "F-1" are all refused.
    if (n && *n >= 1 && *n <= 12 && name[1] != '0') return 111 + *n;  // F1 is 112
  }
  return std::nullopt;
}

std::optional<std::vector<PlayEvent>> ParseEvents(std::string_view text, std::string* error) {
  std::vector<PlayEvent> events;
  int number = 0;
  size_t pos = 0;
  // A text ending in a newline yields one last empty line, which parses to nothing; an empty text
  // gives no events.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // CRLF line ends are accepted by dropping the carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> w = Words(line);
    // A type line keeps its '#', but every other line is cut there, so a save comment ends at its
    // first '#'.
    if (w.empty() || w[0] != "type") {
      if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    }
    if (auto bad = ParseLine(line, number, events)) {
      // The first bad line stops the parse and nothing is returned; the message is set only when
      // error is not null.
      if (error != nullptr) *error = "line " + std::to_string(number) + ": " + *bad;
      return std::nullopt;
    }
    if (end == text.size()) break;
  }
  return events;
}

}  // namespace harness
