// The window procedure and the frame: objects built and freed with the window, the close question, key and wheel
// routing, the per-mode dispatch with its sleeps, and a destruction asked for inside a frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/display_mode.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "platform/folder_lock.h"
#include "platform/instance_lock.h"
#include "scenario/script_engine.h"
#include "support/shell_harness.h"

namespace {

constexpr const char* kQuestionUtf8 = "終了します、よろしいですか？";
constexpr const char* kTitleUtf8 = "モリヴァネ";

plat::Event WheelEvent(int step) {
  plat::Event e;
  e.type = plat::EventType::Wheel;
  e.wheel = step;
  return e;
}

TEST(Window, CreationBuildsTheLongLivedObjectsAndDestructionFreesThem) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  EXPECT_EQ(h.host().window.TitleCp932(), kWindowTitle);
  EXPECT_TRUE(h.host().window.Shown());
  ASSERT_NE(theApp, nullptr);
  EXPECT_EQ(theApp->mode, AppMode::Logo);
  EXPECT_EQ(theApp->window, &h.host().window);
  EXPECT_NE(theScriptEngine, nullptr);
  EXPECT_NE(theKeyState, nullptr);
  EXPECT_NE(theMouseState, nullptr);
  EXPECT_NE(theDisplayMode, nullptr);
  for (int slot : {PictureSlot::Screen, PictureSlot::Stage}) {
    Picture* p = PictureTable[slot];
    ASSERT_NE(p, nullptr) << slot;
    EXPECT_EQ(p->Width(), 800);
    EXPECT_EQ(p->Height(), 600);
    EXPECT_EQ(p->image->colorKey & 0xFFFFFF, 0x00FF00u);
  }
  EXPECT_NE(PictureTable[PictureSlot::Screen]->image->flags & Image::kDibSection, 0u);
  EXPECT_EQ(PictureTable[PictureSlot::Stage]->image->flags & Image::kDibSection, 0u);

  h.Quit();
  EXPECT_FALSE(h.Frame());
  EXPECT_TRUE(h.host().window.Destroyed());
  EXPECT_EQ(theApp, nullptr);
  EXPECT_EQ(theScriptEngine, nullptr);
  EXPECT_EQ(theKeyState, nullptr);
  EXPECT_EQ(theMouseState, nullptr);
  EXPECT_EQ(theDisplayMode, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(PictureTable[i], nullptr) << i;
  EXPECT_EQ(PictureTable[PictureSlot::Screen], nullptr);
}

TEST(Window, CloseAsksAndCancelKeepsTheProgramRunning) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  struct Case {
    const char* name;
    void (*ask)(mvtest::ShellHarness&);
  };
  const Case askers[] = {{"close box", [](mvtest::ShellHarness& s) { s.Close(); }},
                         {"Alt+F4", [](mvtest::ShellHarness& s) { s.AltKey(vk::F4); }}};
  for (const Case& c : askers) {
    size_t before = h.Boxes().size();
    h.host().dialogs.QueueAnswer(plat::BoxAnswer::Cancel);
    c.ask(h);
    EXPECT_TRUE(h.Frame(16)) << c.name;
    EXPECT_TRUE(h.Frames(3, 16) == 3) << c.name;
    ASSERT_EQ(h.Boxes().size(), before + 1) << c.name;
    const auto& box = h.Boxes().back();
    EXPECT_EQ(box.textUtf8, kQuestionUtf8);
    EXPECT_EQ(box.captionUtf8, kTitleUtf8);
    EXPECT_EQ(box.kind, plat::BoxKind::OkCancelQuestion);
    EXPECT_TRUE(box.owned);
  }
  h.host().dialogs.QueueAnswer(plat::BoxAnswer::Ok);
  h.AltKey(vk::F4);
  EXPECT_FALSE(h.Frame());
  EXPECT_TRUE(h.ReadGameFile("save/Config.dat").has_value());
}

