// The input records: the key poll chain with its stops, button polling, positions and the cursor move.
#include "engine/runtime/input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/headless/headless_host.h"

namespace {

// Every flag Poll touches, gathered so that one EXPECT_EQ can compare a whole case and print it
// when it fails.
struct Flags {
  int up, down, left, right, pageUp, pageDown, space, f1, f2, mouseLeft, mouseRight;
  bool operator==(const Flags&) const = default;
};

// Reads and writes follow the field order of Flags, which the case tables use too.
Flags Read(const KeyState& k, const MouseState& m) {
  return {k.up, k.down, k.left, k.right, k.pageUp, k.pageDown, k.space, k.f1, k.f2, m.left, m.right};
}

void Write(const Flags& f, KeyState& k, MouseState& m) {
  k.up = f.up, k.down = f.down, k.left = f.left, k.right = f.right, k.pageUp = f.pageUp, k.pageDown = f.pageDown;
  k.space = f.space, k.f1 = f.f1, k.f2 = f.f2, m.left = f.mouseLeft, m.right = f.mouseRight;
}

// Lets gtest print a Flags value in a failed comparison.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
  return os << "up" << f.up << " down" << f.down << " left" << f.left << " right" << f.right << " pgup" << f.pageUp
            << " pgdn" << f.pageDown << " space" << f.space << " f1" << f.f1 << " f2" << f.f2 << " mleft" << f.mouseLeft
            << " mright" << f.mouseRight;
}

// Points the global key and mouse records at the fixture's own records for each test; TearDown
// nulls them, so nothing afterwards reaches members that are destroyed with the fixture.
class InputRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    host = plat::MakeHeadlessHost();
    host->Install();
    theKeyState = &keys;
    theMouseState = &mouse;
  }
  void TearDown() override {
    theKeyState = nullptr;
    theMouseState = nullptr;
  }
  std::unique_ptr<plat::HeadlessHost> host;
  KeyState keys;
  MouseState mouse;
};

// Starting from all set shows which flags a step leaves alone.
constexpr Flags kAllSet{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr Flags kNone{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Steps run in a fixed order, each setting or clearing its flag, and a held stopping key ends the
// poll after its own step, so later flags keep their old values; from all set, the left arrow
// leaves page up, page down and the left button cleared, while the right button, space and
// function keys keep 1.
TEST_F(InputRecords, PollWalksTheChainAndStopsAtTheFirstHeldStoppingKey) {
  struct Case {
    const char* name;
    std::initializer_list<int> held;
    Flags before, after;
  };
  const Case cases[] = {
      {"nothing held clears every flag", {}, kAllSet, kNone},
      {"page up stops before everything else", {vk::Prior, vk::Space}, kNone, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"page up held keeps the later flags", {vk::Prior}, kAllSet, kAllSet},
      {"page down clears page up and stops", {vk::Next}, kAllSet, {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}},
      {"return is the left button and does not stop",
       {vk::Return, vk::Space},
       kNone,
       {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}},
      {"left arrow stops after the return step", {vk::Left, vk::Space}, kAllSet, {1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1}},
      {"numpad 4 sets left without stopping", {vk::Numpad4, vk::Space}, kNone, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"numpad 6 sets right without stopping", {vk::Numpad6, vk::F2}, kNone, {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}},
      {"numpad 8 is up and stops", {vk::Numpad8, vk::Space}, kNone, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"numpad 2 is down and stops", {vk::Numpad2, vk::Escape}, kNone, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"escape is the right button and stops", {vk::Escape, vk::Space}, kNone, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"numpad 0 is the right button", {vk::Numpad0}, kNone, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"space stops before the function keys", {vk::Space, vk::F1}, kAllSet, {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
      {"f1 stops before f2", {vk::F1}, kAllSet, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
      {"f2 alone", {vk::F2}, kNone, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    plat::HeadlessWindow& w = host->window;
    // The window's key table is shared by every case, so each key is released before the case's
    // own keys are held.
    for (int k = 0; k < 256; ++k) w.SetKeyDown(k, false);
    for (int k : c.held) w.SetKeyDown(k, true);
    Write(c.before, keys, mouse);
    // Poll returns true in each of these cases.
    EXPECT_TRUE(keys.Poll());
    EXPECT_EQ(Read(keys, mouse), c.after) << c.name;
  }
}

TEST_F(InputRecords, ButtonsCtrlAndPositionFollowTheWindow) {
  plat::HeadlessWindow& w = host->window;
  w.SetKeyDown(vk::LButton, true);
  w.SetKeyDown(vk::MButton, true);
  w.SetKeyDown(vk::Control, true);
  mouse.right = 1;
  // The buttons and Ctrl come from the window's key table; right is cleared because its key is not
  // held.
  mouse.PollButtons();
  EXPECT_EQ(mouse.left, 1);
  EXPECT_EQ(mouse.middle, 1);
  EXPECT_EQ(mouse.right, 0);
  EXPECT_EQ(mouse.ctrl, 1);

  mouse.SetPosition(&w, -44, 607);  // drags and off-window points are not clamped
  EXPECT_EQ(mouse.x, -44);
  EXPECT_EQ(mouse.y, 607);
  mouse.SetPosition(&w, 70000, 5);  // the message carries signed 16-bit words
  // Only the low 16 bits survive, 70000 - 65536 = 4464.
  EXPECT_EQ(mouse.x, int16_t(70000));
}

TEST_F(InputRecords, MoveCursorToWarpsAndQueuesTheMouseMove) {
  plat::HeadlessWindow& w = host->window;
  // The warp is recorded and a MouseMove to the same point is queued, so the next event poll sees
  // the cursor there.
  EXPECT_TRUE(MoveCursorTo(&w, 123, 456));
  ASSERT_EQ(w.Warps().size(), 1u);
  EXPECT_EQ(w.Warps()[0], std::make_pair(123, 456));
  plat::Event e;
  ASSERT_TRUE(w.PollEvent(e));
  EXPECT_EQ(e.type, plat::EventType::MouseMove);
  EXPECT_EQ(e.x, 123);
  EXPECT_EQ(e.y, 456);
}

}  // namespace
