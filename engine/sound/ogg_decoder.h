// The Ogg Vorbis stream decoder: a sound read raw from a loose file or an archive entry, decoded to 16-bit PCM.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/sound/mixer.h"
#include "platform/files.h"

struct OggVorbis_File;

// The decoder interface the streaming buffer reads through. Sample positions and lengths are in frames.
class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool Read(void* buffer, uint32_t bytes, uint32_t* read) = 0;
  virtual bool Seek(uint32_t sample) = 0;
  virtual uint32_t Tell() = 0;
  virtual bool IsEnd() const = 0;
  virtual PcmFormat GetFormat() const = 0;
  virtual uint32_t GetLength() const = 0;
  virtual uint32_t LoopStart() const = 0;
  virtual uint32_t LoopEnd() const = 0;
  virtual int32_t LoopValue() const = 0;
  virtual bool IsLong() const = 0;
};

// The bytes of one sound: the whole of a loose file, or one entry of an archive.
struct FileSpan {
  std::unique_ptr<plat::File> handle;  // null when closed
  uint32_t start = 0;                  // offset of the sound's first byte in the file
  uint32_t size = 0;                   // the sound's byte count

  // Looks the name up as every resource is (loose file, then the archives up the path).
  bool Open(std::string_view name);
};

// The callbacks through which vorbisfile reads a span (its data source). Reads and seeks never leave the span.
size_t SpanRead(void* buffer, size_t size, size_t count, void* span);
int SpanSeek(void* span, int64_t offset, int origin);
int SpanClose(void* span);
long SpanTell(void* span);

// Once the decoder belongs to a streaming buffer it is used only inside that buffer's guard.
class OggDecoder : public AudioDecoder {
 public:
  OggDecoder();
  ~OggDecoder() override;
  OggDecoder(const OggDecoder&) = delete;
  OggDecoder& operator=(const OggDecoder&) = delete;

  // False when already open, when the name is found nowhere, when the bytes are not Ogg Vorbis or not seekable.
  bool Open(std::string_view name);
  bool OpenFromSpan(FileSpan span);

  void Close() override;
  bool IsOpen() const override;
  // Fills up to `bytes` with 16-bit little-endian interleaved samples; a stream that ends or fails sets IsEnd.
  bool Read(void* buffer, uint32_t bytes, uint32_t* read) override;
  bool Seek(uint32_t sample) override;
  uint32_t Tell() override;
  bool IsEnd() const override { return end_; }
  PcmFormat GetFormat() const override { return format_; }
  uint32_t GetLength() const override { return length_; }
  uint32_t LoopStart() const override { return 0; }
  uint32_t LoopEnd() const override { return GetLength(); }  // a loop always repeats the whole sound
  int32_t LoopValue() const override { return loopValue_; }
  bool IsLong() const override { return length_ > 44100; }

  // -1 endless, 0 once, n: n more times; below -1 is refused and keeps the old value.
  bool SetLoop(int32_t value);
  double TotalSeconds();
  double CurrentSeconds();

  // `head` is what Read gave from the stream's start, the stream now standing just after it: Read serves it again
  // first, and Seek(0) before any of it was read costs nothing (the sounds decoded ahead). A head that is the whole
  // sound (`whole`) is kept and served again after every Seek(0), as a loop seeks back.
  void KeepHead(std::vector<uint8_t> head, bool whole);

 private:
  FileSpan span_;
  std::unique_ptr<OggVorbis_File> stream_;
  PcmFormat format_{};
  uint32_t length_ = 0;
  int32_t loopValue_ = 0;
  bool end_ = false;
  std::vector<uint8_t> head_;  // empty once served or dropped: the stream's own position is then the one read from
  size_t headRead_ = 0;
  bool headWhole_ = false;
};
