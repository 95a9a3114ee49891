// The FFmpeg movie player on one-second MPEG-1 / MP2 movies encoded at run time: each frame shows its index as five
// grey bars (bright = 1), the right part a marker colour; the sound is a 1 kHz sine.
#include "platform/ffmpeg/ffmpeg_movie.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "platform/ffmpeg/mpeg_writer.h"
#include "platform/headless_window.h"
#include "platform/manual_clock.h"
#include "platform/posix_files.h"
#include "platform/sound_device.h"
#include "support/temp_tree.h"

namespace {

constexpr uint32_t kBackdrop = 0x00123456;
constexpr uint32_t kMarker = 0x00C83C3C;

void PaintIndex(int w, int h, int index, uint32_t* px) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int bar = x * 8 / w;
      uint32_t c = kMarker;
      if (bar < 5) c = (index >> bar) & 1 ? 0x00E6E6E6 : 0x00191919;
      px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
  }
}

plat::MpegMovieSpec Spec(int w, int h, bool video = true, bool sound = true) {
  plat::MpegMovieSpec s;
  s.width = w;
  s.height = h;
  s.video = video;
  s.sound = sound;
  s.paint = [w, h](int index, uint32_t* px) { PaintIndex(w, h, index, px); };
  return s;
}

// The index a picture shows, read from the bars of a w x h movie at (0, 0).
int IndexIn(const std::vector<uint32_t>& picture, int stride, int w, int h) {
  int index = 0;
  for (int bar = 0; bar < 5; ++bar) {
    const uint32_t p = picture[size_t(h / 2) * size_t(stride) + size_t(bar * w / 8 + w / 16)];
    if (((p >> 8) & 0xFF) > 128) index |= 1 << bar;
  }
  return index;
}

bool Near(uint32_t a, uint32_t b, int tolerance = 12) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

class PlatformMovie : public ::testing::Test {
 protected:
  void SetUp() override { files_ = plat::MakePosixFiles(tree_.Root().string()); }

  void WriteMovie(const std::string& name, const plat::MpegMovieSpec& spec) {
    auto bytes = plat::EncodeMpegMovie(spec);
    ASSERT_TRUE(bytes.has_value());
    tree_.Write(name, *bytes);
  }

  std::unique_ptr<plat::MoviePlayer> Open(const std::string& name, bool sound, bool waitForDecoder = true) {
    if (sound && device_ == nullptr) device_ = plat::SoundDevice::OpenManual();
    return plat::OpenFfmpegMovie(name,
                                 {files_.get(), &clock_, &window_, sound ? device_.get() : nullptr, waitForDecoder});
  }

  // One present of the headless window over the backdrop.
  void Present() {
    plat::Rect r;
    uint32_t* image = window_.BeginPaint(r);
    std::fill_n(image, plat::HeadlessWindow::kWidth * plat::HeadlessWindow::kHeight, kBackdrop);
    window_.EndPaint();
  }

  // Renders `frames` of the mix as the play harness does: the movie prepares, the mixer renders.
  std::vector<int16_t> Render(plat::MoviePlayer& m, uint32_t frames) {
    std::vector<int16_t> out;
    std::vector<int16_t> block(2 * 1024);
    while (frames > 0) {
      const uint32_t n = std::min<uint32_t>(frames, 1024);
      m.PrepareSound(n);
      device_->Render(block.data(), n);
      out.insert(out.end(), block.begin(), block.begin() + 2 * n);
      frames -= n;
    }
    return out;
  }

  testsupport::TempTree tree_;
  std::unique_ptr<plat::Files> files_;
  plat::ManualClock clock_{1000};
  plat::HeadlessWindow window_;
  std::unique_ptr<plat::SoundDevice> device_;
};

TEST_F(PlatformMovie, LengthAndTheFrameAtChosenTimes) {
  WriteMovie("MOVIE.mpg", Spec(160, 120));
  auto m = Open("sub\\..\\movie.MPG", false);  // the engine's path form, any case
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->Length(), 1000, 60);
  EXPECT_EQ(m->Position(), 0);
  EXPECT_EQ(window_.Movie(), m.get());
  m->PlayFrom(0);
  const struct {
    uint32_t ms;
    int index;
  } kCases[] = {{0, 0}, {20, 0}, {60, 1}, {500, 12}, {940, 23}, {980, 24}};  // mid-frame: the muxer may shift video
  uint32_t now = 0;
  for (const auto& c : kCases) {
    clock_.Advance(c.ms - now);
    now = c.ms;
    Present();
    EXPECT_EQ(IndexIn(window_.Image(), 800, 160, 120), c.index) << "at " << c.ms << " ms";
    EXPECT_EQ(m->Position(), std::min(int32_t(c.ms), m->Length()));
  }
}
}  // namespace
