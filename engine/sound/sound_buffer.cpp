// The streaming sound buffer: sixteen chunks of 3/16 s in a ring, fifteen kept ahead of the play cursor.
#include "engine/sound/sound_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/sound/ogg_decoder.h"

namespace {

// Holds a buffer's guard for a scope.
class GuardScope {
 public:
  explicit GuardScope(plat::Guard& g) : guard_(g) { guard_.Enter(); }
  ~GuardScope() { guard_.Leave(); }
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  plat::Guard& guard_;
};

}  // namespace

uint32_t SoundBuffer::ChunkBytesFor(const PcmFormat& format) {
  if (format.blockAlign == 0) return 0;
  const uint32_t chunk = (format.rate * format.blockAlign * 3) >> 4;
  return (chunk + format.blockAlign - 1) / format.blockAlign * format.blockAlign;
}

SoundBuffer::SoundBuffer() : s_(std::make_shared<State>()) {}

bool SoundBuffer::Create(Mixer* device, AudioDecoder* decoder) {
  if (device == nullptr || decoder == nullptr) return false;
  const PcmFormat format = decoder->GetFormat();
  if (format.blockAlign == 0) return false;
  const uint32_t chunk = ChunkBytesFor(format);
  if (chunk == 0) return false;
  auto ring = device->CreateRing(format, kChunks * chunk);
  if (!ring) return false;
  uint32_t offsets[kChunks];
  for (uint32_t i = 0; i < kChunks - 1; ++i) offsets[i] = chunk * (i + 1);
  offsets[kChunks - 1] = chunk * kChunks - 1;
  if (!ring->SetNotifications(offsets, s_->notifier_)) return false;
  {
    GuardScope lock(s_->guard_);
    s_->decoder_ = decoder;
    s_->buffer_ = std::move(ring);
    s_->chunkBytes_ = chunk;
    s_->bufferBytes_ = kChunks * chunk;
    s_->format_ = format;
  }
  // Without a feeder a later Play would loop the first fifteen chunks for ever: no ring either.
  const auto dropRing = [this] {
    GuardScope lock(s_->guard_);
    s_->buffer_.reset();
  };
  try {
    feederThread_ = plat::Thread::Start([state = s_] { SoundFeederThread(state); });
  } catch (...) {
    dropRing();
    throw;
  }
  if (!feederThread_) {
    dropRing();
    return false;
  }
  return true;
}

SoundBuffer::~SoundBuffer() {
  {
    GuardScope lock(s_->guard_);
    if (s_->buffer_) s_->buffer_->Stop();
    // Inside the guard, so that a feeder still running sees no ring and leaves the decoder alone from here on.
    s_->buffer_.reset();
    s_->decoder_ = nullptr;
  }
  s_->notifier_.PostQuit();
  if (feederThread_) feederThread_->Detach();
}

bool SoundBuffer::Play() {
  State& s = *s_;
  GuardScope lock(s.guard_);
  if (!s.buffer_ || s.decoder_ == nullptr) return false;
  s.buffer_->Stop();
  s.buffer_->SetPosition(0);
  // Counts left from before the restart would stop the sound a chunk early.
  s.notifier_.Clear();
  s.decoder_->Seek(0);
  s.writeOffset_ = 0;
  s.decoded_ = 0;
  s.loopStart_ = s.decoder_->LoopStart() * s.format_.blockAlign;
  s.loopEnd_ = s.decoder_->LoopEnd() * s.format_.blockAlign;
  s.length_ = s.decoder_->GetLength() * s.format_.blockAlign;
  s.loopValue_ = s.decoder_->LoopValue();
  s.queued_ = 0;
  for (uint32_t i = 0; i < kChunksAhead; ++i) FillChunk(s);
  return s.buffer_->Play();
}

bool SoundBuffer::Stop() {
  GuardScope lock(s_->guard_);
  return s_->buffer_ && s_->buffer_->Stop();
}

bool SoundBuffer::IsPlaying() {
  GuardScope lock(s_->guard_);
  return s_->buffer_ && s_->buffer_->IsPlaying();
}

bool SoundBuffer::SetVolume(int32_t hundredthsDb) {
  GuardScope lock(s_->guard_);
  return s_->buffer_ && s_->buffer_->SetVolume(hundredthsDb);
}

int32_t SoundBuffer::GetVolume() {
  GuardScope lock(s_->guard_);
  return s_->buffer_ ? s_->buffer_->Volume() : 0;
}

void SoundFeederThread(const std::shared_ptr<SoundBuffer::State>& state) { SoundBuffer::FeedLoop(*state); }

void SoundBuffer::FeedLoop(State& s) {
  for (;;) {
    uint64_t epoch = 0;
    if (s.notifier_.Wait(epoch) == plat::Notifier::Wake::Quit) return;
    GuardScope lock(s.guard_);
    if (!s.buffer_) return;
    // A count taken just before a restart cleared the notifier belongs to the sound before it: acting on it would
    // end the new one a chunk early.
    if (epoch != s.notifier_.Epoch()) continue;
    if (s.queued_ > 0) --s.queued_;
    // A stream that yields fewer samples than its header promised never reaches the length: its end counts too.
    if (s.queued_ == 0 && s.loopValue_ == 0 && (s.decoded_ == s.length_ || s.decoder_->IsEnd())) s.buffer_->Stop();
    if (s.queued_ < static_cast<int32_t>(kChunksAhead)) FillChunk(s);
  }
}

bool SoundBuffer::FillChunk(State& s) {
  std::span<uint8_t> area, wrapped;
  if (!s.buffer_->Lock(s.writeOffset_, s.chunkBytes_, area, wrapped)) return false;
  uint8_t* chunk = area.data();  // the ring is whole chunks, so a chunk never wraps
  uint32_t written = 0;
  while (written < s.chunkBytes_) {
    if (s.loopValue_ != 0 && (s.decoded_ == s.loopEnd_ || s.decoder_->IsEnd())) {
      if (s.loopStart_ >= s.loopEnd_) {
        if (s.loopValue_ < 0) break;
        s.loopValue_ = 0;
      } else {
        if (!s.decoder_->Seek(s.loopStart_ / s.format_.blockAlign)) break;
        s.decoded_ = s.loopStart_;
        if (s.loopValue_ > 0) --s.loopValue_;
      }
    }
    const uint32_t end = s.loopValue_ != 0 ? s.loopEnd_ : s.length_;
    const uint32_t n = std::min(end > s.decoded_ ? end - s.decoded_ : 0u, s.chunkBytes_ - written);
    if (n == 0) break;
    if (s.loopValue_ == 0 && s.decoder_->IsEnd()) break;
    uint32_t got = 0;
    if (!s.decoder_->Read(chunk + written, n, &got)) break;
    s.decoded_ += got;
    written += got;
    // A stream that yields nothing more (shorter than its header, or undecodable from the loop start) would
    // otherwise loop back and read nothing for ever.
    if (got == 0) break;
  }
  if (written > 0) ++s.queued_;
  std::memset(chunk + written, s.format_.bits == 8 ? 0x80 : 0, s.chunkBytes_ - written);
  s.writeOffset_ += s.chunkBytes_;
  if (s.writeOffset_ >= s.bufferBytes_) s.writeOffset_ -= s.bufferBytes_;
  s.buffer_->Unlock();
  return true;
}
