// The streaming sound buffer: a ring of sixteen chunks on the sound device, refilled by a feeder thread of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/sound/mixer.h"
#include "platform/threads.h"

class AudioDecoder;

class SoundBufferBase {
 public:
  virtual ~SoundBufferBase() = default;
  virtual bool Play() = 0;
  virtual bool Stop() = 0;
  virtual bool IsPlaying() = 0;
  virtual bool SetVolume(int32_t hundredthsDb) = 0;
  virtual int32_t GetVolume() = 0;
};

// Threads: the main thread creates, plays, stops and destroys a buffer; its feeder thread refills it; the fade timers
// set its volume. The guard serialises all of them, and every use of the decoder once the buffer exists. No thread
// holds two buffers' guards at once.
//
// The destructor stops the sound, releases the ring and forgets the decoder inside the guard, then tells the feeder to
// quit without waiting for it to end: a feeder woken on a busy machine can take milliseconds to run, which would stall
// the frame that stops a sound. The feeder shares the buffer's state (guard, notifier, ring state), which the last of
// the two to let go of frees; once the destructor has returned the feeder touches neither the decoder nor the device.
class SoundBuffer : public SoundBufferBase {
 public:
  static constexpr uint32_t kChunks = 16;
  static constexpr uint32_t kChunksAhead = 15;

  // A chunk of a sound in this format: 3/16 s, whole sample frames.
  static uint32_t ChunkBytesFor(const PcmFormat& format);

  SoundBuffer();
  ~SoundBuffer() override;
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // Makes the ring in the decoder's format, its notifications and the feeder thread; false without a device. A ring
  // or a feeder thread refused for want of memory throws std::bad_alloc, the buffer left uncreated: the program ends
  // as out of memory, with no box of its own for the sound.
  bool Create(Mixer* device, AudioDecoder* decoder);
  // Restarts the sound from its beginning with the decoder's loop value, fifteen chunks filled ahead.
  bool Play() override;
  bool Stop() override;
  bool IsPlaying() override;
  bool SetVolume(int32_t hundredthsDb) override;  // -10,000 to 0; others refused
  int32_t GetVolume() override;
  bool IsCreated() const { return s_->buffer_ != nullptr; }

  // Tests: returns once the feeder has taken every notification posted so far and waits again.
  void WaitFeederIdle() { s_->notifier_.WaitIdle(); }

  uint32_t ChunkBytes() const { return s_->chunkBytes_; }
  uint32_t BufferBytes() const { return s_->bufferBytes_; }

  // The state the buffer shares with its feeder thread.
  struct State {
    plat::Guard guard_;
    AudioDecoder* decoder_ = nullptr;  // not owned; null once the buffer is gone
    plat::Notifier notifier_;          // chunk boundaries and quit; declared before the ring, which posts to it
    std::unique_ptr<SoundRing> buffer_;
    uint32_t bufferBytes_ = 0;
    uint32_t chunkBytes_ = 0;
    PcmFormat format_{};
    uint32_t writeOffset_ = 0;
    uint32_t decoded_ = 0;
    uint32_t loopStart_ = 0;
    uint32_t loopEnd_ = 0;
    uint32_t length_ = 0;
    int32_t loopValue_ = 0;
    int32_t queued_ = 0;
  };

  static void FeedLoop(State& s);
  // Called inside the guard: writes the chunk at the write offset, looping as the loop value says.
  static bool FillChunk(State& s);

 private:
  std::shared_ptr<State> s_;
  std::unique_ptr<plat::Thread> feederThread_;
};

// The body of a buffer's feeder thread.
void SoundFeederThread(const std::shared_ptr<SoundBuffer::State>& state);
