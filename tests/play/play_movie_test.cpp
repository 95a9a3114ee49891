// The play harness's host opens movies with the real player: its frame reaches the shots, its sound the recorded mix,
// and two runs give the same bytes.
#include <gtest/gtest.h>

#include <sstream>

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

}  // namespace
