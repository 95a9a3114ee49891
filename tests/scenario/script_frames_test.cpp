// The interpreter inside the real frame loop of the headless program: one command per frame, the title at the end.
#include <gtest/gtest.h>

#include "engine/resource/resource_paths.h"
#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "scenario/script_asm.h"
#include "scenario/script_engine.h"
#include "support/script_text.h"
#include "support/shell_harness.h"

namespace {

// Boxes of the script engine (other parts of the program may report a missing font or sound device).
int ScriptBoxes(const mvtest::ShellHarness& h) {
  int n = 0;
  for (const auto& box : h.Boxes()) n += box.captionUtf8 == "Erorr";
  return n;
}

using testsupport::StoredScript;

TEST(ScriptFrames, OneCommandRunsPerFrameUntilTheStoryLeaves) {
  mvtest::ShellHarness h;
  ResourceDirectories::ClearAll();  // folders of an earlier game directory are not this one's
  h.WriteGameFile("script/start.s", StoredScript(R"(
      SetVar var=9 value=3
    again:
      AddVar var=9 value=-1
      JumpIfGreater var=9 value=0 target=again
      SetFlag scene=0
      LoadScript name="end.s"
  )"));
  h.WriteGameFile("script/end.s", StoredScript("SetGlobalFlag flag=1\nEndScript"));
  ASSERT_EQ(h.Start(), StartResult::Running);
  ASSERT_NE(theScriptEngine, nullptr);
  ASSERT_NE(theScriptEngine->LoadScript("start.s"), nullptr);
  theApp->mode = AppMode::Script;

  // 1 + 3 x 2 + 2 commands in start.s before its LoadScript takes effect.
  h.Frames(8, 16);
  EXPECT_EQ(theApp->mode, AppMode::Script);
  EXPECT_EQ(theScriptEngine->variables[9], 0);
  EXPECT_EQ(theSettings.sceneSeen[0], 1);
  EXPECT_STREQ(theApp->scriptName, "start.s");
  h.Frame(16);
  EXPECT_STREQ(theApp->scriptName, "end.s");
  EXPECT_EQ(theSettings.endingSeen[1], 0);
  h.Frames(2, 16);
  EXPECT_EQ(theSettings.endingSeen[1], 1);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  EXPECT_EQ(ScriptBoxes(h), 0);
}

TEST(ScriptFrames, ADamagedScriptEndsInOneBoxAndTheTitle) {
  mvtest::ShellHarness h;
  ResourceDirectories::ClearAll();  // folders of an earlier game directory are not this one's
  h.WriteGameFile("script/bad.s", StoredScript("SetVar var=1 value=1\nraw 00 04 00 40 41"));
  ASSERT_EQ(h.Start(), StartResult::Running);
  ASSERT_NE(theScriptEngine->LoadScript("bad.s"), nullptr);
  theApp->mode = AppMode::Script;
  h.Frames(10, 16);
  EXPECT_EQ(ScriptBoxes(h), 1);
  EXPECT_EQ(theApp->mode, AppMode::Title);
}

}  // namespace
