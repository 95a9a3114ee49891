// The mixer: our own mix of PCM rings, rendered by the sound output's thread or by a test.
#include "engine/sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {
class RingImpl;
}

// Shared by the mixer and its rings, so that either may go first.
struct MixerCore {
  std::mutex mutex;  // guards the ring list; held for a whole Render, so a ring is never deleted under the mix
  std::vector<RingImpl*> rings;
};

namespace {

constexpr uint32_t kBlockFrames = 1024;
constexpr int32_t kUnityGain = 1 << 16;

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

class RingImpl final : public SoundRing {
 public:
  RingImpl(std::shared_ptr<MixerCore> core, const PcmFormat& f, uint32_t bytes)
      : core_(std::move(core)), format_(f), data_(bytes, 0), frames_(bytes / f.blockAlign) {
    step_ = (uint64_t{f.rate} << 32) / plat::kSoundOutputRate;
    std::lock_guard lock(core_->mutex);
    core_->rings.push_back(this);
  }

  ~RingImpl() override {
    std::lock_guard lock(core_->mutex);
    std::erase(core_->rings, this);
  }

  bool SetNotifications(std::span<const uint32_t> offsets, plat::Notifier& n) override {
    for (uint32_t o : offsets) {
      if (o >= data_.size()) return false;
    }
    std::lock_guard lock(mutex_);
    if (playing_) return false;
    offsets_.assign(offsets.begin(), offsets.end());
    notifier_ = &n;
    return true;
  }

  // Takes no lock: the caller writes only bytes the cursor has left, and the notification it waited for orders them.
  bool Lock(uint32_t off, uint32_t bytes, std::span<uint8_t>& a, std::span<uint8_t>& b) override {
    const size_t size = data_.size();
    if (off >= size || bytes > size) return false;
    const size_t first = std::min<size_t>(bytes, size - off);
    a = std::span<uint8_t>(data_.data() + off, first);
    b = std::span<uint8_t>(data_.data(), bytes - first);
    return true;
  }

  void Unlock() override {
    // Publishes the written bytes to the mixer, which takes this mutex before it reads them.
    std::lock_guard lock(mutex_);
  }

  bool Play() override {
    std::lock_guard lock(mutex_);
    if (!playing_) played_ = 0;
    playing_ = true;
    return true;
  }

  bool Stop() override {
    std::lock_guard lock(mutex_);
    playing_ = false;
    return true;
  }

  bool SetPosition(uint32_t off) override {
    if (off >= data_.size()) return false;
    std::lock_guard lock(mutex_);
    cursor_ = uint64_t{off / format_.blockAlign} << 32;
    return true;
  }

  bool IsPlaying() const override {
    std::lock_guard lock(mutex_);
    return playing_;
  }

  bool SetVolume(int32_t hundredthsDb) override {
    if (hundredthsDb > 0 || hundredthsDb < -10000) return false;
    int32_t gain = kUnityGain;
    if (hundredthsDb == -10000) {
      gain = 0;
    } else if (hundredthsDb != 0) {
      gain = static_cast<int32_t>(std::lround(kUnityGain * std::pow(10.0, hundredthsDb / 2000.0)));
    }
    std::lock_guard lock(mutex_);
    volume_ = hundredthsDb;
    gain_ = gain;
    return true;
  }

  int32_t Volume() const override {
    std::lock_guard lock(mutex_);
    return volume_;
  }

  uint64_t PlayedFrames() const override {
    std::lock_guard lock(mutex_);
    return played_;
  }

  // Adds `frames` output frames of this ring to acc (stereo int32) and posts the notifications it passed.
  void MixInto(int32_t* acc, uint32_t frames) {
    uint32_t crossed = 0;
    {
      std::lock_guard lock(mutex_);
      if (!playing_) return;
      const uint64_t start = cursor_;
      const bool unitStep = step_ == (uint64_t{1} << 32);
      if (format_.channels == 2) {
        unitStep ? Mix<2, false>(acc, frames) : Mix<2, true>(acc, frames);
      } else {
        unitStep ? Mix<1, false>(acc, frames) : Mix<1, true>(acc, frames);
      }
      // Crossings are judged on whole source frames, so they stay exact under resampling.
      const uint64_t advanced = ((start + step_ * frames) >> 32) - (start >> 32);
      played_ += advanced;
      if (notifier_ != nullptr && !offsets_.empty()) {
        const int64_t ringBytes = static_cast<int64_t>(data_.size());
        const int64_t from = static_cast<int64_t>((start >> 32) * format_.blockAlign);
        const int64_t to = from + static_cast<int64_t>(advanced * format_.blockAlign);
        for (uint32_t o : offsets_) {
          crossed += static_cast<uint32_t>(FloorDiv(to - o, ringBytes) - FloorDiv(from - o, ringBytes));
        }
        // Posted under the ring's mutex, so that a Stop followed by a Clear of the notifier leaves no count behind.
        if (crossed > 0) notifier_->Post(crossed);
      }
    }
  }

