// Headless harness for tests: the real program on the headless host (see harness/program_harness.h for the whole
// interface), with a fresh temp directory as the game directory, a controlled clock and scripted input.
//
//   mvtest::ShellHarness h;              // temp game dir, headless host installed; nothing started yet
//   h.WriteGameFile("save/Config.dat", bytes);   // optional: data before the start
//   ASSERT_EQ(h.Start(), StartResult::Running);  // as WinMain: lock, window, WM_CREATE duties, show, "save" made
//   h.Click(400, 300);                   // input is queued and handled at the start of the next Frame
//   h.Frame(16);                         // one loop pass (events, App::RunFrame, paint), then the clock moves 16 ms
//   h.Frames(10, 16);                    // ten passes; stops early once the program has ended
//   h.Close(); h.Frame();                // the close question (answer with h.host().dialogs.QueueAnswer)
//   EXPECT_FALSE(h.Running());           // WM_DESTROY duties ran: settings written, objects freed
//   h.Boxes();                           // every message box shown, text and caption in UTF-8
//   h.WritePng("/tmp/screen.png");       // the window image, for a person to look at
//
// The temp directory is removed with the harness (kept when the environment variable MV_KEEP_TEMP is set).
#pragma once

#include "harness/program_harness.h"

namespace mvtest {

class ShellHarness : public harness::ProgramHarness {
 public:
  ShellHarness() = default;
};

}  // namespace mvtest
