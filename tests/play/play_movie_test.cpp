// The play harness's host opens movies with the real player: its frame reaches the shots, its sound the recorded mix,
// and two runs give the same bytes.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/sound/movie_ahead.h"
#include "harness/events.h"
#include "harness/player.h"
#include "platform/ffmpeg/mpeg_writer.h"
#include "platform/host.h"
#include "platform/movie.h"
#include "support/shell_harness.h"

namespace {

TEST(PlayMovie, ThePlayersHostShowsAndSoundsTheMovieTheSameEveryRun) {
  plat::MpegMovieRecipe recipe;
  recipe.toneHz = 500;
  recipe.paint = [&recipe](int index, uint32_t* px) {
    std::fill_n(px, recipe.width * recipe.height, index < 8 ? 0x00E0E0E0u : 0x00202020u);  // bright, then dark
  };
  const auto movie = plat::EncodeMpegMovie(recipe);
  ASSERT_TRUE(movie);
  std::vector<int16_t> audio[2];
  std::vector<uint32_t> image[2];
  for (int run = 0; run < 2; ++run) {
    mvtest::ShellHarness h;
    h.WriteGameFile("Movie.mpg", *movie);
    std::ostringstream out, err;
    harness::Player player{h, harness::PlayOptions{60, h.GameDir(), true, {}}, out, err};
    ASSERT_EQ(h.Start(), StartResult::Running);
    std::unique_ptr<plat::MoviePlayer> m = plat::host().openMovie("movie.mpg");
    ASSERT_NE(m, nullptr);
    m->PlayFrom(0);
    auto events = harness::ParseEvents("frames 15\n", nullptr);
    ASSERT_TRUE(events);
    ASSERT_EQ(player.Run(*events), harness::kPlayDone);
    EXPECT_EQ(m->Position(), 250);  // the sound mixed in 15 frames of 1/60 s
    EXPECT_GT(h.WindowPixel(80, 60) & 0xFF, 0xC0u);
    ASSERT_EQ(player.Run(*events), harness::kPlayDone);
    EXPECT_LT(h.WindowPixel(80, 60) & 0xFF, 0x40u);           // presented at 483 ms: a dark frame
    EXPECT_EQ(h.WindowPixel(160, 0), h.ScreenPixel(160, 0));  // beside the movie: the game's picture
    audio[run] = player.Audio();
    image[run] = h.host().window.Image();
  }
  EXPECT_EQ(audio[0], audio[1]);
  EXPECT_EQ(image[0], image[1]);
  // The tone is in the mix: 500 Hz gives about 250 upward crossings in the half second.
  int crossings = 0;
  for (size_t i = 1; i < audio[0].size() / 2; ++i) crossings += audio[0][2 * (i - 1)] < 0 && audio[0][2 * i] >= 0;
  EXPECT_NEAR(crossings, 250, 8);
}

TEST(PlayMovie, AMovieOpenedAheadShowsAndSoundsAsOneOpenedInTheFrame) {
  plat::MpegMovieRecipe recipe;
  recipe.toneHz = 700;
  recipe.frames = 20;
  // Noise makes pictures large enough that the file carries sound before the second picture: the sound read while
  // the first pictures are decoded ahead is part of what must come out the same.
  recipe.width = 320;
  recipe.height = 240;
  recipe.paint = [&recipe](int index, uint32_t* px) {
    uint32_t x = 0x9E3779B9u * uint32_t(index + 1);
    for (int i = 0; i < recipe.width * recipe.height; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      px[i] = (x & 0x003F3F3Fu) + 0x00101010u * uint32_t(1 + index % 12);
    }
  };
  const auto movie = plat::EncodeMpegMovie(recipe);
  ASSERT_TRUE(movie);
  std::vector<int16_t> audio[2];
  std::vector<std::vector<uint32_t>> images[2];
  for (int ahead = 0; ahead < 2; ++ahead) {
    SCOPED_TRACE(ahead ? "opened ahead" : "opened in the frame");
    mvtest::ShellHarness h;
    h.WriteGameFile("Movie.mpg", *movie);
    std::ostringstream out, err;
    harness::Player player{h, harness::PlayOptions{60, h.GameDir(), true, {}}, out, err};
    ASSERT_EQ(h.Start(), StartResult::Running);
    const std::string path = MoviePath("movie.mpg");
    std::unique_ptr<plat::MoviePlayer> m;
    if (ahead) {
      MovieAhead::Shared().Predict(path);
      MovieAhead::Shared().WaitIdle();
      m = MovieAhead::Shared().Take(path);
    } else {
      m = plat::host().openMovie(path);
    }
    ASSERT_NE(m, nullptr);
    m->PlayFrom(0);
    auto events = harness::ParseEvents("frames 3\n", nullptr);
    ASSERT_TRUE(events);
    // Past the movie's end (800 ms), a picture every three frames.
    for (int i = 0; i < 20; ++i) {
      ASSERT_EQ(player.Run(*events), harness::kPlayDone);
      images[ahead].push_back(h.host().window.Image());
    }
    EXPECT_EQ(m->Position(), m->Length());
    audio[ahead] = player.Audio();
  }
  EXPECT_EQ(audio[0], audio[1]);
  EXPECT_TRUE(images[0] == images[1]);
  EXPECT_NE(images[0].front(), images[0][5]);  // the pictures change
}

}  // namespace
