// The frame walks the mode table: every mode byte runs a frame without harm, story rows reach their handler, the end
// of the frame sleeps as the row says, and screen objects follow their life cycle (made in the first frame of their
// mode, deleted at the end of the frame that leaves it, released in the fixed order, the movies through Close).
#include "app/mode_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/window_proc.h"
#include "scenario/script_engine.h"
#include "screens/screen.h"
#include "support/script_text.h"
#include "support/shell_harness.h"

namespace {

// ---- story handlers, recorded ----

std::vector<int> handlersRun;

template <size_t I>
void Recorded(ScriptEngine& engine) {
  handlersRun.push_back(static_cast<int>(I));
  kModeTable[I].runStory(engine);
}

// Builds a copy of kModeTable in which every row that has a story handler gets Recorded<I>
// instead, by a fold over the index pack. Rows with a null handler stay null, so which rows have
// handlers does not change.
template <size_t... I>
ModeTable RecordingTable(std::index_sequence<I...>) {
  ModeTable table = kModeTable;
  ((table[I].runStory = table[I].runStory != nullptr ? &Recorded<I> : nullptr), ...);
  return table;
}

bool HasStoryHandler(int value) {
  // The 23 mode values that must have a story handler. Together with the 13 screen values below
  // they make the 36 handled values.
  static const std::vector<int> kStory = {2,  3,  4,  5,  17, 18, 19, 23, 25, 26, 31, 32,
                                          33, 34, 35, 36, 37, 38, 40, 42, 43, 44, 45};
  return std::find(kStory.begin(), kStory.end(), value) != kStory.end();
}

// Every value below kAppModeCount falls in exactly one group: a screen, no handler at all, or a
// story handler. With 13 screens, 11 without a handler and 23 story rows, that covers values 0 to
// 46.
TEST(ModeTable, RowsSayWhatEachValueRuns) {
  const std::vector<int> screens = {0, 1, 6, 8, 9, 10, 11, 14, 15, 16, 24, 27, 46};
  const std::vector<int> none = {7, 12, 13, 20, 21, 22, 28, 29, 30, 39, 41};
  int story = 0;
  for (int v = 0; v < kAppModeCount; ++v) {
    const ModeRow& row = kModeTable[v];
    EXPECT_EQ(static_cast<int>(row.mode), v);
    EXPECT_EQ(row.runStory != nullptr, HasStoryHandler(v)) << v;
    story += row.runStory != nullptr;
    const bool isScreen = std::find(screens.begin(), screens.end(), v) != screens.end();
    const bool isNone = std::find(none.begin(), none.end(), v) != none.end();
    // The three flags sum to 1 only when one group claims the value; a value in two groups or in
    // none fails here.
    EXPECT_EQ(isScreen + isNone + (row.runStory != nullptr), 1) << v;
  }
  EXPECT_EQ(story + screens.size(), 36u) << "36 values have a handler";
  // Only screen values may be released in the fixed order.
  for (AppMode m : kScreenReleaseOrder) {
    EXPECT_NE(std::find(screens.begin(), screens.end(), static_cast<int>(m)), screens.end());
  }
  // Value 47 lies just past the last row, and RowOf answers it with nullptr.
  EXPECT_EQ(RowOf(kModeTable.data(), static_cast<AppMode>(47)), nullptr);
}

TEST(ModeTable, EveryModeByteRunsAFrameAndStoryModesReachTheirHandler) {
  mvtest::ShellHarness h;
  h.WriteGameFile("script/a.s", testsupport::StoredScript("EndScript"));
  ASSERT_EQ(h.Start(), StartResult::Running);
  const ModeTable table = RecordingTable(std::make_index_sequence<kAppModeCount>());
  theApp->modeTable = table.data();
  // Covers 0 to 50 one by one, then 91, 132, 173, 214 and 255. The values from 47 on lie outside
  // the table and must not reach any handler.
  for (int v = 0; v <= 255; v = v < 50 ? v + 1 : v + 41) {
    SCOPED_TRACE(v);
    // Reloaded each time, so every story handler starts at the beginning of a.s.
    ASSERT_NE(theScriptEngine->LoadScript("a.s"), nullptr);
    handlersRun.clear();
    theApp->mode = static_cast<AppMode>(v);
    ASSERT_TRUE(h.Frame(1));
    // Values at or beyond kAppModeCount are out of the table and take the else branch.
    if (v < kAppModeCount && HasStoryHandler(v)) {
      EXPECT_EQ(handlersRun, std::vector<int>{v});
      // The script's EndScript leads to the title.
      if (v == 2) {
        EXPECT_EQ(theApp->mode, AppMode::Title);
      }
    } else {
      EXPECT_TRUE(handlersRun.empty());
      EXPECT_EQ(static_cast<int>(theApp->mode), v) << "nothing leaves a mode without a handler by itself";
    }
  }
}

TEST(ModeTable, FrameEndSleepsAsTheRowSays) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  ModeTable quiet = kModeTable;  // no handler runs, so the mode stays for the frame's end
  for (ModeRow& row : quiet) row.runStory = nullptr;
  theApp->modeTable = quiet.data();
  // Modes whose frame end does not sleep at all.
  const std::vector<int> flatOut = {2, 4, 18, 25, 34, 35, 36};
  for (int pageAtOnce : {0, 1}) {
    // Runs past the table's end, up to 59. The values from 47 to 59 are in no list, so they expect
    // the 1 ms sleep.
    for (int v = 0; v < 60; ++v) {
      // Set before every frame: the title's opening clears the story's run flags.
      theScriptEngine->pageAtOnce = static_cast<uint8_t>(pageAtOnce);
      theApp->mode = static_cast<AppMode>(v);
      const uint64_t before = h.host().clock.TotalSleptMs();
      ASSERT_TRUE(h.Frame());
      bool sleeps = std::find(flatOut.begin(), flatOut.end(), v) == flatOut.end();
      // Modes 3 and 32 sleep only while the page is not shown at once.
      if (v == 3 || v == 32) sleeps = pageAtOnce == 0;
      // A frame sleeps either exactly 1 ms or not at all.
      EXPECT_EQ(h.host().clock.TotalSleptMs() - before, sleeps ? 1u : 0u) << "mode " << v << " page " << pageAtOnce;
    }
  }
}

