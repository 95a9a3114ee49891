// Memory that runs out in the middle of a play, on a pool worker or on the frame's thread: the program ends on the
// out-of-memory path, with its box, one line and its exit status, and the game folder as it was when the allocation
// failed.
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
#include "platform/ending.h"
#include "support/address_space.h"
#include "support/demo_game.h"
#include "support/forwarding_files.h"
#include "support/sanitized.h"
#include "support/temp_tree.h"
#include "support/tour_play.h"

namespace {

namespace fs = std::filesystem;

// Passes every call on; once armed, a file opened on a pool worker (or on any other thread) fails to allocate, as a
// picture or a sound read ahead (or a load of the frame's own) does under a memory limit.
class FailingFiles final : public testsupport::ForwardingFiles {
 public:
  FailingFiles(plat::Files* inner, bool onWorkers) : ForwardingFiles(inner), onWorkers_(onWorkers) {}
  std::unique_ptr<plat::File> OpenRead(std::string_view winPath) override {
    if (armed && res::WorkerPool::OnWorker() == onWorkers_) throw std::bad_alloc();
    return ForwardingFiles::OpenRead(winPath);
  }
  std::atomic<bool> armed{false};

 private:
  const bool onWorkers_;
};

// Every file below `root`, by relative path, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = testsupport::ReadFile(entry.path());
  }
  return files;
}

// Where the death test's child finds the games its parent made.
constexpr const char* kWorkVariable = "MV_OUT_OF_MEMORY_WORK";

void Play(harness::Player& player, const std::string& text) {
  std::string error;
  auto events = harness::ParseEvents(text, &error);
  if (!events || player.Run(*events) != harness::kPlayDone) std::exit(20);
}

// The child: plays to the title and copies its files beside it as "before" once nothing is in flight; changes a
// setting that the window's end would write; then plays the story's first frames with every file opened on the chosen
// threads failing.
void PlayUntilMemoryRunsOut(const fs::path& game, bool onWorkers) {
  harness::ProgramHarness h(game);
  FailingFiles files(h.host().files.get(), onWorkers);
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
  Play(player, "script 0206-01-00.s\n");  // read by the player itself, outside a frame
  files.armed = true;
  Play(player, "until-mode Message 600\nframes 120\n");
  std::exit(22);  // the play went on as if nothing had failed
}

// The folder that a test shares with its death-test children, which run the test again: made by the test, named to
// each child through the environment. Empty when the demo, which the test copies into it, could not be made.
fs::path SharedWork(std::optional<testsupport::TempTree>& work) {
  if (const char* given = std::getenv(kWorkVariable)) return given;  // the child
  if (testsupport::GeneratedDemo().empty()) return {};
  work.emplace();
  setenv(kWorkVariable, work->Root().c_str(), 1);
  return work->Root();
}

TEST(OutOfMemoryPlay, AFailedAllocationEndsThePlayOnceAndLeavesTheFolderAsItWas) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<testsupport::TempTree> work;
  const fs::path root = SharedWork(work);
  ASSERT_FALSE(root.empty()) << "morivane-tool demo failed";
  for (bool onWorkers : {true, false}) {
    SCOPED_TRACE(onWorkers ? "on a worker" : "on the frame's thread");
    const fs::path folder = root / (onWorkers ? "workers" : "frame"), game = folder / "game";
    if (work) {
      fs::create_directories(folder);
      fs::copy(testsupport::GeneratedDemo(), game, fs::copy_options::recursive);
      fs::remove_all(game / "save");
    }
    EXPECT_EXIT(PlayUntilMemoryRunsOut(game, onWorkers), ::testing::ExitedWithCode(plat::kOutOfMemoryExit),
                "^morivane: out of memory\n$");
    ASSERT_TRUE(fs::exists(folder / "before")) << "the child did not reach the title";
    EXPECT_TRUE(Contents(game) == Contents(folder / "before")) << "a file was written on the way out";
    const std::vector<std::string> lines = testsupport::Lines(testsupport::ReadFile(folder / "out.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "box Error: Out of memory. -> OK");
  }
  unsetenv(kWorkVariable);
}

// The names of the temporary files in `dir` (what a write leaves beside its target until it lands).
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
  }
  return names;
}