TEST(Window, OnlyTheListedKeysPollTheRecords) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  theApp->mode = AppMode::Unused7;  // no screen consumes the buttons
  plat::HeadlessWindow& w = h.host().window;
  w.SetKeyDown(vk::Space, true);
  plat::Event e;
  e.type = plat::EventType::KeyDown;
  e.vk = vk::F1;  // read by the chain, but its own message does not poll
  WindowProc(&w, WindowMessage::Input, e);
  EXPECT_EQ(theKeyState->space, 0);
  EXPECT_EQ(theKeyState->f1, 0);
  e.vk = vk::Numpad0;
  WindowProc(&w, WindowMessage::Input, e);
  EXPECT_EQ(theKeyState->space, 1);

  w.SetKeyDown(vk::Control, true);
  e.vk = vk::Control;
  WindowProc(&w, WindowMessage::Input, e);
  EXPECT_EQ(theMouseState->ctrl, 1);

  h.KeyDown(vk::Return);
  h.Frame();
  EXPECT_EQ(theMouseState->left, 1) << "Return counts as the left button";
  h.KeyUp(vk::Return);
  h.Frame();
  EXPECT_EQ(theMouseState->left, 0);

  h.AltKey('X');  // other system keys are swallowed
  h.Frame();
  EXPECT_EQ(theSettings.fullScreen, 0);
  EXPECT_TRUE(h.Boxes().empty());
}

TEST(Window, WheelFollowsTheMode) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  plat::HeadlessWindow& w = h.host().window;
  ScriptEngine& engine = *theScriptEngine;

  // The message window before its page is typed: nothing.
  theApp->mode = AppMode::Message;
  engine.modeStep = 1;
  theApp->backlogCount = 5;
  WindowProc(&w, WindowMessage::Input, WheelEvent(-1));
  WindowProc(&w, WindowMessage::Input, WheelEvent(+1));
  EXPECT_EQ(theMouseState->left, 0);
  EXPECT_EQ(theApp->mode, AppMode::Message);

  // Typed: down is a click; up with one history line does nothing.
  engine.modeStep = 2;
  WindowProc(&w, WindowMessage::Input, WheelEvent(-1));
  EXPECT_EQ(theMouseState->left, 1);
  theApp->backlogCount = 1;
  WindowProc(&w, WindowMessage::Input, WheelEvent(+1));
  EXPECT_EQ(theApp->mode, AppMode::Message);
  EXPECT_EQ(ScreenSnapshot, nullptr);

  // Up while the message window is hidden: the snapshot holds the hidden page, so the backlog does not open.
  theApp->backlogCount = 2;
  engine.windowHidden = 1;
  WindowProc(&w, WindowMessage::Input, WheelEvent(+1));
  EXPECT_EQ(theApp->mode, AppMode::Message);
  EXPECT_EQ(ScreenSnapshot, nullptr);
  engine.windowHidden = 0;

  // Up with history: the screen is kept as the snapshot and the backlog opens over the message window.
  theApp->backlogCount = 2;
  PictureTable[PictureSlot::Screen]->image->Fill(0x123456, nullptr);
  WindowProc(&w, WindowMessage::Input, WheelEvent(+1));
  EXPECT_EQ(theApp->mode, AppMode::Backlog);
  EXPECT_EQ(theApp->returnMode, AppMode::Message);
  ASSERT_NE(ScreenSnapshot, nullptr);
  EXPECT_EQ(ScreenSnapshot->Width(), 800);
  EXPECT_EQ(*ScreenSnapshot->image->PixelAddress(799, 599) & 0xFFFFFF, 0x123456u);

  // The save screen's step is stored only while the screen exists; other modes take nothing.
  theMouseState->left = 0;
  for (AppMode m : {AppMode::Save, AppMode::Title, AppMode::Script, AppMode::Unused7}) {
    theApp->mode = m;
    WindowProc(&w, WindowMessage::Input, WheelEvent(-1));
    EXPECT_EQ(theMouseState->wheel, 0) << int(m);
    EXPECT_EQ(theMouseState->left, 0) << int(m);
    EXPECT_EQ(theApp->mode, m);
  }
}

TEST(Frame, ModesWithoutHandlerSleepOneMillisecondAndInvalidate) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  // The movie modes 24 and 46 have their screen now; their frames' sleep is tested with the movie screen.
  for (int m : {7, 12, 13, 20, 29, 39, 41, 47, 200, 255}) {
    theApp->mode = AppMode(m);
    theApp->dirtyRect = {10, 20, 30, 40};
    uint64_t slept = h.host().clock.TotalSleptMs();
    plat::Rect update;
    h.host().window.BeginPaint(update);
    h.host().window.EndPaint();  // a paint clears the recorded invalidation
    EXPECT_TRUE(theApp->RunFrame());
    EXPECT_EQ(h.host().clock.TotalSleptMs(), slept + 1) << m;
    plat::Rect r = h.host().window.Invalidated();
    EXPECT_EQ(r.left, 10) << m;
    EXPECT_EQ(r.bottom, 40) << m;
    EXPECT_EQ(int(theApp->mode), m) << "nothing leaves such a mode by itself";
  }
  EXPECT_TRUE(h.Boxes().empty());
}

