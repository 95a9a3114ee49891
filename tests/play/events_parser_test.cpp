// The events file parser: every event form read into its fields, and bad lines refused with their line number.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "harness/events.h"

namespace {

using harness::EventKind;

// Holds the fields expected from one parsed event. a and b hold the first two numbers, text holds
// the string argument, and c holds a click's frame count. Because c defaults to 0, every other
// form must leave c at 0.
struct Good {
  const char* line;
  EventKind kind;
  int a, b;
  std::string text;
  int c = 0;  // a click's frames
};

TEST(EventsParser, ReadsEveryEventForm) {
  // The rows encode these rules. An until-mode without a count expects kDefaultUntilFrames in b,
  // and a click without a third number expects kDefaultClickFrames in c. Key names map to vk
  // codes, F12 to 123, and a letter or digit to its character. answer reads no as 0 and ok as 1.
  // type keeps a following # as text, while save and quit treat # as the start of a comment. Text
  // is expected as CP932 bytes. Leading spaces and a trailing carriage return are ignored.
  const Good cases[] = {
      {"frames 12", EventKind::Frames, 12, 0, ""},
      {"ms 0", EventKind::Ms, 0, 0, ""},
      {"until-mode Title", EventKind::UntilMode, int(AppMode::Title), harness::kDefaultUntilFrames, ""},
      {"until-mode StaffRollMovie 5", EventKind::UntilMode, int(AppMode::StaffRollMovie), 5, ""},
      {"move 0 0", EventKind::Move, 0, 0, ""},
      {"click 799 599", EventKind::Click, 799, 599, "", harness::kDefaultClickFrames},
      {"click 0 1 1", EventKind::Click, 0, 1, "", 1},
      {"click 5 6 12", EventKind::Click, 5, 6, "", 12},
      {"rclick 400 300", EventKind::RightClick, 400, 300, ""},
      {"mclick 450 161", EventKind::MiddleClick, 450, 161, ""},
      {"down 10 20", EventKind::Down, 10, 20, ""},
      {"up 30 40", EventKind::Up, 30, 40, ""},
      {"wheel -3", EventKind::Wheel, -3, 0, ""},
      {"key RETURN", EventKind::Key, vk::Return, 0, ""},
      {"key F12", EventKind::Key, 123, 0, ""},
      {"key Z", EventKind::Key, 'Z', 0, ""},
      {"hold CONTROL", EventKind::Hold, vk::Control, 0, ""},
      {"release MENU", EventKind::Release, vk::Menu, 0, ""},
      {"key 7", EventKind::Key, '7', 0, ""},
      {"script 0206-01-00.s", EventKind::Script, 0, 0, "0206-01-00.s"},
      {"type 雪 # not a comment", EventKind::Type, 0, 0, "\x90\xe1 # not a comment"},
      {"answer no", EventKind::Answer, 0, 0, ""},
      {"answer ok", EventKind::Answer, 1, 0, ""},
      {"close", EventKind::Close, 0, 0, ""},
      {"quit   # the session ends", EventKind::Quit, 0, 0, ""},
      {"shot shots/title.PNG", EventKind::Shot, 0, 0, "shots/title.PNG"},
      {"  state\r", EventKind::State, 0, 0, ""},
      {"save 0", EventKind::Save, 0, 0, ""},
      {"save 59 はじめ の 一歩  # comment", EventKind::Save, 59, 0,
       "\x82\xcd\x82\xb6\x82\xdf \x82\xcc \x88\xea\x95\xe0"},
      {"load 1", EventKind::Load, 1, 0, ""},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    // A comment line and a blank line come first, so the event's line must be 3. This shows that
    // line numbers count from 1 and include comments and blanks.
    auto events = harness::ParseEvents(std::string("# heading\n\n") + c.line + "\n", &error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 1u);
    const harness::PlayEvent& e = events->front();
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.a, c.a);
    EXPECT_EQ(e.b, c.b);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.c, c.c);
  }
}

// Each row pairs a bad line with a part of its message. The bounds it shows are x in 0..799, y in
// 0..599, save slots 0..59, click frames of at least 1, a nonzero wheel and at most 50 CP932 bytes
// of save text.
TEST(EventsParser, RefusesBadLinesNamingTheLine) {
  struct Bad {
    const char* line;
    const char* why;  // a part of the message
  };
  // Damaged bytes appear as \xNN escapes, and a long word is cut to 40 characters followed by
  // "...". The last row's 45 characters keep everything from jump through the 40th character.
  const Bad cases[] = {
      {"jump 3", "unknown event 'jump'"},
      {"save", "needs 1"},
      {"save 60 x", "'60' is outside 0..59"},
      {"load -1", "outside"},
      {"load 1 2", "extra argument '2'"},
      {"save 1 ♥", "without a CP932 form"},
      {"save 1 あいうえおかきくけこさしすせそたちつてとなにぬねのは", "52 bytes in CP932, more than 50"},
      {"frames", "needs 1"},
      {"frames 3 4", "extra argument '4'"},
      {"frames -1", "outside"},
      {"frames ten", "not a whole number"},
      {"ms 5x", "not a whole number"},
      {"click 400", "needs 2"},
      {"click 400 300 1 2", "extra argument '2'"},
      {"click 400 300 0", "'0' is outside"},
      {"rclick 400 300 3", "extra argument '3'"},
      {"click 800 10", "x '800' is outside"},
      {"move 10 600", "y '600' is outside"},
      {"mclick 5", "needs 2"},
      {"mclick -1 5", "x '-1' is outside"},
      {"down -1 0", "outside"},
      {"key ENTER", "unknown key 'ENTER'"},
      {"hold F13", "unknown key"},
      {"key a", "unknown key"},
      {"release", "needs 1"},
      {"until-mode Titel", "unknown mode 'Titel'"},
      {"until-mode Title 0", "outside"},
      {"wheel 0", "turns nothing"},
      {"answer maybe", "yes, no, ok or cancel"},
      {"close now", "extra argument"},
      {"state 1", "extra argument"},
      {"shot screen.bmp", ".png or .pam"},
      {"shot /tmp/x.png", "below the output folder"},
      {"shot ../x.png", "below the output folder"},
      {"script", "needs 1"},
      {"type \xf0\x9f\x98\x80", "CP932"},
      // A damaged file's bytes are shown escaped and cut short: no control sequence reaches the terminal.
      {"\x1b[2J\x1b]0;x\x07\xff", "unknown event '\\x1b[2J\\x1b]0;x\\x07\\xff'"},
      {"key \x9b"
       "31m",
       "unknown key '\\x9b31m'"},
      {"jump56789012345678901234567890123456789012345", "unknown event 'jump567890123456789012345678901234567890...'"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    auto events = harness::ParseEvents(std::string("frames 1\nstate\n") + c.line + "\nstate\n", &error);
    EXPECT_FALSE(events);
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

}  // namespace
