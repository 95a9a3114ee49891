// Headless harness over the real shell: temp game directory, headless host, loop passes driven by the test.
#include "support/shell_harness.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/graphics/picture.h"
#include "engine/resource/resource_paths.h"
#include "engine/shell/input.h"
#include "platform/posix/posix_files.h"
#include "support/fake_glyph_source.h"
#include "support/png_writer.h"

namespace mvtest {

// mkdtemp replaces the XXXXXX in place and makes the folder, so each harness gets a folder of its
// own; the host's files, lock folder and glyphs are set before Install so that the installed host
// carries them.
ShellHarness::ShellHarness() : host_(plat::MakeHeadlessHost()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "mv-game-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  gameDir_ = made != nullptr ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
  host_->files = plat::MakePosixFiles(gameDir_.string());
  host_->lockDirectory = gameDir_.string();
  host_->glyphs = std::make_unique<FakeGlyphSource>();
  host_->Install();
  ResourceDirectories::ClearAll();  // folders left by an earlier game directory are not this one's
}

// A running program first gets the Destroy message, then its window goes; the host is released
// before its folder is removed. Any value of MV_KEEP_TEMP, even an empty one, keeps the folder.
ShellHarness::~ShellHarness() {
  if (running_) {
    WindowProc(&host_->window, WindowMessage::Destroy);
    host_->window.Destroy();
    running_ = false;
  }
  host_.reset();
  if (std::getenv("MV_KEEP_TEMP") == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(gameDir_, ec);
  }
}

// Parent folders are made first, with the create_directories overload that throws on failure.
void ShellHarness::WriteGameFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
  std::filesystem::path p = gameDir_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An empty file gives an empty vector; nullopt only when the file cannot be opened.
std::optional<std::vector<uint8_t>> ShellHarness::ReadGameFile(const std::string& relative) const {
  std::ifstream f(gameDir_ / relative, std::ios::binary);
  if (!f) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

StartResult ShellHarness::Start() {
  StartResult r = StartProgram();
  // Only StartResult::Running lets Frame run passes; any other result leaves the harness stopped.
  running_ = r == StartResult::Running;
  return r;
}

// The clock moves after the pass, so timers that fall due in the added time are handled by the
// next pass; it moves even when that pass ended the program.
bool ShellHarness::Frame(uint32_t advanceMs) {
  if (!running_) return false;
  running_ = RunMessagePass();
  if (advanceMs != 0) host_->clock.Advance(advanceMs);
  return running_;
}

// Counts only the passes after which the program still runs: a program that ends in its third pass
// gives 2.
int ShellHarness::Frames(int count, uint32_t advanceMs) {
  int n = 0;
  while (n < count && Frame(advanceMs)) ++n;
  return n;
}

void ShellHarness::KeyDown(int key) { host_->window.QueueKeyDown(key); }
void ShellHarness::KeyUp(int key) { host_->window.QueueKeyUp(key); }
void ShellHarness::AltKey(int key) { host_->window.QueueSysKey(key); }
void ShellHarness::MouseMove(int x, int y) { host_->window.QueueMouseMove(x, y); }
void ShellHarness::ButtonDown(int x, int y, int button) { host_->window.QueueButton(button, true, x, y); }
void ShellHarness::ButtonUp(int x, int y, int button) { host_->window.QueueButton(button, false, x, y); }
void ShellHarness::Click(int x, int y, int button) {
  // The pointer is moved first, so the press is seen at (x, y).
  MouseMove(x, y);
  ButtonDown(x, y, button);
  host_->window.QueuePassBreak();  // a press and release handled in one drain would never reach a frame
  ButtonUp(x, y, button);
}
void ShellHarness::Wheel(int step) { host_->window.QueueWheel(step); }
void ShellHarness::Close() { host_->window.QueueClose(); }
void ShellHarness::Quit() { host_->window.QueueQuit(); }

Picture* ShellHarness::Screen() const { return PictureTable[PictureSlot::Screen]; }

// Gives 0 when nothing runs, the screen has no image or PixelAddress gives null, so 0 cannot be
// told from a black pixel.
uint32_t ShellHarness::ScreenPixel(int x, int y) const {
  Picture* s = Screen();
  if (s == nullptr || s->image == nullptr) return 0;
  uint32_t* p = s->image->PixelAddress(x, y);
  return p != nullptr ? (*p & 0x00FFFFFFu) : 0;
}

// The window's image at the headless window's fixed size, not the Screen picture.
bool ShellHarness::WritePng(const std::string& path) const {
  return mvtest::WritePng(path, host_->window.Image(), plat::HeadlessWindow::kWidth, plat::HeadlessWindow::kHeight);
}

}  // namespace mvtest
