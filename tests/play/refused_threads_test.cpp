// Threads that the system refuses, as it does under an address-space limit where a new thread's stack cannot be
// mapped: every start, of the program's own threads and of a library's, ends on the out-of-memory path (exit status 4
// and its one line), and no sound buffer's box comes up for it; the tool's commands end the same way and leave no
// temporary file.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "engine/resource/pack_builder.h"
#include "engine/resource/worker_pool.h"
#include "engine/sound/mixer.h"
#include "engine/sound/sound_ahead.h"
#include "engine/sound/sound_channel.h"
#include "engine/sound/sound_device.h"
#include "platform/ending.h"
#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/ffmpeg/mpeg_writer.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/manual_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/system_timers.h"
#include "platform/sdl/sdl_sound_output.h"
#include "support/address_space.h"
#include "support/child_process.h"
#include "support/demo_game.h"
#include "support/quiet_host.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "support/tone_file.h"
#include "support/tour_play.h"

namespace {

using testsupport::ShellQuoted;

namespace fs = std::filesystem;

// A stack larger than the address space a process has (128 TiB): no new thread can be mapped, while allocations of
// the heap still succeed.
constexpr size_t kUnmappableStack = size_t{1} << 48;

// From here on every new system thread of this process is refused, as std::thread and a library's pthread_create
// meet it under a memory limit.
void RefuseNewThreads() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kUnmappableStack);
  if (pthread_setattr_default_np(&attr) != 0) std::_Exit(30);
  pthread_attr_destroy(&attr);
}

struct ThreadStart {
  const char* what;
  // Made while threads can still start: what the start needs, and every thread that comes before it.
  std::function<void()> prepare;
  // The start itself, called as a frame calls into the engine: a std::bad_alloc that reaches the frame ends the
  // program; a start that returns was not refused.
  std::function<void()> start;
};

// The child of a death test: prepares, refuses new threads, starts.
[[noreturn]] void StartRefused(const ThreadStart& s) {
  s.prepare();
  RefuseNewThreads();
  try {
    s.start();
  } catch (const std::bad_alloc&) {
    plat::EndOutOfMemory();  // the frame's catch
  }
  std::_Exit(20);
}

TEST(RefusedThreads, EveryStartTheSystemRefusesEndsTheProgramAsOutOfMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempTree tree;
  // Each child runs the test again up to its case and makes a folder of its own, which its ending does not remove:
  // inside this one.
  const testsupport::ScopedEnv tmp("TMPDIR", tree.Root().c_str());
  plat::MpegMovieRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  recipe.frames = 10;
  recipe.paint = [](int, uint32_t* px) { std::fill_n(px, 64 * 48, 0x00404040u); };
  const auto movie = plat::EncodeMpegMovie(recipe);
  ASSERT_TRUE(movie.has_value());
  tree.Write("movie.mpg", *movie);
  ASSERT_TRUE(mvtest::WriteTone(tree.Path("se/tone.ogg"), 440, 500));

  // What the child keeps alive between its preparation and its start.
  std::unique_ptr<plat::Files> files;
  plat::ManualClock clock{1000};
  plat::HeadlessWindow window;
  std::unique_ptr<plat::MoviePlayer> player;
  std::unique_ptr<plat::HeadlessHost> host;
  std::unique_ptr<SeChannel> channel;
  auto nothing = [] {};
  const ThreadStart starts[] = {
      {"the worker pool", nothing, [] { res::WorkerPool pool(3); }},
      {"the packer's workers", nothing,
       [] {
         PackInOrder(
             8, 4, [](size_t) -> std::optional<PackedBytes> { return PackedBytes{}; },
             [](size_t, PackedBytes&) { return true; });
       }},
      {"the system timers", nothing, [] { plat::MakeSystemTimers(); }},
      {"the movie's decoder",
       [&] {
         files = plat::MakePosixFiles(tree.Root().string());
         player = plat::OpenFfmpegMovie("movie.mpg", {files.get(), &clock, &window, nullptr, false});
         if (player == nullptr) std::_Exit(31);
       },
       [&] { player->PlayFrom(0); }},
      {"a sound's feeder",
       [&] {
         host = testsupport::InstallQuietHost(tree.Root());
         if (!InitSound(&host->window)) std::_Exit(31);
         // The threads an open of a sound may use besides its feeder are running before the refusal.
         res::WorkerPool::Shared();
         SoundAhead::Shared();
         channel = std::make_unique<SeChannel>();
       },
       [&] {
         try {
           channel->PlayFile("tone.ogg");
         } catch (const std::bad_alloc&) {
           if (!host->dialogs.Boxes().empty()) std::_Exit(32);  // a box of its own before the ending
           throw;
         }
         if (!host->dialogs.Boxes().empty()) std::_Exit(32);  // the box instead of the ending
       }},
      {"the sound device's thread (SDL's own)", [] { setenv("SDL_AUDIODRIVER", "dummy", 1); },
       [] {
         Mixer::Open(plat::OpenSdlSoundOutput);
         std::_Exit(33);  // opened, or refused as a device that is not there
       }},
      {"a library's std::thread, nothing in between", nothing,
       [] {
         // Out of a noexcept function, as out of a thread's body: the uncaught refusal reaches the terminate handler.
         const std::function<void()> start = [] { std::thread([] {}).join(); };
         [&]() noexcept { start(); }();
       }},
  };
  for (const ThreadStart& s : starts) {
    SCOPED_TRACE(s.what);
    EXPECT_EXIT(StartRefused(s), ::testing::ExitedWithCode(plat::kOutOfMemoryExit), "^morivane: out of memory\n$");
  }
}