// The child: at the title, a change of setting staged for its next write (its temporary file beside Config.dat, as
// after a return to the title), then memory runs out.
void EndWithSettingsStaged(const fs::path& game) {
  harness::ProgramHarness h(game);
  std::ostringstream out, err;
  harness::Player player{h, harness::PlayOptions{60, game.parent_path(), false, {}}, out, err};
  if (h.Start() != StartResult::Running) std::exit(21);
  Play(player, "until-mode Title 1800\nms 1500\n");
  theSettings.textSpeed = theSettings.textSpeed == 50 ? 51 : 50;
  StageSettings();
  res::WorkerPool::Shared().WaitIdle();
  if (Temporaries(game / "save").empty()) std::exit(24);  // nothing staged: the test would show nothing
  plat::EndOutOfMemory();
}

// Nothing unwinds at the out-of-memory ending, and it removes what the stack would have: no temporary file is left in
// the save folder.
TEST(OutOfMemoryPlay, TheEndingLeavesNoStagedTemporary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<testsupport::TempTree> work;
  const fs::path root = SharedWork(work);
  ASSERT_FALSE(root.empty()) << "morivane-tool demo failed";
  const fs::path game = root / "staged" / "game";
  if (work) {
    fs::create_directories(game.parent_path());
    fs::copy(testsupport::GeneratedDemo(), game, fs::copy_options::recursive);
    fs::remove_all(game / "save");
  }
  EXPECT_EXIT(EndWithSettingsStaged(game), ::testing::ExitedWithCode(plat::kOutOfMemoryExit),
              "^morivane: out of memory\n$");
  EXPECT_TRUE(fs::exists(game / "save" / "Config.dat"));
  EXPECT_EQ(Temporaries(game / "save"), std::vector<std::string>{});
  unsetenv(kWorkVariable);
}

// A file whose bytes cannot be held for want of memory is no missing file: a script or a picture that the program
// loads in a frame, refused so, ends the play the out-of-memory way, its box the only one, instead of stopping the
// story with the script's box or going on without the picture. Each file is loose and sparse, 3 GB that take no disk,
// under an address space capped 1 GB above what the play uses at the title.
struct TooLarge {
  const char* file;    // below the game folder
  const char* events;  // from the title, until it is loaded
};
constexpr TooLarge kTooLarge[] = {
    {"script/opning.s", "click 400 400\nframes 120\n"},     // the title's start loads the opening's script
    {"bmp/bg01.bmp", "script 0206-01-00.s\nframes 120\n"},  // the first day's background
};

void LoadTooLargeForMemory(const fs::path& game, const TooLarge& c) {
  harness::ProgramHarness h(game);
  std::ofstream out(game.parent_path() / "out.txt");
  out << std::unitbuf;
  std::ostringstream err;
  harness::Player player{h, harness::PlayOptions{60, game.parent_path(), false, {}}, out, err};
  if (h.Start() != StartResult::Running) std::exit(21);
  Play(player, "until-mode Title 1800\nms 1500\n");
  res::WorkerPool::Shared().WaitIdle();
  if (!testsupport::CapAddressSpace(size_t{1} << 30)) std::exit(23);
  Play(player, c.events);
  std::exit(22);  // the play went on as if nothing had failed
}

TEST(OutOfMemoryPlay, AFileTooLargeForMemoryIsNoMissingFile) {
  if (testsupport::kSanitized) GTEST_SKIP() << "a sanitizer's build: its address space cannot be capped";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<testsupport::TempTree> work;
  const fs::path root = SharedWork(work);
  ASSERT_FALSE(root.empty()) << "morivane-tool demo failed";
  for (const TooLarge& c : kTooLarge) {
    SCOPED_TRACE(c.file);
    const fs::path folder = root / fs::path(c.file).filename(), game = folder / "game";
    if (work) {
      fs::create_directories(folder);
      fs::copy(testsupport::GeneratedDemo(), game, fs::copy_options::recursive);
      fs::remove_all(game / "save");
      fs::create_directories((game / c.file).parent_path());
      std::ofstream(game / c.file).close();
      fs::resize_file(game / c.file, uintmax_t{3} << 30);
    }
    EXPECT_EXIT(LoadTooLargeForMemory(game, c), ::testing::ExitedWithCode(plat::kOutOfMemoryExit),
                "^morivane: out of memory\n$");
    std::vector<std::string> boxes;
    for (const std::string& line : testsupport::Lines(testsupport::ReadFile(folder / "out.txt"))) {
      if (line.rfind("box ", 0) == 0) boxes.push_back(line);
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"box Error: Out of memory. -> OK"});
  }
  unsetenv(kWorkVariable);
}

}  // namespace