TEST(Frame, RedrawSleepsOnlyInTheQuietModes) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  ScriptEngine& engine = *theScriptEngine;
  struct Case {
    AppMode mode;
    bool ctrl, pageAtOnce, skipOn;
    int32_t messageId;
    bool read;
    int sleeps;
  };
  const Case cases[] = {
      {AppMode::Script, false, false, false, 0, false, 0},    {AppMode::Transition, false, false, false, 0, false, 0},
      {AppMode::Wait, false, false, false, 0, false, 0},      {AppMode::Pan, false, false, false, 0, false, 0},
      {AppMode::LayerWait, false, false, false, 0, false, 0}, {AppMode::CrossFade, false, false, false, 0, false, 0},
      {AppMode::EmoteIcon, false, false, false, 0, false, 0}, {AppMode::Quake, false, false, false, 0, false, 1},
      {AppMode::Choice, false, false, false, 0, false, 1},    {AppMode::Message, false, false, false, 0, false, 1},
      {AppMode::Message, true, false, false, 0, false, 0},    {AppMode::Message, false, true, false, 0, false, 0},
      {AppMode::Message, false, false, true, 7, true, 0},     {AppMode::Message, false, false, true, 7, false, 1},
      {AppMode::Message, false, false, true, 60000, true, 1},  // outside the flags: not read
      {AppMode::Message, false, false, true, -1, true, 1},    {AppMode::Balloon, true, false, false, 0, false, 0},
      {AppMode::Balloon, false, false, false, 0, false, 1},
  };
  for (const Case& c : cases) {
    theApp->mode = c.mode;
    theMouseState->ctrl = c.ctrl;
    engine.pageAtOnce = c.pageAtOnce;
    engine.skipOn = c.skipOn;
    engine.messageId = c.messageId;
    std::memset(theSettings.messageRead, 0, sizeof theSettings.messageRead);
    if (c.read) {
      if (c.messageId >= 0 && c.messageId < 60000) theSettings.messageRead[c.messageId] = 1;
      theSettings.scriptChecked[0] = 1;  // the byte just past the flags, as a stray read would see it
    }
    uint64_t slept = h.host().clock.TotalSleptMs();
    theApp->Redraw();
    EXPECT_EQ(h.host().clock.TotalSleptMs() - slept, uint64_t(c.sleeps))
        << int(c.mode) << " ctrl " << c.ctrl << " page " << c.pageAtOnce << " skip " << c.skipOn << " id "
        << c.messageId;
  }
}

TEST(Frame, DestructionAskedInsideAFrameStopsItAndHappensAfterIt) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  plat::HeadlessWindow& w = h.host().window;
  // The story with no script loaded stops with a box; closing the window while it is up destroys inside the handler.
  h.host().dialogs.onShow = [&w](const plat::RecordingDialogs::Box&) { DestroyWindow(&w); };
  theApp->mode = AppMode::Script;
  plat::Rect update;
  w.BeginPaint(update);
  w.EndPaint();
  ASSERT_EQ(w.Invalidated().right, 0);
  uint64_t slept = h.host().clock.TotalSleptMs();
  App* app = theApp;
  EXPECT_TRUE(app->RunFrame());
  EXPECT_EQ(theApp, app) << "the objects outlive the frame";
  EXPECT_EQ(h.Boxes().size(), 1u);
  EXPECT_EQ(w.Invalidated().right, 0) << "no redraw after the handler";
  EXPECT_EQ(h.host().clock.TotalSleptMs(), slept);
  EXPECT_FALSE(h.Frame()) << "the next pass carries the destruction out";
  EXPECT_EQ(theApp, nullptr);
  EXPECT_TRUE(h.ReadGameFile("save/Config.dat").has_value());
}

TEST(Frame, LoopPassesPresentTheScreen) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  PictureTable[PictureSlot::Screen]->image->Fill(0x00336699, nullptr);
  int presents = h.host().window.PresentCount();
  EXPECT_EQ(h.Frames(5, 10), 5);
  EXPECT_EQ(h.host().window.PresentCount(), presents + 5);
  EXPECT_EQ(h.WindowPixel(0, 0), 0x336699u);
  EXPECT_EQ(h.WindowPixel(799, 599), 0x336699u);
  EXPECT_EQ(h.host().window.PaceCalls(), 0) << "the headless loop is never paced";
}

}  // namespace

