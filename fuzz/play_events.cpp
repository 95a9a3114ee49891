// Fuzz target: the events file of `morivane-tool play`. A file is either read whole into events that keep to the
// grammar's ranges, or refused with the number of a line it has.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "harness/events.h"

namespace {

// The screen is 800 by 600. (799, 599) passes, and (800, 0) or (0, -1) traps.
bool InScreen(const harness::PlayEvent& e) { return e.a >= 0 && e.a < 800 && e.b >= 0 && e.b < 600; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Counted as newlines plus one: "a\nb\n" has 3 lines, and text with no newline has 1.
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::string error;
  const auto events = harness::ParseEvents(text, &error);
  if (!events) {
    // A refusal must begin with "line " followed by a number from 1 to the line count.
    if (error.rfind("line ", 0) != 0) __builtin_trap();
    const int line = std::atoi(error.c_str() + 5);
    if (line < 1 || line > lines) __builtin_trap();
    return 0;
  }
  int previous = 0;
  for (const harness::PlayEvent& e : *events) {
    // An event's lines never go backwards, though several events may share a line.
    if (e.line < 1 || e.line > lines || e.line < previous) __builtin_trap();
    previous = e.line;
    switch (e.kind) {
      case harness::EventKind::Move:
      case harness::EventKind::Click:
      case harness::EventKind::RightClick:
      case harness::EventKind::MiddleClick:
      case harness::EventKind::Down:
      case harness::EventKind::Up:
        if (!InScreen(e)) __builtin_trap();
        break;
      case harness::EventKind::Save:
      case harness::EventKind::Load:
        // Save and load slots run from 0 to 59.
        if (e.a < 0 || e.a >= 60) __builtin_trap();
        break;
      case harness::EventKind::Frames:
      case harness::EventKind::Ms:
        if (e.a < 0) __builtin_trap();
        break;
      case harness::EventKind::Wheel:
        // A wheel step is never 0 and stays within ±1000.
        if (e.a == 0 || e.a < -1000 || e.a > 1000) __builtin_trap();
        break;
      case harness::EventKind::Script:
        // Script text is 1 to 127 bytes long.
        if (e.text.empty() || e.text.size() > 127) __builtin_trap();
        break;
      case harness::EventKind::Shot:
        // A shot stays below the output folder.
        if (e.text.empty() || e.text[0] == '/' || e.text == ".." || e.text.rfind("../", 0) == 0 ||
            e.text.find("/../") != std::string::npos) {
          __builtin_trap();
        }
        break;
      // Other kinds carry no checked range.
      default:
        break;
    }
  }
  return 0;
}
