// Movies opened ahead on the pool: what a taken one shows is what an open in the frame shows, frame for frame; it is
// taken only while its file is the one opened; the pool never touches the window; a later prediction replaces it.
#include "engine/sound/movie_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/ffmpeg/mpeg_writer.h"
#include "platform/headless/headless_host.h"
#include "support/quiet_host.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 160, kH = 120;

// A movie whose frames are all of one grey, brighter frame by frame so that frames can be told apart.
std::vector<uint8_t> Movie(uint32_t grey) {
  plat::MpegMovieRecipe recipe;
  recipe.sound = false;
  recipe.paint = [grey](int index, uint32_t* px) {
    const uint32_t g = std::min<uint32_t>(grey + uint32_t(index) * 4, 0xFF);
    std::fill_n(px, kW * kH, g << 16 | g << 8 | g);
  };
  std::optional<std::vector<uint8_t>> bytes = plat::EncodeMpegMovie(recipe);
  EXPECT_TRUE(bytes);
  return bytes.value_or(std::vector<uint8_t>{});
}

class MovieAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = testsupport::InstallQuietHost(dir_.Root());
    host_->openMovie = [h = host_.get()](std::string_view path) {
      return plat::OpenFfmpegMovie(path, {h->files.get(), &h->clock, &h->window, nullptr, true});
    };
    host_->openMovieAhead = [h = host_.get()](std::string_view path) {
      return plat::OpenFfmpegMovieAhead(path, {h->files.get(), &h->clock, &h->window, nullptr, true});
    };
    host_->Install();
    MovieAhead::Shared().Clear();
  }
  void TearDown() override { MovieAhead::Shared().Clear(); }

  // Replaces the file as a new one on disk (written beside it, then renamed over it).
  void Replace(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir_.Write("next.tmp", bytes);
    fs::rename(dir_.Root() / "next.tmp", dir_.Root() / name);
  }

  // The movie's pictures as the window would get them at a few times from its start.
  std::vector<std::vector<uint32_t>> Pictures(plat::MoviePlayer& movie) {
    std::vector<std::vector<uint32_t>> shown;
    movie.PlayFrom(0);
    for (uint32_t step : {0u, 120u, 400u}) {
      host_->clock.Advance(step);
      std::vector<uint32_t> px(size_t(kW) * kH, 0xFFFFFFFFu);
      movie.PaintOver(px.data(), kW, kH);
      shown.push_back(std::move(px));
    }
    return shown;
  }

  testsupport::TempTree dir_;
  std::unique_ptr<plat::HeadlessHost> host_;
};

TEST_F(MovieAheadTest, ATakenMovieIsTheFileAsItIsNowFrameForFrame) {
  const std::vector<uint8_t> bright = Movie(0xC0), dark = Movie(0x20), damaged(4096, 0x5A);
  struct Case {
    const char* what;
    const std::vector<uint8_t>* before;  // the file as predicted
    std::function<void()> change;        // what happens to it before the mode opens it
    bool taken;                          // the held movie is used
    const std::vector<uint8_t>* now;     // what the movie must show: the file as it is at the open
  };
  const Case cases[] = {
      {"unchanged", &bright, [] {}, true, &bright},
      {"replaced by another movie", &bright, [&] { Replace(kOpeningMovieFile, dark); }, false, &dark},
      {"removed", &bright, [&] { fs::remove(dir_.Root() / kOpeningMovieFile); }, false, nullptr},
      {"damaged when predicted, mended since", &damaged, [&] { Replace(kOpeningMovieFile, bright); }, false, &bright},
      {"damaged when predicted and still", &damaged, [] {}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write(kOpeningMovieFile, *c.before);
    const std::string path = MoviePath(kOpeningMovieFile);
    MovieAhead& ahead = MovieAhead::Shared();
    ahead.Predict(path);
    ahead.WaitIdle();
    EXPECT_TRUE(ahead.Holds());
    EXPECT_EQ(host_->window.Movie(), nullptr);  // nothing shown from the pool
    c.change();
    std::unique_ptr<plat::MoviePlayer> movie = ahead.Take(path);
    EXPECT_FALSE(ahead.Holds());
    EXPECT_EQ(movie != nullptr, c.taken);
    if (movie == nullptr) movie = host_->openMovie(path);  // as the movie screen does
    ASSERT_EQ(movie != nullptr, c.now != nullptr);
    EXPECT_TRUE(host_->dialogs.Boxes().empty());
    if (movie == nullptr) continue;
    EXPECT_EQ(host_->window.Movie(), movie.get());
    const auto shown = Pictures(*movie);
    movie.reset();
    // The same file opened in the frame, from scratch.
    dir_.Write("direct.mpg", *c.now);
    std::unique_ptr<plat::MoviePlayer> direct = host_->openMovie(MoviePath("direct.mpg"));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(Pictures(*direct), shown);
    EXPECT_NE(shown.front(), shown.back());  // the times chosen show different frames
  }
}

TEST_F(MovieAheadTest, ALaterPredictionReplacesTheHeldMovieAndADropLetsItGo) {
  dir_.Write("a.mpg", Movie(0xC0));
  dir_.Write("b.mpg", Movie(0x20));
  MovieAhead& ahead = MovieAhead::Shared();
  // The second prediction comes while the first may still be opening: that work is dropped.
  ahead.Predict(MoviePath("a.mpg"));
  ahead.Predict(MoviePath("b.mpg"));
  ahead.WaitIdle();
  EXPECT_EQ(ahead.Take(MoviePath("a.mpg")), nullptr);
  EXPECT_TRUE(ahead.Holds());  // a take of another file leaves the held one
  std::unique_ptr<plat::MoviePlayer> b = ahead.Take(MoviePath("b.mpg"));
  ASSERT_NE(b, nullptr);
  EXPECT_LT(Pictures(*b).front()[0] & 0xFF, 0x40u);
  b.reset();

  ahead.Predict(MoviePath("a.mpg"));
  ahead.Drop();
  ahead.WaitIdle();
  EXPECT_FALSE(ahead.Holds());
  EXPECT_EQ(ahead.Take(MoviePath("a.mpg")), nullptr);
  EXPECT_EQ(host_->window.Movie(), nullptr);
  EXPECT_TRUE(host_->dialogs.Boxes().empty());
}

}  // namespace