 private:
  template <int Channels, bool Resample>
  void Mix(int32_t* acc, uint32_t frames) {
    const auto* pcm = reinterpret_cast<const int16_t*>(data_.data());
    const int64_t gain = gain_;
    const uint64_t wrap = uint64_t{frames_} << 32;
    uint64_t cursor = cursor_;
    for (uint32_t i = 0; i < frames; ++i) {
      const uint32_t idx = static_cast<uint32_t>(cursor >> 32);
      int32_t l, r;
      if constexpr (Resample) {
        const uint32_t next = idx + 1 == frames_ ? 0 : idx + 1;
        const int64_t frac = static_cast<int64_t>(cursor & 0xFFFFFFFFu);
        const int32_t l0 = pcm[idx * Channels], l1 = pcm[next * Channels];
        l = l0 + static_cast<int32_t>(((l1 - l0) * frac) >> 32);
        if constexpr (Channels == 2) {
          const int32_t r0 = pcm[idx * 2 + 1], r1 = pcm[next * 2 + 1];
          r = r0 + static_cast<int32_t>(((r1 - r0) * frac) >> 32);
        } else {
          r = l;
        }
      } else {
        l = pcm[idx * Channels];
        r = Channels == 2 ? pcm[idx * Channels + 1] : l;
      }
      acc[2 * i] += static_cast<int32_t>((l * gain) >> 16);
      acc[2 * i + 1] += static_cast<int32_t>((r * gain) >> 16);
      cursor += step_;
      if (cursor >= wrap) cursor -= wrap;
    }
    cursor_ = cursor;
  }

  std::shared_ptr<MixerCore> core_;
  const PcmFormat format_;
  std::vector<uint8_t> data_;
  const uint32_t frames_;
  uint64_t step_;  // source frames per output frame, 32.32 fixed point

  mutable std::mutex mutex_;  // cursor, state and volume; held briefly by the mixer and by control calls
  bool playing_ = false;
  int32_t volume_ = 0;
  int32_t gain_ = kUnityGain;  // 16.16
  uint64_t cursor_ = 0;        // 32.32 source frames
  uint64_t played_ = 0;
  std::vector<uint32_t> offsets_;
  plat::Notifier* notifier_ = nullptr;
};

}  // namespace

Mixer::Mixer() : core_(std::make_shared<MixerCore>()) {}

Mixer::~Mixer() { output_.reset(); }

std::unique_ptr<Mixer> Mixer::Open(const plat::OpenSoundOutput& open) {
  if (!open) return nullptr;
  auto mixer = std::make_unique<Mixer>();
  mixer->output_ = open(*mixer);
  if (!mixer->output_) return nullptr;
  return mixer;
}

std::unique_ptr<SoundRing> Mixer::CreateRing(const PcmFormat& f, uint32_t bytes) {
  if (f.tag != 1 || f.bits != 16 || (f.channels != 1 && f.channels != 2) || f.rate == 0 ||
      f.blockAlign != f.channels * 2 || bytes == 0 || bytes % f.blockAlign != 0) {
    return nullptr;
  }
  return std::make_unique<RingImpl>(core_, f, bytes);
}

void Mixer::Render(int16_t* stereo, uint32_t frames) {
  int32_t acc[2 * kBlockFrames];
  std::lock_guard lock(core_->mutex);
  while (frames > 0) {
    const uint32_t n = std::min(frames, kBlockFrames);
    std::fill_n(acc, 2 * n, 0);
    for (RingImpl* ring : core_->rings) ring->MixInto(acc, n);
    for (uint32_t i = 0; i < 2 * n; ++i) {
      stereo[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
    }
    stereo += 2 * n;
    frames -= n;
  }
}
