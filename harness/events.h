// The events file of `morivane-tool play`: one event a line, `#` starts a comment, blank lines are skipped.
//
//   frames N | ms N | until-mode NAME [MAX]                 time (MAX frames, 3600 by default)
//   move X Y | click X Y [FRAMES] | rclick X Y | mclick X Y mouse, 800x600 screen coordinates (left, right, middle);
//                                                           click holds the left button over FRAMES frames (3), the
//                                                           others over one
//   down X Y | up X Y                                       the left button alone
//   wheel N                                                 N notches, negative up
//   key NAME | hold NAME | release NAME                     RETURN ESCAPE SPACE UP DOWN LEFT RIGHT PRIOR NEXT CONTROL
//                                                           MENU F1-F12 A-Z 0-9
//   script NAME                                             the story starts at the named script
//   type TEXT                                               UTF-8 text for the next text prompt (the rest of the
//                                                           line, `#` included)
//   answer yes|no|ok|cancel                                 how message boxes are answered from then on
//   close | quit                                            the close box; the session ending (SIGTERM)
//   shot FILE                                               the window image, FILE.png or FILE.pam, a relative path
//   state                                                   one state line on standard output
//   save N [COMMENT] | load N                               the save and load of slot N (0-59), as the save and
//                                                           load screens do them; COMMENT is the rest of the line,
//                                                           UTF-8, at most 50 bytes in CP932
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

enum class EventKind {
  Frames,
  Ms,
  UntilMode,  // a: count, ms or mode; b: the frame limit of UntilMode
  Move,
  Click,
  RightClick,
  MiddleClick,
  Down,
  Up,     // a, b: x, y
  Wheel,  // a: notches, negative up
  Key,
  Hold,
  Release,  // a: Windows key number
  Script,
  Type,
  Shot,    // text: script name (CP932), prompt text (CP932), relative file name
  Answer,  // a: 1 for yes/ok, 0 for no/cancel
  Close,
  Quit,
  State,
  Save,  // a: slot, text: comment (CP932)
  Load,  // a: slot
};

struct PlayEvent {
  EventKind kind = EventKind::State;
  int line = 0;  // 1-based line in the file
  int a = 0, b = 0;
  int c = 0;  // the frames a click holds the button
  std::string text;
};

inline constexpr int kDefaultUntilFrames = 3600;
inline constexpr int kDefaultClickFrames = 3;

// The events of the file, or nothing with "line N: why" in *error (the first bad line).
std::optional<std::vector<PlayEvent>> ParseEvents(std::string_view text, std::string* error);

// The Windows key number of a key name of the events file; nothing for an unknown name.
std::optional<int> KeyFromName(std::string_view name);

}  // namespace harness
