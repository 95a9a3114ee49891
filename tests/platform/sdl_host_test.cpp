// The SDL host under the dummy video driver: the window is made, painted and switched, warps queue the mouse move,
// and message boxes without a display answer OK.
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/real_clock.h"

namespace {

TEST(SdlHost, DummyDriverWindowPaintsSwitchesAndWarps) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto host = plat::MakeSdlHost();
  ASSERT_NE(host->window, nullptr);
  plat::Window& w = *host->window;
  ASSERT_TRUE(w.Create("\x83\x82\x83\x8A\x83\x94\x83\x40\x83\x6C"));
  w.Show();

  w.Invalidate({10, 20, 30, 40});
  w.Invalidate({0, 50, 5, 60});
  plat::Rect r = w.Invalidated();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 60);
  plat::Rect update;
  uint32_t* image = w.BeginPaint(update);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(update.right, 800);
  EXPECT_EQ(update.bottom, 600);
  image[0] = 0x123456;
  w.EndPaint();
  EXPECT_EQ(w.Invalidated().right, 0);
  EXPECT_EQ(w.BeginPaint(update)[0], 0x123456u) << "the window image persists between paints";
  w.EndPaint();

  EXPECT_FALSE(w.IsFullScreen());
  w.SetFullScreen(true);
  w.SetFullScreen(false);
  EXPECT_FALSE(w.IsFullScreen());

  plat::Event e;
  while (w.PollEvent(e)) {
  }
  w.WarpCursor(321, 123);
  bool moved = false;
  while (w.PollEvent(e)) moved |= e.type == plat::EventType::MouseMove && e.x == 321 && e.y == 123;
  EXPECT_TRUE(moved);

  EXPECT_FALSE(w.DestroyRequested());
  w.RequestDestroy();
  EXPECT_TRUE(w.DestroyRequested());
  w.PaceFrame();
  w.PaceFrame();

  // No display for a box: the text goes to standard error and the box counts as OK, even for a question.
  EXPECT_EQ(host->dialogs->Show("text", "caption", plat::BoxKind::OkCancelQuestion, true), plat::BoxAnswer::Ok);
  w.Destroy();

  auto clock = plat::MakeRealClock();
  uint32_t a = clock->NowMs();
  clock->SleepMs(2);
  EXPECT_GE(uint32_t(clock->NowMs() - a), 2u);
  plat::LocalTime t = clock->LocalNow();
  EXPECT_GE(t.year, 2000);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
}

// The window is made without GL and stays the same window through its first presents: a GL window needs the GL
// driver loaded before SDL can make it, and a GL texture behind the software renderer would make it again, mapped a
// second time. The offscreen driver has GL (over EGL) as a desktop has.
TEST(SdlHost, TheWindowIsMadeWithoutGlAndKeptThroughItsFirstPresents) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  auto host = plat::MakeSdlHost();
  plat::Window& w = *host->window;
  if (!w.Create("\x83\x82\x83\x8A\x83\x94\x83\x40\x83\x6C")) GTEST_SKIP() << "no offscreen video driver";
  w.Show();
  SDL_Window* made = SDL_GetWindowFromID(1);
  for (uint32_t id = 2; made == nullptr && id < 16; ++id) made = SDL_GetWindowFromID(id);
  ASSERT_NE(made, nullptr);
  const uint32_t id = SDL_GetWindowID(made);
  EXPECT_EQ(SDL_GetWindowFlags(made) & SDL_WINDOW_OPENGL, 0u);
  for (uint32_t frame = 0; frame < 3; ++frame) {
    plat::Rect update;
    w.BeginPaint(update)[0] = 0x102030 * (frame + 1);
    w.EndPaint();
    SDL_Delay(20);  // past one display refresh, so that each paint presents
  }
  EXPECT_EQ(SDL_GetWindowFromID(id), made);
  EXPECT_EQ(SDL_GetWindowFlags(made) & SDL_WINDOW_OPENGL, 0u) << "made again for GL";
  w.Destroy();
}

// SDL numbers as the test states them: scancodes are USB usages, keycodes of non-character keys are the usage with
// bit 30 set.
constexpr int32_t Key(int usage) { return usage | (1 << 30); }

TEST(SdlHost, KeysMapToWindowsNumbersAndTheKeypadFollowsNumLock) {
  struct Case {
    const char* name;
    int scancode;
    int32_t keycode;
    int numLockOn, numLockOff;
  };
  const Case cases[] = {
      {"Return", 40, 13, 13, 13},           {"keypad Enter", 88, Key(88), 13, 13},
      {"Escape", 41, 27, 27, 27},           {"Space", 44, 32, 32, 32},
      {"Page Up", 75, Key(75), 33, 33},     {"Page Down", 78, Key(78), 34, 34},
      {"Right", 79, Key(79), 39, 39},       {"Left", 80, Key(80), 37, 37},
      {"Down", 81, Key(81), 40, 40},        {"Up", 82, Key(82), 38, 38},
      {"left Ctrl", 224, Key(224), 17, 17}, {"right Ctrl", 228, Key(228), 17, 17},
      {"F1", 58, Key(58), 112, 112},        {"F2", 59, Key(59), 113, 113},
      {"F4", 61, Key(61), 115, 115},        {"keypad 0", 98, Key(98), 96, 45},
      {"keypad 2", 90, Key(90), 98, 40},    {"keypad 4", 92, Key(92), 100, 37},
      {"keypad 6", 94, Key(94), 102, 39},   {"keypad 8", 96, Key(96), 104, 38},
      {"keypad 9", 97, Key(97), 0, 33},     {"keypad 3", 91, Key(91), 0, 34},
      {"letter a", 4, 'a', 0, 0},           {"F3", 60, Key(60), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::VirtualKeyOf(c.scancode, c.keycode, true), c.numLockOn) << c.name;
    EXPECT_EQ(plat::VirtualKeyOf(c.scancode, c.keycode, false), c.numLockOff) << c.name;
  }
}

}  // namespace
