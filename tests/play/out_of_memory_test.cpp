// Memory that runs out on a pool worker in the middle of a play: the program ends on the out-of-memory path, with its
// box, one line and its exit status, and the game folder as it was when the allocation failed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "engine/resource/worker_pool.h"
#include "engine/runtime/settings.h"
#include "harness/events.h"
#include "harness/player.h"
#include "platform/memory.h"
#include "support/demo_game.h"
#include "support/forwarding_files.h"
#include "support/temp_tree.h"
#include "support/tour_play.h"

namespace {

namespace fs = std::filesystem;

// Passes every call on; once armed, a file opened on a pool worker fails to allocate, as a picture or a sound read
// ahead does under a memory limit.
class FailingOnWorkers final : public testsupport::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  std::unique_ptr<plat::File> OpenRead(std::string_view winPath) override {
    if (armed && res::WorkerPool::OnWorker()) throw std::bad_alloc();
    return ForwardingFiles::OpenRead(winPath);
  }
  std::atomic<bool> armed{false};
};

// Every file below `root`, by relative path, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = testsupport::ReadFile(entry.path());
  }
  return files;
}

// Where the death test's child finds the game its parent made.
constexpr const char* kGameVariable = "MV_OUT_OF_MEMORY_GAME";

void Play(harness::Player& player, const std::string& text) {
  std::string error;
  auto events = harness::ParseEvents(text, &error);
  if (!events || player.Run(*events) != harness::kPlayDone) std::exit(20);
}

// The child: plays to the title and copies its files beside it as "before" once nothing is in flight; changes a
// setting that the window's end would write; then starts the story with every file opened on a worker failing.
void PlayUntilMemoryRunsOut(const fs::path& game) {
  harness::ProgramHarness h(game);
  FailingOnWorkers files(h.host().files.get());
  std::ofstream out(game.parent_path() / "out.txt");
  out << std::unitbuf;  // the box's line is written before the program ends without flushing
  std::ostringstream err;
  harness::Player player{h, harness::PlayOptions{60, game.parent_path(), false, {}}, out, err};
  plat::host().files = &files;  // after the player, which installs the host's own
  if (h.Start() != StartResult::Running) std::exit(21);
  Play(player, "until-mode Title 1800\nms 1500\n");
  res::WorkerPool::Shared().WaitIdle();
  for (const auto& [name, bytes] : Contents(game)) {
    const fs::path to = game.parent_path() / "before" / name;
    fs::create_directories(to.parent_path());
    std::ofstream(to, std::ios::binary) << bytes;
  }
  theSettings.textSpeed = theSettings.textSpeed == 50 ? 51 : 50;
  files.armed = true;
  Play(player, "script 0206-01-00.s\nuntil-mode Message 600\nframes 120\n");
  std::exit(22);  // the play went on as if nothing had failed
}

TEST(OutOfMemoryPlay, AFailedAllocationOnAWorkerEndsThePlayOnceAndLeavesTheFolderAsItWas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<testsupport::TempTree> work;
  fs::path game;
  if (const char* given = std::getenv(kGameVariable)) {
    game = given;  // the child
  } else {
    const fs::path demo = testsupport::GeneratedDemo();
    ASSERT_FALSE(demo.empty()) << "morivane-tool demo failed";
    work.emplace();
    game = work->Root() / "game";
    fs::copy(demo, game, fs::copy_options::recursive);
    fs::remove_all(game / "save");
    setenv(kGameVariable, game.c_str(), 1);
  }
  EXPECT_EXIT(PlayUntilMemoryRunsOut(game), ::testing::ExitedWithCode(plat::kOutOfMemoryExit),
              "^morivane: out of memory\n$");
  unsetenv(kGameVariable);
  ASSERT_TRUE(fs::exists(work->Root() / "before")) << "the child did not reach the title";
  EXPECT_TRUE(Contents(game) == Contents(work->Root() / "before")) << "a file was written on the way out";
  const std::vector<std::string> lines = testsupport::Lines(testsupport::ReadFile(work->Root() / "out.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "box Error: Out of memory. -> OK");
}

}  // namespace
