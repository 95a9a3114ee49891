// Headless harness: the real program (window procedure, App, ScriptEngine, settings, frame loop) on the headless host,
// with a temp directory as the game directory, a controlled clock and scripted input.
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
// Host access: h.host() is the plat::HeadlessHost (clock, timers, window, dialogs, prompt, files). The defaults are a
// mvtest::FakeGlyphSource with no glyphs defined (text draws nothing) and a manual sound device (nothing plays until
// rendered); replace h.host().glyphs (e.g. plat::MakeFreeTypeGlyphSource()) or h.host().openSound, then call
// h.host().Install() again, before Start().
// The constructor also empties the resource folder table, so folders of an earlier game directory never leak in.
// The destructor ends a running program with the WM_DESTROY duties and removes the temp directory (kept when the
// environment variable MV_KEEP_TEMP is set). One harness at a time: the engine's objects are globals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/shell/window_proc.h"
#include "platform/headless/headless_host.h"

class Picture;

namespace mvtest {

class ShellHarness {
 public:
  ShellHarness();
  ~ShellHarness();
  ShellHarness(const ShellHarness&) = delete;
  ShellHarness& operator=(const ShellHarness&) = delete;

  plat::HeadlessHost& host() { return *host_; }
  const std::filesystem::path& GameDir() const { return gameDir_; }
  // Files below the game directory, relative paths with "/" separators.
  void WriteGameFile(const std::string& relative, const std::vector<uint8_t>& bytes);
  std::optional<std::vector<uint8_t>> ReadGameFile(const std::string& relative) const;

  StartResult Start();
  bool Frame(uint32_t advanceMs = 0);             // false once the program has ended
  int Frames(int count, uint32_t advanceMs = 0);  // passes run
  bool Running() const { return running_; }

  // Input, queued for the next pass. Keys take Windows numbers (see vk:: in engine/shell/input.h).
  void KeyDown(int vk);
  void KeyUp(int vk);
  void AltKey(int vk);  // Alt held with the key: Alt+Enter, Alt+F4
  void MouseMove(int x, int y);
  void ButtonDown(int x, int y, int button = 1);  // 1 left, 2 right, 4 middle
  void ButtonUp(int x, int y, int button = 1);
  void Click(int x, int y, int button = 1);  // move and down for the next frame; the up in the pass after it
  void Wheel(int step);                      // +1 up, -1 down (towards the user)
  void Close();                              // the window's close box
  void Quit();                               // the session ends (SIGTERM)

  Picture* Screen() const;                   // PictureSlot::Screen, null when not running
  uint32_t ScreenPixel(int x, int y) const;  // 0x00RRGGBB
  uint32_t WindowPixel(int x, int y) const { return host_->window.Pixel(x, y) & 0x00FFFFFFu; }
  const std::vector<plat::RecordingDialogs::Box>& Boxes() const { return host_->dialogs.Boxes(); }
  bool WritePng(const std::string& path) const;  // the window image

 private:
  std::unique_ptr<plat::HeadlessHost> host_;
  std::filesystem::path gameDir_;
  bool running_ = false;
};

}  // namespace mvtest
