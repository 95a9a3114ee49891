// The real program (window procedure, App, ScriptEngine, settings, frame loop) on the headless host, driven by its
// caller: a game directory, a clock that moves only when told, queued input, recorded boxes and screen read-back.
// Tests use it through mvtest::ShellHarness; `morivane-tool play` runs an events file through it.
//
//   harness::ProgramHarness h;                   // temp game dir (removed at the end), headless host installed
//   harness::ProgramHarness h("/games/demo");    // an existing game dir, kept; nothing started yet
//   h.Start();                                   // as WinMain: lock, window, WM_CREATE duties, show, "save" made
//   h.Click(400, 300); h.Frame(16);              // input is handled at the start of the next pass
//
// Host access: h.host() is the plat::HeadlessHost. The default glyphs are a FakeGlyphSource with no glyphs (text
// draws nothing) and the sound device is the manual one (nothing plays until rendered); the game folder is not locked
// (h.host().lockGameFolder is empty). Replace h.host().glyphs, h.host().openSound, h.host().lockDirectory or
// h.host().lockGameFolder, then call h.host().Install() again, before Start().
// The constructor empties the resource folder table, so folders of an earlier game directory never leak in. The
// destructor ends a running program with the WM_DESTROY duties (settings written). One harness at a time: the
// engine's objects are globals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window_proc.h"
#include "platform/headless/headless_host.h"

class Picture;

namespace harness {

class ProgramHarness {
 public:
  ProgramHarness();  // a fresh temp game directory, removed by the destructor unless MV_KEEP_TEMP is set
  explicit ProgramHarness(const std::filesystem::path& gameDir);  // an existing folder, kept; the lock lives there
  virtual ~ProgramHarness();
  ProgramHarness(const ProgramHarness&) = delete;
  ProgramHarness& operator=(const ProgramHarness&) = delete;

  plat::HeadlessHost& host() { return *host_; }
  const std::filesystem::path& GameDir() const { return gameDir_; }
  // Files below the game directory, relative paths with "/" separators.
  void WriteGameFile(const std::string& relative, const std::vector<uint8_t>& bytes);
  std::optional<std::vector<uint8_t>> ReadGameFile(const std::string& relative) const;

  StartResult Start(const StartOptions& options = {});
  bool Frame(uint32_t advanceMs = 0);             // false once the program has ended
  int Frames(int count, uint32_t advanceMs = 0);  // passes run
  bool Running() const { return running_; }

  // Input, queued for the next pass. Keys take Windows numbers (see vk:: in engine/runtime/input.h).
  void KeyDown(int vk);
  void KeyUp(int vk);
  void AltKey(int vk);  // Alt held with the key: Alt+Enter, Alt+F4
  void MouseMove(int x, int y);
  void ButtonDown(int x, int y, int button = 1);  // 1 left, 2 right, 4 middle
  void ButtonUp(int x, int y, int button = 1);
  // Move and down for the next `frames` frames; the up in the pass after them.
  void Click(int x, int y, int button = 1, int frames = 1);
  void Wheel(int step);  // +1 up, -1 down (towards the user)
  void Close();          // the window's close box
  void Quit();           // the session ends (SIGTERM)

  Picture* Screen() const;                   // PictureSlot::Screen, null when not running
  uint32_t ScreenPixel(int x, int y) const;  // 0x00RRGGBB
  uint32_t WindowPixel(int x, int y) const { return host_->window.Pixel(x, y) & 0x00FFFFFFu; }
  const std::vector<plat::RecordingDialogs::Box>& Boxes() const { return host_->dialogs.Boxes(); }
  bool WritePng(const std::string& path) const;  // the window image

 private:
  void Install();

  std::unique_ptr<plat::HeadlessHost> host_;
  std::filesystem::path gameDir_;
  bool ownsGameDir_ = false;
  bool running_ = false;
};

}  // namespace harness