namespace {

TEST(Window, ASecondInstanceMakesNoWindowAndAsksTheFirstToComeForward) {
  mvtest::ShellHarness h;
  auto first = plat::InstanceLock::Acquire(h.GameDir().string(), kClassName);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(h.Start(), StartResult::SecondInstance);
  EXPECT_FALSE(h.host().window.Created());
  EXPECT_EQ(theApp, nullptr);
  EXPECT_TRUE(first->RaiseRequested());
  EXPECT_FALSE(h.Running());

  first.reset();
  ASSERT_EQ(h.Start(), StartResult::Running);
  // Now this program is the first: a later instance's request raises its window on the next pass.
  EXPECT_TRUE(plat::InstanceLock::AskToRaise(h.GameDir().string(), kClassName));
  EXPECT_EQ(h.host().window.Raises(), 0);
  h.Frame();
  EXPECT_EQ(h.host().window.Raises(), 1);
  EXPECT_EQ(plat::InstanceLock::Acquire(h.GameDir().string(), kClassName), nullptr);
  h.Quit();
  EXPECT_FALSE(h.Frame());
  EXPECT_NE(plat::InstanceLock::Acquire(h.GameDir().string(), kClassName), nullptr) << "released with the window";
}

// The game folder held by another process (here, another open of its lock): a window of this session to raise is
// raised as before; without one the start is refused before anything is made in the folder.
TEST(Window, AGameFolderInUseIsRaisedOrRefused) {
  struct Case {
    const char* what;
    bool windowToRaise;
    StartResult result;
  };
  const Case cases[] = {{"the holder's window is this session's", true, StartResult::SecondInstance},
                        {"no window answers", false, StartResult::FolderInUse}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mvtest::ShellHarness h;
    const std::string game = h.GameDir().string();
    h.host().lockDirectory = (h.GameDir() / "run").string();
    std::filesystem::create_directories(h.host().lockDirectory);
    h.host().lockGameFolder = [game] { return plat::FolderLock::Acquire(game); };
    h.host().Install();
    auto holder = plat::FolderLock::Acquire(game);
    ASSERT_NE(holder, nullptr);
    // The save folder the holder's lock made is taken away: one there after the refused start would be its.
    std::filesystem::remove(h.GameDir() / "save");
    std::unique_ptr<plat::InstanceLock> window;
    if (c.windowToRaise) window = plat::InstanceLock::Acquire(h.host().lockDirectory, kClassName);

    EXPECT_EQ(h.Start(), c.result);
    EXPECT_FALSE(h.host().window.Created());
    EXPECT_FALSE(std::filesystem::exists(h.GameDir() / "save"));
    if (window != nullptr) {
      EXPECT_TRUE(window->RaiseRequested());
    }
    window.reset();
    EXPECT_NE(plat::InstanceLock::Acquire(h.host().lockDirectory, kClassName), nullptr)
        << "the refused start holds no instance lock";

    holder.reset();
    ASSERT_EQ(h.Start(), StartResult::Running);
    EXPECT_EQ(plat::FolderLock::Acquire(game), nullptr) << "the running program holds its folder";
    h.Quit();
    EXPECT_FALSE(h.Frame());
    EXPECT_NE(plat::FolderLock::Acquire(game), nullptr) << "released with the window";
  }
}

}  // namespace

namespace {

TEST(Window, AClickReachesOneFrameAsThePressedLeftButton) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  theApp->mode = AppMode::Unused7;  // a frame that consumes nothing
  h.Click(120, 340);
  h.Frame();
  EXPECT_EQ(theMouseState->left, 1);
  EXPECT_EQ(theMouseState->x, 120);
  EXPECT_EQ(theMouseState->y, 340);
  h.Frame();
  EXPECT_EQ(theMouseState->left, 0);
  h.Click(5, 6, 2);
  h.Frame();
  EXPECT_EQ(theMouseState->right, 1);
  EXPECT_EQ(theMouseState->left, 0);
}

}  // namespace

namespace {

TEST(Window, DestructionStopsTheFadesAndEmptiesEveryChannelSlot) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  musicChannel = new BgmChannel();
  EXPECT_EQ(musicChannel->FadeIn(1000), 0);
  effectChannels[1] = new SeChannel();
  EXPECT_EQ(effectChannels[1]->FadeOut(500), 0);
  effectChannels[3] = new SeChannel();
  voiceChannel = new VoiceChannel();
  EXPECT_EQ(h.host().timers.ActiveCount(), 2u);
  h.Quit();
  EXPECT_FALSE(h.Frame());
  EXPECT_EQ(musicChannel, nullptr);
  EXPECT_EQ(voiceChannel, nullptr);
  for (SeChannel* slot : effectChannels) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(h.host().timers.ActiveCount(), 0u) << "no fade tick can reach a deleted channel";
}

}  // namespace
