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
  if (!ring->SetNotifications(offsets, notifier_)) return false;
  {
    GuardScope lock(guard_);
    decoder_ = decoder;
    buffer_ = std::move(ring);
    chunkBytes_ = chunk;
    bufferBytes_ = kChunks * chunk;
    format_ = format;
  }
  feederThread_ = plat::Thread::Start([this] { SoundFeederThread(this); });
  if (!feederThread_) {
    // Without a feeder a later Play would loop the first fifteen chunks for ever.
    GuardScope lock(guard_);
    buffer_.reset();
    return false;
  }
  return true;
}

SoundBuffer::~SoundBuffer() {
  {
    GuardScope lock(guard_);
    if (buffer_) buffer_->Stop();
  }
  notifier_.PostQuit();
  if (feederThread_ && !feederThread_->IsCurrent()) feederThread_->Join();
  feederThread_.reset();
  buffer_.reset();  // before the notifier it posts to
}

bool SoundBuffer::Play() {
  GuardScope lock(guard_);
  if (!buffer_ || decoder_ == nullptr) return false;
  buffer_->Stop();
  buffer_->SetPosition(0);
  // Counts left from before the restart would stop the sound a chunk early.
  notifier_.Clear();
  decoder_->Seek(0);
  writeOffset_ = 0;
  decoded_ = 0;
  loopStart_ = decoder_->LoopStart() * format_.blockAlign;
  loopEnd_ = decoder_->LoopEnd() * format_.blockAlign;
  length_ = decoder_->GetLength() * format_.blockAlign;
  loopValue_ = decoder_->LoopValue();
  queued_ = 0;
  for (uint32_t i = 0; i < kChunksAhead; ++i) FillChunk();
  return buffer_->Play();
}

bool SoundBuffer::Stop() {
  GuardScope lock(guard_);
  return buffer_ && buffer_->Stop();
}

bool SoundBuffer::IsPlaying() {
  GuardScope lock(guard_);
  return buffer_ && buffer_->IsPlaying();
}

bool SoundBuffer::SetVolume(int32_t hundredthsDb) {
  GuardScope lock(guard_);
  return buffer_ && buffer_->SetVolume(hundredthsDb);
}

int32_t SoundBuffer::GetVolume() {
  GuardScope lock(guard_);
  return buffer_ ? buffer_->Volume() : 0;
}

void SoundFeederThread(SoundBuffer* buffer) { buffer->FeedLoop(); }

void SoundBuffer::FeedLoop() {
  for (;;) {
    uint64_t epoch = 0;
    if (notifier_.Wait(epoch) == plat::Notifier::Wake::Quit) return;
    GuardScope lock(guard_);
    if (!buffer_) return;
    // A count taken just before a restart cleared the notifier belongs to the sound before it: acting on it would
    // end the new one a chunk early.
    if (epoch != notifier_.Epoch()) continue;
    if (queued_ > 0) --queued_;
    // A stream that yields fewer samples than its header promised never reaches the length: its end counts too.
    if (queued_ == 0 && loopValue_ == 0 && (decoded_ == length_ || decoder_->IsEnd())) buffer_->Stop();
    if (queued_ < static_cast<int32_t>(kChunksAhead)) FillChunk();
  }
}

bool SoundBuffer::FillChunk() {
  std::span<uint8_t> area, wrapped;
  if (!buffer_->Lock(writeOffset_, chunkBytes_, area, wrapped)) return false;
  uint8_t* chunk = area.data();  // the ring is whole chunks, so a chunk never wraps
  uint32_t written = 0;
  while (written < chunkBytes_) {
    if (loopValue_ != 0 && (decoded_ == loopEnd_ || decoder_->IsEnd())) {
      if (loopStart_ >= loopEnd_) {
        if (loopValue_ < 0) break;
        loopValue_ = 0;
      } else {
        if (!decoder_->Seek(loopStart_ / format_.blockAlign)) break;
        decoded_ = loopStart_;
        if (loopValue_ > 0) --loopValue_;
      }
    }
    const uint32_t end = loopValue_ != 0 ? loopEnd_ : length_;
    const uint32_t n = std::min(end > decoded_ ? end - decoded_ : 0u, chunkBytes_ - written);
    if (n == 0) break;
    if (loopValue_ == 0 && decoder_->IsEnd()) break;
    uint32_t got = 0;
    if (!decoder_->Read(chunk + written, n, &got)) break;
    decoded_ += got;
    written += got;
    // A stream that yields nothing more (shorter than its header, or undecodable from the loop start) would
    // otherwise loop back and read nothing for ever.
    if (got == 0) break;
  }
  if (written > 0) ++queued_;
  std::memset(chunk + written, format_.bits == 8 ? 0x80 : 0, chunkBytes_ - written);
  writeOffset_ += chunkBytes_;
  if (writeOffset_ >= bufferBytes_) writeOffset_ -= bufferBytes_;
  buffer_->Unlock();
  return true;
}
