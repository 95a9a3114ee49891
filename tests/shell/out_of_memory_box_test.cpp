// The out-of-memory ending begun on another thread than the frame's (a thread's body, the movie's decoder): the
// frame's thread shows the box at its next look, then comes the one line and the status. A frame's thread that does
// not look (it waits for the failing thread) leaves the program to end without the box, after a bounded wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "platform/ending.h"
#include "platform/threads.h"
#include "support/scoped_env.h"
#include "support/shell_harness.h"
#include "support/temp_tree.h"

namespace {

// The program runs its frames while `fail` starts a thread that runs out of memory; with `frameWaits` the frame's
// thread waits for that thread instead. Only the out-of-memory box reaches standard error, as "box CAPTION: TEXT".
void FailOnAnotherThread(const std::function<std::unique_ptr<plat::Thread>()>& fail, bool frameWaits) {
  mvtest::ShellHarness h;
  h.host().dialogs.quiet = true;
  h.host().dialogs.onShow = [](const plat::RecordingDialogs::Box& box) {
    if (box.textUtf8 == "Out of memory.")
      std::fprintf(stderr, "box %s: %s\n", box.captionUtf8.c_str(), "Out of memory.");
  };
  if (h.Start() != StartResult::Running) std::exit(20);
  h.Frames(3, 16);
  std::unique_ptr<plat::Thread> failing = fail();
  if (failing == nullptr) std::exit(21);
  if (frameWaits) failing->Join();
  for (int i = 0; i < 10000 && h.Frame(16); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::exit(22);  // no ending came
}

std::unique_ptr<plat::Thread> ThrowingBody() {
  return plat::Thread::Start([] { throw std::bad_alloc(); });
}

TEST(OutOfMemoryBoxDeathTest, TheEndingBegunOnAnotherThreadShowsItsBoxOnTheFramesThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::function<std::unique_ptr<plat::Thread>()> fail;
    bool frameWaits;
    const char* err;
  };
  const Case cases[] = {
      {"a thread's body that nothing catches, as the movie's decoder's", ThrowingBody, false,
       "^box Error: Out of memory.\nmorivane: out of memory\n$"},
      {"a thread that calls the ending itself", [] { return plat::Thread::Start([] { plat::EndOutOfMemory(); }); },
       false, "^box Error: Out of memory.\nmorivane: out of memory\n$"},
      {"the frame's thread waiting for the failing one", ThrowingBody, true, "^morivane: out of memory\n$"},
  };
  // The ending runs no destructor: the children's game folders are made in a folder this process removes. (Each child
  // runs the test again up to its case, its own folder made here too.)
  const testsupport::TempTree tree;
  const testsupport::ScopedEnv tmp("TMPDIR", tree.Root().c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(FailOnAnotherThread(c.fail, c.frameWaits), ::testing::ExitedWithCode(plat::kOutOfMemoryExit), c.err);
  }
}

}  // namespace