TEST(ModeTable, AStoryModeWithoutTheEngineRunsNothingAndDrawsNothing) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  const ModeTable table = RecordingTable(std::make_index_sequence<kAppModeCount>());
  theApp->modeTable = table.data();
  // The engine is taken away for one frame and restored at once after it, before any check, so the
  // rest of the harness finds it again.
  ScriptEngine* engine = std::exchange(theScriptEngine, nullptr);
  handlersRun.clear();
  theApp->mode = AppMode::Wait;
  const uint64_t before = h.host().clock.TotalSleptMs();
  EXPECT_TRUE(h.Frame());
  theScriptEngine = engine;
  EXPECT_TRUE(handlersRun.empty());
  EXPECT_EQ(theApp->mode, AppMode::Wait);
  // With no engine, the frame end does not sleep either.
  EXPECT_EQ(h.host().clock.TotalSleptMs(), before);
}

// ---- screen objects ----

struct ScreenEvent {
  std::string what;  // "made", "update", "closed", "deleted"
  int mode;
  int id;
  int state;
  // Whether theScriptEngine was set when the event was logged. It shows whether a screen was
  // deleted before or after the engine went away.
  bool engineAlive;
};
std::vector<ScreenEvent> screenLog;
// Reset to 0 in SetUp, so the first probe made in a test has id 1.
int nextId = 0;

// What the probe of a mode does in its next Update: go to another mode, and perhaps close the program.
struct Order {
  // -1 leaves the mode unchanged.
  int mode = -1;
  bool destroy = false;
};
// Indexed by mode value, one order per row.
Order orders[kAppModeCount];

// Logs its construction, each Update and its deletion. Update logs before it increments state, so
// "update X#n@k" shows the count of earlier updates.
template <AppMode M>
class Probe : public Screen {
 public:
  Probe() { Log("made"); }
  ~Probe() override { Log("deleted"); }
  void Update(plat::Window* window) override {
    Log("update");
    ++state;
    Order& o = orders[static_cast<int>(M)];
    // std::exchange consumes the order, so it takes effect in one Update only.
    if (o.mode >= 0) theApp->mode = static_cast<AppMode>(std::exchange(o.mode, -1));
    if (std::exchange(o.destroy, false)) DestroyWindow(window);
  }

 protected:
  void Log(const char* what) {
    screenLog.push_back({what, static_cast<int>(M), id_, state, theScriptEngine != nullptr});
  }
  // The in-class initializer runs before the constructor body, so the "made" entry already carries
  // the new id.
  int id_ = ++nextId;
};

// Given to MovieRow as a template argument; the test checks that the movie screen is built with
// this name.
constexpr char kMovieFile[] = "morivane_op.mpg";
std::string movieFile;

class MovieProbe : public Probe<AppMode::OpeningMovie> {
 public:
  // Only the file name is kept, so the test can check it; the other arguments are ignored.
  MovieProbe(plat::Window* window, void* instance, const char* file, int flags) { movieFile = file; }
  // Logged so the test can check that Close runs before the movie screen is deleted.
  void Close() { Log("closed"); }
};

