// The movie double of the headless host: what screen tests script and read back.
#include "platform/headless/fake_movie.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"

namespace {

// Only PlayFrom starts the clock-driven position. After PlayFrom(0) and an advance of 300 it reads
// 300; 400 more would reach 700 but it holds at the length of 500. PlayFrom(100) plus 50, then
// Stop, freezes it at 150 however far the clock goes.
TEST(PlatformFakeMovie, PositionFollowsTheClockAndStopHoldsIt) {
  auto host = plat::MakeHeadlessHost();
  host->fakeMovies.length = 500;
  auto open = host->fakeMovies.Opener();
  auto m = open("c:\\game\\morivane_op.mpg");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(host->fakeMovies.Current(), m.get());
  EXPECT_EQ(m->Length(), 500);
  host->clock.Advance(100);
  EXPECT_EQ(m->Position(), 0);  // nothing plays before PlayFrom
  m->PlayFrom(0);
  host->clock.Advance(300);
  EXPECT_EQ(m->Position(), 300);
  host->clock.Advance(400);
  EXPECT_EQ(m->Position(), 500);  // held at the length once ended
  m->PlayFrom(100);
  host->clock.Advance(50);
  m->Stop();
  host->clock.Advance(50);
  EXPECT_EQ(m->Position(), 150);
  // Destroying the movie closes it: Current goes back to null and "close" ends the log.
  m.reset();
  EXPECT_EQ(host->fakeMovies.Current(), nullptr);
  const std::vector<std::string> expected = {"open c:\\game\\morivane_op.mpg", "play 0", "play 100", "stop", "close"};
  EXPECT_EQ(host->fakeMovies.log, expected);
}

TEST(PlatformFakeMovie, PaintsOverThePresentedPictureWhileOpenAndFailsOnRequest) {
  auto host = plat::MakeHeadlessHost();
  plat::FakeMovies& movies = host->fakeMovies;
  movies.width = 1000;  // wider than the window: clipped
  movies.height = 100;
  // Each present fills the whole 800×600 frame, so a pixel shows the movie's colour only where the
  // open movie painted over it.
  auto present = [&] {
    plat::Rect r;
    std::fill_n(host->window.BeginPaint(r), 800 * 600, 0x00010203u);
    host->window.EndPaint();
  };
  auto m = movies.Opener()("a.mpg");
  present();
  // The movie's 1000×100 rectangle is clipped at column 799 and ends above row 100.
  EXPECT_EQ(host->window.Pixel(799, 99), movies.colour);
  EXPECT_EQ(host->window.Pixel(0, 100), 0x00010203u);
  m.reset();
  present();
  EXPECT_EQ(host->window.Pixel(0, 0), 0x00010203u);
  movies.fail = true;
  EXPECT_EQ(movies.Opener()("b.mpg"), nullptr);
  EXPECT_EQ(movies.log.back(), "fail b.mpg");
}

}  // namespace
