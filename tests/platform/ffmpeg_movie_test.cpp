// The FFmpeg movie player on one-second MPEG-1 / MP2 movies encoded at run time: each frame shows its index as five
// grey bars (bright = 1), the right part a marker colour; the sound is a 1 kHz sine.
#include "platform/ffmpeg/ffmpeg_movie.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/sound/mixer.h"
#include "platform/ffmpeg/mpeg_writer.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/manual_clock.h"
#include "platform/posix/posix_files.h"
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

plat::MpegMovieRecipe Recipe(int w, int h, bool video = true, bool sound = true) {
  plat::MpegMovieRecipe s;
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

  void WriteMovie(const std::string& name, const plat::MpegMovieRecipe& recipe) {
    auto bytes = plat::EncodeMpegMovie(recipe);
    ASSERT_TRUE(bytes.has_value());
    tree_.Write(name, *bytes);
  }

  std::unique_ptr<plat::MoviePlayer> Open(const std::string& name, bool sound, bool waitForDecoder = true) {
    if (sound && device_ == nullptr) device_ = std::make_unique<Mixer>();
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
  std::unique_ptr<Mixer> device_;
};

TEST_F(PlatformMovie, LengthAndTheFrameAtChosenTimes) {
  WriteMovie("MOVIE.mpg", Recipe(160, 120));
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

// Watches a FIFO for a reader: a writer's non-blocking open succeeds only while someone has it open for reading. Each
// open found is counted and let go at once (the reader then reads an end of file), so no open can hang the test.
class FifoWatch {
 public:
  explicit FifoWatch(std::filesystem::path fifo) : fifo_(std::move(fifo)), thread_([this] { Run(); }) {}
  ~FifoWatch() {
    stop_ = true;
    thread_.join();
  }
  int Opens() const { return opens_; }

 private:
  void Run() {
    while (!stop_) {
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ++opens_;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  const std::filesystem::path fifo_;
  std::atomic<bool> stop_{false};
  std::atomic<int> opens_{0};
  std::thread thread_;
};

// The game folder renamed while the game runs, and something put at its old path: the movie is read from the folder
// the Files hold, opened or prepared ahead, its start found again by a second play; what lies at the old path is never
// opened (another movie whose frames differ, or a FIFO that would hold an open).
TEST_F(PlatformMovie, AMovedGameFolderPlaysItsOwnMovieAndNothingAtItsOldPath) {
  enum class AtOldPath { Nothing, AnotherMovie, Fifo };
  plat::MpegMovieRecipe other = Recipe(160, 120);
  other.paint = [](int index, uint32_t* px) { PaintIndex(160, 120, index + 16, px); };  // 16, 17, ... and not 0, 1
  const auto otherBytes = plat::EncodeMpegMovie(other);
  ASSERT_TRUE(otherBytes.has_value());
  for (const AtOldPath atOldPath : {AtOldPath::Nothing, AtOldPath::AnotherMovie, AtOldPath::Fifo}) {
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(atOldPath == AtOldPath::Nothing        ? "nothing"
                               : atOldPath == AtOldPath::AnotherMovie ? "another movie"
                                                                      : "a FIFO") +
                   " at the old path, " + (ahead ? "prepared ahead" : "opened"));
      const std::filesystem::path game = tree_.Path("game"), moved = tree_.Path("moved");
      std::filesystem::remove_all(game);
      std::filesystem::remove_all(moved);
      WriteMovie("game/Movie.mpg", Recipe(160, 120));
      files_ = plat::MakePosixFiles(game.string());
      std::filesystem::rename(game, moved);
      std::unique_ptr<FifoWatch> watch;
      if (atOldPath == AtOldPath::AnotherMovie) tree_.Write("game/Movie.mpg", *otherBytes);
      if (atOldPath == AtOldPath::Fifo) {
        std::filesystem::create_directories(game);
        ASSERT_EQ(::mkfifo((game / "Movie.mpg").c_str(), 0600), 0);
        watch = std::make_unique<FifoWatch>(game / "Movie.mpg");
      }

      std::unique_ptr<plat::MoviePlayer> m;
      if (ahead) {
        auto prepared = plat::OpenFfmpegMovieAhead("movie.mpg", {files_.get(), &clock_, &window_, nullptr, true});
        ASSERT_NE(prepared, nullptr);
        m = prepared->Show();
      } else {
        m = Open("movie.mpg", false);
      }
      // An open of the FIFO would have met the watch before the player's open returned.
      if (watch != nullptr) {
        EXPECT_EQ(watch->Opens(), 0) << "the FIFO at the old path was opened";
      }
      ASSERT_NE(m, nullptr);
      EXPECT_NEAR(m->Length(), 1000, 60);
      for (const int play : {1, 2}) {
        m->PlayFrom(0);
        Present();
        EXPECT_EQ(IndexIn(window_.Image(), 800, 160, 120), 0) << "play " << play;
        clock_.Advance(500);
        Present();
        EXPECT_EQ(IndexIn(window_.Image(), 800, 160, 120), 12) << "play " << play;
      }
      m.reset();
      if (watch != nullptr) {
        EXPECT_EQ(watch->Opens(), 0) << "the FIFO at the old path was opened while playing";
      }
    }
  }
}

// A movie file that is a list naming other files to join: none is opened, even where the name finds one (a name in
// the list is taken from the process's own folder, here the one that holds the file it names).
TEST_F(PlatformMovie, AFileThatNamesOtherFilesOpensNoneOfThem) {
  WriteMovie("named.mpg", Recipe(160, 120));
  tree_.Write("list.mpg", "ffconcat version 1.0\nfile 'named.mpg'\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(tree_.Root());
  auto list = Open("list.mpg", false);
  std::filesystem::current_path(before);
  EXPECT_EQ(list, nullptr);
  EXPECT_NE(Open("named.mpg", false), nullptr);  // by itself it plays
}

// Zero crossings of the left channel, upward, over whole periods: the pitch in Hz.
double Pitch(const std::vector<int16_t>& stereo, size_t from, size_t to) {
  size_t first = 0, last = 0, count = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0) {
      if (count == 0) first = i;
      last = i;
      ++count;
    }
  }
  return count < 2 ? 0 : 44100.0 * double(count - 1) / double(last - first);
}

TEST_F(PlatformMovie, SoundPlaysThroughTheMixerAndTheMovieEnds) {
  WriteMovie("tone.mpg", Recipe(160, 120));
  auto m = Open("tone.mpg", true);
  ASSERT_NE(m, nullptr);
  m->PlayFrom(0);
  // Half a second: the clock is the sound played, so the position follows the mix, not the host clock.
  const std::vector<int16_t> pcm = Render(*m, 22050);
  EXPECT_NEAR(m->Position(), 500, 1);
  EXPECT_NEAR(Pitch(pcm, 4410, 22050), 1000.0, 5.0);
  Present();
  EXPECT_EQ(IndexIn(window_.Image(), 800, 160, 120), 12);
  // On to the end, in frames of 1/60 s: the position reaches the length and stays there; the ring then plays silence.
  int frames = 0;
  while (m->Position() < m->Length() && frames < 120) {
    Render(*m, 735);
    Present();
    ++frames;
  }
  EXPECT_EQ(m->Position(), m->Length());
  EXPECT_LE(frames, 40);
  EXPECT_GE(IndexIn(window_.Image(), 800, 160, 120), 23);
  const std::vector<int16_t> after = Render(*m, 44100);
  Present();
  EXPECT_EQ(IndexIn(window_.Image(), 800, 160, 120), 24);  // the last frame stays on show
  EXPECT_EQ(m->Position(), m->Length());
  const auto loud = std::count_if(after.begin() + 4410 * 2, after.end(), [](int16_t v) { return std::abs(v) > 64; });
  EXPECT_EQ(loud, 0);
}

TEST_F(PlatformMovie, SameCallsGiveTheSameFramesAndSamples) {
  WriteMovie("tone.mpg", Recipe(160, 120));
  std::vector<int16_t> runs[2];
  std::vector<uint32_t> shots[2];
  for (int run = 0; run < 2; ++run) {
    device_.reset();
    auto m = Open("tone.mpg", true);
    ASSERT_NE(m, nullptr);
    m->PlayFrom(0);
    for (int f = 0; f < 30; ++f) {
      Present();
      const std::vector<int16_t> pcm = Render(*m, 735);
      runs[run].insert(runs[run].end(), pcm.begin(), pcm.end());
      shots[run].insert(shots[run].end(), window_.Image().begin(), window_.Image().begin() + 800 * 120);
    }
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(shots[0], shots[1]);
}

TEST_F(PlatformMovie, SmallMovieSitsTopLeftAndLargeOneIsClipped) {
  WriteMovie("small.mpg", Recipe(160, 120));
  WriteMovie("large.mpg", Recipe(1024, 768));
  {
    auto m = Open("small.mpg", false);
    ASSERT_NE(m, nullptr);
    m->PlayFrom(0);
    Present();
    EXPECT_TRUE(Near(window_.Pixel(159, 119), kMarker));
    EXPECT_EQ(window_.Pixel(160, 0), kBackdrop);
    EXPECT_EQ(window_.Pixel(0, 120), kBackdrop);
    EXPECT_EQ(window_.Pixel(799, 599), kBackdrop);
  }
  EXPECT_EQ(window_.Movie(), nullptr);  // a closed player paints nothing more
  Present();
  EXPECT_EQ(window_.Pixel(0, 0), kBackdrop);
  auto m = Open("large.mpg", false);
  ASSERT_NE(m, nullptr);
  m->PlayFrom(0);
  clock_.Advance(140);
  Present();
  EXPECT_EQ(IndexIn(window_.Image(), 800, 1024, 768), 3);
  EXPECT_TRUE(Near(window_.Pixel(799, 599), kMarker));
  EXPECT_EQ(std::count(window_.Image().begin(), window_.Image().end(), kBackdrop), 0);
}

// Fed in real time: a decoder thread, a mixer rendering on another thread as the audio callback does, and the
// player destroyed at different moments of its play.
TEST_F(PlatformMovie, DestroyWhilePlaying) {
  WriteMovie("tone.mpg", Recipe(320, 240));
  device_ = std::make_unique<Mixer>();
  std::atomic<bool> mixing{true};
  // A short block every millisecond: about the output rate, as a device pulls it. A thousand frames a millisecond
  // (twenty times the rate) overtook a decoder put aside on a busy machine and read the ring where it was writing.
  std::thread mixer([&] {
    constexpr uint32_t kFrames = 64;
    std::vector<int16_t> block(2 * kFrames);
    while (mixing) {
      device_->Render(block.data(), kFrames);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int delayMs : {0, 3, 20, 60}) {
    auto m = Open("tone.mpg", true, false);
    ASSERT_NE(m, nullptr);
    m->PlayFrom(0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    do {
      Present();
      (void)m->Position();
    } while (std::chrono::steady_clock::now() < until);
    m->Stop();
    if (delayMs % 2 == 0) m->PlayFrom(0);  // and a second play, from the start
    m.reset();
    EXPECT_EQ(window_.Movie(), nullptr);
  }
  mixing = false;
  mixer.join();
}

enum class Damage { Missing, Empty, Text, CutHalf, CutHead, Garbled, Zeroed, VideoOnly, SoundOnly };

enum class Outcome { Refused, Plays, Either };

struct DamageCase {
  const char* name;
  Damage damage;
  Outcome outcome;
};

std::vector<uint8_t> Damaged(const std::vector<uint8_t>& good, Damage d) {
  std::vector<uint8_t> b = good;
  std::mt19937 rng(7);
  switch (d) {
    case Damage::Empty:
      return {};
    case Damage::Text: {
      const std::string text = "This is a plain text file and no movie.\n";
      return {text.begin(), text.end()};
    }
    case Damage::CutHalf:
      b.resize(b.size() / 2);
      break;
    case Damage::CutHead:
      b.resize(200);
      break;
    case Damage::Garbled:
      for (size_t i = b.size() / 4; i < b.size(); i += 7) b[i] = uint8_t(rng());
      break;
    case Damage::Zeroed:
      std::fill(b.begin() + ptrdiff_t(b.size() / 3), b.end(), 0);
      break;
    default:
      break;
  }
  return b;
}

TEST_F(PlatformMovie, DamagedFilesAreRefusedOrEndInBoundedFrames) {
  const DamageCase kCases[] = {
      {"missing", Damage::Missing, Outcome::Refused},    {"empty", Damage::Empty, Outcome::Refused},
      {"text", Damage::Text, Outcome::Refused},          {"cut half", Damage::CutHalf, Outcome::Plays},
      {"cut head", Damage::CutHead, Outcome::Either},    {"garbled", Damage::Garbled, Outcome::Either},
      {"zeroed", Damage::Zeroed, Outcome::Plays},        {"video only", Damage::VideoOnly, Outcome::Plays},
      {"sound only", Damage::SoundOnly, Outcome::Plays},
  };
  auto good = plat::EncodeMpegMovie(Recipe(160, 120));
  auto videoOnly = plat::EncodeMpegMovie(Recipe(160, 120, true, false));
  auto soundOnly = plat::EncodeMpegMovie(Recipe(160, 120, false, true));
  ASSERT_TRUE(good && videoOnly && soundOnly);
  for (const DamageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (bool sound : {false, true}) {
      const std::vector<uint8_t> bytes = c.damage == Damage::VideoOnly   ? *videoOnly
                                         : c.damage == Damage::SoundOnly ? *soundOnly
                                                                         : Damaged(*good, c.damage);
      if (c.damage != Damage::Missing) tree_.Write("damaged.mpg", bytes);
      auto m = Open("damaged.mpg", sound);
      if (c.outcome == Outcome::Refused) {
        EXPECT_EQ(m, nullptr);
        continue;
      }
      if (c.outcome == Outcome::Plays) {
        ASSERT_NE(m, nullptr);
      }
      if (m == nullptr) continue;
      m->PlayFrom(0);
      int frames = 0;
      while (m->Position() < m->Length() - 16 && frames < 400) {
        clock_.Advance(17);
        if (sound) Render(*m, 750);
        Present();
        ++frames;
      }
      EXPECT_LT(frames, 150) << (sound ? "with sound" : "silent");
      if (c.damage == Damage::SoundOnly) {
        EXPECT_EQ(window_.Pixel(0, 0), kBackdrop);
      }
      m.reset();
      tree_.Write("damaged.mpg", std::string());
    }
  }
}

}  // namespace