class ScreenLife : public ::testing::Test {
 protected:
  void SetUp() override {
    screenLog.clear();
    nextId = 0;
    for (Order& o : orders) o = {};
    table_ = kModeTable;
    // Five rows get probes in place of the real screens. The other rows keep their real entries.
    table_[6] = ScreenRow<Probe<AppMode::Backlog>>(AppMode::Backlog);
    table_[9] = ScreenRow<Probe<AppMode::Settings>>(AppMode::Settings);
    table_[10] = ScreenRow<Probe<AppMode::Save>>(AppMode::Save);
    table_[24] = MovieRow<MovieProbe, kMovieFile>(AppMode::OpeningMovie);
    table_[27] = ScreenRow<Probe<AppMode::StaffRoll>>(AppMode::StaffRoll);
    // The table is swapped only after Start, so startup uses the real rows.
    ASSERT_EQ(h_.Start(), StartResult::Running);
    theApp->modeTable = table_.data();
  }
  // Each event is rendered as "what mode#id@state", for example "made 9#1@0".
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& e : screenLog) {
      out.push_back(e.what + " " + std::to_string(e.mode) + "#" + std::to_string(e.id) + "@" + std::to_string(e.state));
    }
    return out;
  }
  mvtest::ShellHarness h_;
  ModeTable table_;
};

// Trace: frame 1 makes 9#1 and updates it. Frame 2 updates it again. In frame 3 the update
// switches to save, and 9#1 is deleted at that frame's end with state 3. Frame 4 makes 10#2, whose
// update switches back and is deleted with state 1. Frame 5 makes a new 9#3.
TEST_F(ScreenLife, MadeLazilyDeletedInTheFrameThatLeavesAndFreshOnReturn) {
  theApp->mode = AppMode::Settings;
  h_.Frame();
  h_.Frame();
  orders[9].mode = 10;  // settings -> save
  h_.Frame();
  EXPECT_EQ(theApp->screens[9], nullptr) << "deleted at the end of the frame that left";
  EXPECT_EQ(theApp->screens[10], nullptr) << "the new mode's screen comes with the next frame";
  orders[10].mode = 9;  // save -> settings again
  h_.Frame();
  h_.Frame();
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"made 9#1@0", "update 9#1@0", "update 9#1@1", "update 9#1@2", "deleted 9#1@3",
                                      "made 10#2@0", "update 10#2@0", "deleted 10#2@1", "made 9#3@0", "update 9#3@0"}));
}

TEST_F(ScreenLife, OtherScreensGoInTheFixedOrderAndTheMovieThroughClose) {
  // The screens are made in this order, so the ids are OpeningMovie 1, StaffRoll 2, Backlog 3,
  // Save 4 and Settings 5.
  for (AppMode m : {AppMode::OpeningMovie, AppMode::StaffRoll, AppMode::Backlog, AppMode::Save, AppMode::Settings}) {
    theApp->mode = m;
    theApp->CreateSceneForMode();
  }
  EXPECT_EQ(movieFile, "morivane_op.mpg");
  screenLog.clear();
  theApp->mode = AppMode::Save;
  theApp->ReleaseOtherScenes();
  // The expected release order is settings, backlog, staff roll, then the movie, which is closed
  // before it is deleted. Save (id 4) is the current mode and is skipped.
  EXPECT_EQ(Events(), (std::vector<std::string>{"deleted 9#5@0", "deleted 6#3@0", "deleted 27#2@0", "closed 24#1@0",
                                                "deleted 24#1@0"}));
  EXPECT_NE(theApp->screens[10], nullptr) << "the current mode's screen stays";
}

TEST_F(ScreenLife, ClosingTheProgramFromUpdateEndsTheFrameAtOnce) {
  theApp->mode = AppMode::Settings;
  h_.Frame();
  // Goes to save and destroys the window in the same Update.
  orders[9] = {10, true};  // leaves and destroys the window, like the title's exit item
  const uint64_t slept = h_.host().clock.TotalSleptMs();
  EXPECT_FALSE(h_.Frame());
  EXPECT_EQ(h_.host().clock.TotalSleptMs(), slept) << "no frame end after the destruction";
  // Four entries: made, two updates, and the deletion. The frame that destroyed the window
  // therefore deleted nothing itself.
  ASSERT_EQ(screenLog.size(), 4u);
  EXPECT_EQ(screenLog.back().what, "deleted");
  EXPECT_FALSE(screenLog.back().engineAlive) << "released with the App, after the ScriptEngine, not by the frame";
}

}  // namespace
