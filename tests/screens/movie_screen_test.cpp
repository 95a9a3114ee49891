// The movie screen on the fake player: the run from open to the script, clicks at every moment, the end test, the
// App leaving the mode, Escape, and a movie that cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "platform/headless/fake_movie.h"
#include "support/shell_harness.h"

namespace {

using Log = std::vector<std::string>;

// The program on the headless host with the fake player, started and put into a movie mode.
struct MovieRun {
  explicit MovieRun(AppMode mode, int32_t length = 3000, bool canOpen = true) {
    h.host().fakeMovies.length = length;
    h.host().fakeMovies.fail = !canOpen;
    h.host().openMovie = h.host().fakeMovies.Opener();
    h.host().Install();
    EXPECT_EQ(h.Start(), StartResult::Running);
    theApp->mode = mode;
  }
  // Frames of 10 ms until the script has the program again; the count of frames run, or -1 after `limit`.
  int FramesUntilScript(int limit = 2000) {
    for (int n = 1; n <= limit; ++n) {
      h.Frame(10);
      if (theApp->mode == AppMode::Script) return n;
    }
    return -1;
  }
  Log& log() { return h.host().fakeMovies.log; }
  mvtest::ShellHarness h;
};

TEST(MovieScreen, PlaysEachModesFileToItsEndAndHandsBackToTheScript) {
  for (auto [mode, file] :
       {std::pair{AppMode::OpeningMovie, "morivane_op.mpg"}, std::pair{AppMode::StaffRollMovie, "staffroll.mpg"}}) {
    SCOPED_TRACE(file);
    MovieRun run(mode);
    const uint64_t before = run.h.host().clock.NowMs();
    const int frames = run.FramesUntilScript();
    ASSERT_GT(frames, 0);
    const Log& log = run.log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].rfind("open ", 0), 0u);
    // The path is the game directory's, a backslash and the file name.
    EXPECT_EQ(log[0].substr(log[0].size() - std::string(file).size() - 1), std::string("\\") + file);
    EXPECT_EQ((Log{log.begin() + 1, log.end()}), (Log{"play 0", "stop", "close"}));
    // Played until the position reached length - 16: 2984 ms of movie after the 100 ms pause of the start.
    const uint64_t spent = run.h.host().clock.NowMs() - before;
    EXPECT_GE(spent, 100u + 2984u);
    EXPECT_LE(spent, 100u + 2984u + 100u + 100u + 30u);  // the close's two pauses and three frames
    EXPECT_EQ(run.h.host().fakeMovies.Current(), nullptr);
    EXPECT_TRUE(run.h.Boxes().empty());
  }
}

TEST(MovieScreen, AClickAtAnyMomentEndsTheMovieAndIsConsumed) {
  struct Case {
    const char* what;
    int framesBefore;  // frames run before the click's frame
    Log log;           // the player's calls by the end
    int framesToScript;
  };
  const Case cases[] = {
      {"pending when the mode starts: nothing is opened", 0, {}, 2},
      {"after the open, before playing", 1, {"open", "stop", "close"}, 2},
      {"while playing", 5, {"open", "play 0", "stop", "close"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovieRun run(AppMode::OpeningMovie);
    run.h.Frames(c.framesBefore, 10);
    theMouseState->left = 1;
    theMouseState->right = 1;
    theMouseState->ctrl = 1;
    EXPECT_EQ(run.FramesUntilScript(), c.framesToScript);
    Log calls;
    for (const std::string& line : run.log()) calls.push_back(line.rfind("open ", 0) == 0 ? "open" : line);
    EXPECT_EQ(calls, c.log);
    EXPECT_EQ(theMouseState->left, 0);
    EXPECT_EQ(theMouseState->right, 0);
    EXPECT_EQ(theMouseState->ctrl, 0);
  }
}

TEST(MovieScreen, EscapeEndsTheMovieAsARightClick) {
  MovieRun run(AppMode::OpeningMovie);
  run.h.Frames(5, 10);
  run.h.KeyDown(vk::Escape);
  EXPECT_LE(run.FramesUntilScript(), 3);
  EXPECT_EQ(run.log().back(), "close");
}

TEST(MovieScreen, ALengthBelowSixteenEndsOnTheFirstCheck) {
  for (int32_t length : {0, 10, 15, -5}) {
    SCOPED_TRACE(length);
    MovieRun run(AppMode::StaffRollMovie, length);
    // open, play, the first check, close, hand back
    EXPECT_EQ(run.FramesUntilScript(), 5);
  }
}

TEST(MovieScreen, TheAppLeavingTheModeClosesTheMovie) {
  MovieRun run(AppMode::OpeningMovie);
  run.h.Frames(5, 10);
  ASSERT_NE(run.h.host().fakeMovies.Current(), nullptr);
  theApp->mode = AppMode::Unused7;
  run.h.Frame(10);
  EXPECT_EQ(run.h.host().fakeMovies.Current(), nullptr);
  EXPECT_EQ(run.log().back(), "close");
  EXPECT_EQ(theApp->screens[static_cast<int>(AppMode::OpeningMovie)], nullptr);
  // Coming back starts a new object at its first state: the movie opens again.
  theApp->mode = AppMode::OpeningMovie;
  run.h.Frame(10);
  EXPECT_EQ(run.log().back().rfind("open ", 0), 0u);
}

TEST(MovieScreen, AMovieThatCannotOpenGivesOneBoxAndCountsAsEnded) {
  for (bool noPlayerAtAll : {false, true}) {
    SCOPED_TRACE(noPlayerAtAll ? "no player on the host" : "the player refuses the file");
    MovieRun run(AppMode::OpeningMovie, 3000, false);
    if (noPlayerAtAll) {
      run.h.host().openMovie = nullptr;
      run.h.host().Install();
    }
    EXPECT_EQ(run.FramesUntilScript(), 5);
    ASSERT_EQ(run.h.Boxes().size(), 1u);
    EXPECT_EQ(run.h.Boxes()[0].textUtf8, "MOVIE");
    EXPECT_EQ(run.h.Boxes()[0].captionUtf8, "Error");
    EXPECT_EQ(run.h.Boxes()[0].kind, plat::BoxKind::Ok);
  }
}

TEST(MovieScreen, EveryFrameOfTheMovieModesSleeps) {
  MovieRun run(AppMode::StaffRollMovie, 16);
  for (int n = 0; n < 8 && theApp->mode == AppMode::StaffRollMovie; ++n) {
    const uint64_t slept = run.h.host().clock.TotalSleptMs();
    theApp->RunFrame();
    // The frame that hands back ends in the script's mode, which does not sleep.
    if (theApp->mode == AppMode::StaffRollMovie) {
      EXPECT_GE(run.h.host().clock.TotalSleptMs(), slept + 1) << n;
    }
  }
  EXPECT_EQ(theApp->mode, AppMode::Script);
}

}  // namespace
