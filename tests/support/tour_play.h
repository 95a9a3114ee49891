// The demo played through `morivane-tool play` by the tour tests: a fresh copy of the shared generated demo per run,
// the tool's exit code and output, the milestones a tour states for itself and the coverage it prints.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "support/temp_tree.h"

namespace testsupport {

std::string ReadFile(const std::filesystem::path& path);
std::vector<std::string> Lines(const std::string& text);
// The last line of `text`; empty when it has none.
std::string LastLine(const std::string& text);

class DemoPlay : public ::testing::Test {
 protected:
  void SetUp() override;
  static std::filesystem::path Demo();

  // A copy of the demo without `save\`, so each run starts as a first start of the game.
  std::filesystem::path CopyDemo(const std::string& name);

  struct Run {
    int code;
    std::string out, err;
  };
  // `morivane-tool play GAME EVENTS ARGS`, with its own runtime folder for the instance lock.
  Run PlayTool(const std::filesystem::path& game, const std::string& events, const std::string& args = "");

  // A picture of the generated demo as the engine decodes it (read with `morivane-tool cat`, once per name), and its
  // pixel 0xRRGGBB (a value no shot pixel has when outside the picture).
  const Picture& Decoded(const std::string& kind, const std::string& name);
  static uint32_t Rgb(const Picture& p, int x, int y);

  TempTree work_;
  int runs_ = 0;

 private:
  std::map<std::string, std::unique_ptr<Picture>> pictures_;
};

// A tour states its own milestones: "# expect FIELD=VALUE ..." before a `state` names fields its line must show,
// "# expect box TEXT" a message box the run must print; boxes and states come in the tour's order. Returns the state
// lines of the run (empty when their count is wrong).
std::vector<std::string> CheckMilestones(const std::string& tour, const std::string& out);

// The lines of `--coverage` at the end of a run: the modes entered (with frames) and the opcodes run (with counts),
// checked against their count lines. `at` is where the coverage starts in the output (npos if there is none).
struct Coverage {
  size_t at = std::string::npos;
  std::vector<std::string> modes;
  std::vector<int> opcodes;
};
Coverage ReadCoverage(const std::string& out);

}  // namespace testsupport
