// The real shell over the headless host: a game directory, loop passes driven by the caller.
#include "harness/program_harness.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/resource/resource_paths.h"
#include "engine/resource/staged_write.h"
#include "engine/runtime/input.h"
#include "engine/sound/sound_ahead.h"
#include "harness/fake_glyph_source.h"
#include "harness/png_writer.h"
#include "platform/memory.h"
#include "platform/posix/host_output.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/temp_folder.h"

namespace harness {

ProgramHarness::ProgramHarness() : host_(plat::MakeHeadlessHost()) {
  plat::KeepFreedMemory();  // as the program's start does
  std::string why;
  const std::string made = plat::MakeOwnTemporaryFolder("mv-game", why);
  gameDir_ = made.empty() ? std::filesystem::path(plat::TemporaryFolder()) : std::filesystem::path(made);
  ownsGameDir_ = !made.empty();
  Install();
}

ProgramHarness::ProgramHarness(const std::filesystem::path& gameDir) : host_(plat::MakeHeadlessHost()) {
  // A current folder that is gone leaves a relative path as it is: whatever it names fails with its own reason.
  std::error_code ec;
  gameDir_ = std::filesystem::absolute(gameDir, ec);
  if (ec) gameDir_ = gameDir;
  plat::KeepFreedMemory();  // as the program's start does
  Install();
}

void ProgramHarness::Install() {
  // The shared caches that the window's destruction clears are made before the harness is done: a harness kept in a
  // static (the fuzz targets') is then destroyed before them at exit, not after.
  PictureCache::Shared();
  SoundAhead::Shared();
  host_->files = plat::MakePosixFiles(gameDir_.string());
  host_->lockDirectory = gameDir_.string();
  host_->glyphs = std::make_unique<FakeGlyphSource>();
  host_->Install();
  ResourceDirectories::ClearAll();  // folders left by an earlier game directory are not this one's
}

ProgramHarness::~ProgramHarness() {
  if (running_) {
    WindowProc(&host_->window, WindowMessage::Destroy);
    host_->window.Destroy();
    running_ = false;
  }
  host_.reset();
  if (ownsGameDir_ && std::getenv("MV_KEEP_TEMP") == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(gameDir_, ec);
  }
}

void ProgramHarness::WriteGameFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
  std::filesystem::path p = gameDir_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::string failure;
  plat::WriteHostFile(p.string(), bytes, failure);
}

std::optional<std::vector<uint8_t>> ProgramHarness::ReadGameFile(const std::string& relative) const {
  res::WaitLandings();  // a write the program handed to the pool lands first
  std::ifstream f(gameDir_ / relative, std::ios::binary);
  if (!f) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

StartResult ProgramHarness::Start(const StartOptions& options) {
  StartResult r = StartProgram(options);
  running_ = r == StartResult::Running;
  return r;
}

bool ProgramHarness::Frame(uint32_t advanceMs) {
  if (!running_) return false;
  running_ = RunMessagePass();
  if (advanceMs != 0) host_->clock.Advance(advanceMs);
  return running_;
}

int ProgramHarness::Frames(int count, uint32_t advanceMs) {
  int n = 0;
  while (n < count && Frame(advanceMs)) ++n;
  return n;
}

void ProgramHarness::KeyDown(int key) { host_->window.QueueKeyDown(key); }
void ProgramHarness::KeyUp(int key) { host_->window.QueueKeyUp(key); }
void ProgramHarness::AltKey(int key) { host_->window.QueueSysKey(key); }
void ProgramHarness::MouseMove(int x, int y) { host_->window.QueueMouseMove(x, y); }
void ProgramHarness::ButtonDown(int x, int y, int button) { host_->window.QueueButton(button, true, x, y); }
void ProgramHarness::ButtonUp(int x, int y, int button) { host_->window.QueueButton(button, false, x, y); }
void ProgramHarness::Click(int x, int y, int button, int frames) {
  MouseMove(x, y);
  ButtonDown(x, y, button);
  for (int i = 0; i < frames; ++i) host_->window.QueuePassBreak();  // the frames that see the button held
  ButtonUp(x, y, button);
}
void ProgramHarness::Wheel(int step) { host_->window.QueueWheel(step); }
void ProgramHarness::Close() { host_->window.QueueClose(); }
void ProgramHarness::Quit() { host_->window.QueueQuit(); }

Picture* ProgramHarness::Screen() const { return PictureTable[PictureSlot::Screen]; }

uint32_t ProgramHarness::ScreenPixel(int x, int y) const {
  Picture* s = Screen();
  if (s == nullptr || s->image == nullptr) return 0;
  uint32_t* p = s->image->PixelAddress(x, y);
  return p != nullptr ? (*p & 0x00FFFFFFu) : 0;
}

bool ProgramHarness::WritePng(const std::string& path) const {
  return harness::WritePng(path, host_->window.Image(), plat::HeadlessWindow::kWidth, plat::HeadlessWindow::kHeight);
}

}  // namespace harness
