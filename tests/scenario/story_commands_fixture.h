// The real program on the headless host running short generated scripts, with generated pictures whose colours
// name what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "scenario/script_engine.h"
#include "support/bmp_bytes.h"
#include "support/script_text.h"
#include "support/shell_harness.h"

namespace storytest {

using bmptest::MakeBmp32;
using bmptest::Solid24;

// Colour of a picture's pixel as 0xRRGGBB; 0xFFFFFFFF outside it or for a missing picture.
inline uint32_t PixelOf(Picture* picture, int x, int y) {
  if (picture == nullptr || picture->image == nullptr) return 0xFFFFFFFFu;
  const uint32_t* p = picture->image->PixelAddress(x, y);
  return p != nullptr ? (*p & 0x00FFFFFFu) : 0xFFFFFFFFu;
}

class StoryCommandsTest : public ::testing::Test {
 protected:
  // Files are written first (the system pictures are read when the program starts), then Start.
  void StartProgram() {
    ASSERT_EQ(h_.Start(), StartResult::Running);
    ASSERT_NE(theScriptEngine, nullptr);
  }

  // Runs the script from its first command until it has ended (the title is set) or `maxCommands` have run. The
  // title screen itself never starts.
  void Run(const std::string& text, int maxCommands = 200) {
    h_.WriteGameFile("script/t.s", testsupport::StoredScript(text + "\nEndScript\n"));
    ASSERT_NE(theScriptEngine->LoadScript("t.s"), nullptr);
    theApp->mode = AppMode::Script;
    for (int n = 0; n < maxCommands && theApp->mode != AppMode::Title; ++n) h_.Frame(16);
    ASSERT_EQ(theApp->mode, AppMode::Title) << "the script did not end";
  }

  // Boxes with this caption (UTF-8).
  int BoxesCaptioned(const std::string& caption) const {
    int n = 0;
    for (const auto& box : h_.Boxes()) n += box.captionUtf8 == caption;
    return n;
  }

  mvtest::ShellHarness h_;
};

}  // namespace storytest