// The movie libraries refused their mappings under an address-space limit, where the heap still has room: the first
// movie's load ends the program as out of memory, not with a line that movies are unavailable.
TEST(RefusedThreads, MovieLibrariesThatCannotBeMappedEndTheProgramAsOutOfMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto loadUnderALimit = [] {
    // A few megabytes more than the process has mapped: far less than the libraries take.
    if (!testsupport::CapAddressSpace(16 << 20)) std::_Exit(30);
    try {
      plat::PrepareFfmpegMovies();
    } catch (const std::bad_alloc&) {
      plat::EndOutOfMemory();  // the pool's note, then the frame's look
    }
    std::_Exit(20);
  };
  EXPECT_EXIT(loadUnderALimit(), ::testing::ExitedWithCode(plat::kOutOfMemoryExit), "^morivane: out of memory\n$");
}

// The tool's commands with every thread refused (a stack limit that new threads take as their size): exit status 4,
// the one line on standard error and nothing else, and no temporary file beside the output.
TEST(RefusedThreads, TheToolsCommandsEndAsOutOfMemoryAndLeaveNoTemporaryFile) {
  ASSERT_FALSE(testsupport::GeneratedDemo().empty()) << "morivane-tool demo failed";
  testsupport::TempTree tree;
  for (int i = 0; i < 6; ++i) tree.Write("src/f" + std::to_string(i) + ".txt", std::string(20000 + i, 'a' + i));
  fs::copy(testsupport::GeneratedDemo(), tree.Path("game"), fs::copy_options::recursive);
  tree.Write("tour.txt", "until-mode Title 1800\nframes 60\n");
  struct Command {
    const char* what;
    std::string args;
    fs::path output;  // the folder in which the command writes
  };
  const Command commands[] = {
      {"pack", "pack " + ShellQuoted(tree.Path("out/a.dat")) + " " + ShellQuoted(tree.Path("src")), tree.Path("out")},
      {"demo", "demo " + ShellQuoted(tree.Path("demo")), tree.Path("demo")},
      {"play", "play " + ShellQuoted(tree.Path("game")) + " " + ShellQuoted(tree.Path("tour.txt")), tree.Path("game")},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.output);
    // Bounded: a start that waits for a thread never started would hold the test for ever.
    const std::string command = "ulimit -s " + std::to_string(kUnmappableStack >> 10) + " && timeout -s KILL 120 " +
                                MV_TOOL_PATH + " " + c.args + " >" + ShellQuoted(tree.Path("stdout.txt")) + " 2>" +
                                ShellQuoted(tree.Path("stderr.txt"));
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), plat::kOutOfMemoryExit);
    EXPECT_EQ(tree.Read("stderr.txt"), "morivane: out of memory\n");
    for (const auto& entry : fs::recursive_directory_iterator(c.output)) {
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
  }
  EXPECT_FALSE(tree.Exists("out/a.dat"));
}

}  // namespace
