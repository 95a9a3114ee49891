// The Ogg Vorbis stream decoder over vorbisfile, reading its bytes through the span callbacks.
#include "engine/sound/ogg_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/resource/resource_file.h"
#include "platform/memory.h"

bool FileSpan::Open(std::string_view name) {
  PackEntry entry{};
  handle = OpenResourceHandle(name, entry);
  // Sounds are read raw: an archive entry's stage flags are not applied.
  start = handle ? entry.offset : 0;
  size = handle ? entry.unpackedSize : 0;
  return handle != nullptr;
}

size_t SpanRead(void* buffer, size_t size, size_t count, void* source) {
  auto* span = static_cast<FileSpan*>(source);
  if (!span->handle || size == 0 || count == 0) return 0;
  const auto pos = span->handle->Seek(0, 1);
  if (!pos) return 0;
  const uint64_t end = uint64_t{span->start} + span->size;
  if (*pos >= end) return 0;
  const uint64_t want = std::min<uint64_t>(uint64_t{size} * count, end - *pos);
  uint32_t got = 0;
  if (!span->handle->Read(buffer, static_cast<uint32_t>(std::min<uint64_t>(want, 0xFFFFFFFFu)), got)) return 0;
  return got;
}

int SpanSeek(void* source, int64_t offset, int origin) {
  auto* span = static_cast<FileSpan*>(source);
  if (!span->handle) return -1;
  // As with SetFilePointer, only the low 32 bits of the offset count.
  const int64_t low = static_cast<int32_t>(static_cast<uint32_t>(offset));
  std::optional<uint64_t> pos;
  switch (origin) {
    case SEEK_SET:
      pos = span->handle->Seek(int64_t{span->start} + low, 0);
      break;
    case SEEK_END:
      pos = span->handle->Seek(int64_t{span->start} + span->size + low, 0);
      break;
    case SEEK_CUR:
      pos = span->handle->Seek(low, 1);
      break;
    default:
      return -1;
  }
  return pos ? 0 : -1;
}

int SpanClose(void* source) {
  auto* span = static_cast<FileSpan*>(source);
  span->handle.reset();
  span->start = 0;
  span->size = 0;
  return 0;
}

long SpanTell(void* source) {
  auto* span = static_cast<FileSpan*>(source);
  if (!span->handle) return -1;
  const auto pos = span->handle->Seek(0, 1);
  if (!pos) return -1;
  return static_cast<long>(static_cast<int64_t>(*pos) - span->start);
}

namespace {

// libvorbis allocates unchecked where it unpacks the headers' code books (ov_open_callbacks) and where the first decode
// sets up its synthesis state (vorbis_synthesis_init): a failed allocation there is a crash inside the library. Room
// is asked for first, and a refusal is a failed allocation of our own (std::bad_alloc). The room is many times what
// those calls take (under 100 KB for a stereo sound): the block given back stays in this thread's heap, but the
// other threads allocate meanwhile, a decoded picture's block megabytes at a time.
constexpr size_t kLibraryRoom = size_t{8} << 20;

void RequireRoomToDecode(OggVorbis_File* stream) {
  if (stream->ready_state < INITSET) plat::RequireHeadroom(kLibraryRoom);
}

}  // namespace

OggDecoder::OggDecoder() = default;

OggDecoder::~OggDecoder() { Close(); }

bool OggDecoder::Open(std::string_view name) {
  if (IsOpen()) return false;
  FileSpan span;
  span.Open(name);
  return OpenFromSpan(std::move(span));
}

bool OggDecoder::OpenFromSpan(FileSpan span) {
  if (IsOpen()) return false;
  span_ = std::move(span);
  if (!span_.handle) return false;
  // vorbisfile starts reading from the current position: the span's first byte.
  if (!span_.handle->Seek(span_.start, 0)) {
    SpanClose(&span_);
    return false;
  }
  plat::RequireHeadroom(kLibraryRoom);  // before the stream exists: Close would clear one never opened
  stream_ = std::make_unique<OggVorbis_File>();
  const ov_callbacks callbacks{&SpanRead, [](void* s, ogg_int64_t off, int whence) { return SpanSeek(s, off, whence); },
                               &SpanClose, &SpanTell};
  if (ov_open_callbacks(&span_, stream_.get(), nullptr, 0, callbacks) < 0) {
    // vorbisfile leaves the source open when it refuses it.
    SpanClose(&span_);
    stream_.reset();
    return false;
  }
  if (!ov_seekable(stream_.get())) {
    ov_clear(stream_.get());
    stream_.reset();
    SpanClose(&span_);
    return false;
  }
  const vorbis_info* info = ov_info(stream_.get(), -1);
  const ogg_int64_t total = ov_pcm_total(stream_.get(), -1);
  if (info == nullptr || info->channels < 1 || info->channels > 0xFFFF || info->rate <= 0 || total < 0 ||
      total > 0xFFFFFFFF) {
    // Lengths are held in 32 bits.
    ov_clear(stream_.get());
    stream_.reset();
    SpanClose(&span_);
    return false;
  }
  const uint16_t channels = static_cast<uint16_t>(info->channels);
  const uint32_t rate = static_cast<uint32_t>(info->rate);
  format_ = PcmFormat{1, channels, rate, rate * channels * 2u, static_cast<uint16_t>(channels * 2), 16};
  length_ = static_cast<uint32_t>(total);
  end_ = false;
  return true;
}

void OggDecoder::Close() {
  head_ = {};
  headRead_ = 0;
  headWhole_ = false;
  if (stream_) {
    ov_clear(stream_.get());  // closes the span through SpanClose
    stream_.reset();
  }
  SpanClose(&span_);
}

bool OggDecoder::IsOpen() const { return span_.handle != nullptr; }

bool OggDecoder::Read(void* buffer, uint32_t bytes, uint32_t* read) {
  if (!IsOpen()) return false;
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  if (!head_.empty()) {
    done = static_cast<uint32_t>(std::min<size_t>(bytes, head_.size() - headRead_));
    std::memcpy(out, head_.data() + headRead_, done);
    headRead_ += done;
    if (headRead_ == head_.size() && !headWhole_) {
      head_ = {};
      headRead_ = 0;
    }
  }
  if (done < bytes) RequireRoomToDecode(stream_.get());
  while (done < bytes) {
    int link = 0;
    const long got =
        ov_read(stream_.get(), out + done, static_cast<int>(std::min<uint32_t>(bytes - done, 1 << 30)), 0, 2, 1, &link);
    if (got < 1) {
      end_ = true;
      break;
    }
    done += static_cast<uint32_t>(got);
  }
  if (read != nullptr) *read = done;
  return true;
}

bool OggDecoder::Seek(uint32_t sample) {
  if (!IsOpen()) return false;
  // The stream stands after the head: right for a head not yet read, or for one that is the whole sound.
  if (sample == 0 && !head_.empty() && (headRead_ == 0 || headWhole_)) {
    headRead_ = 0;
    end_ = false;
    return true;
  }
  head_ = {};
  headRead_ = 0;
  headWhole_ = false;
  RequireRoomToDecode(stream_.get());
  if (ov_pcm_seek(stream_.get(), sample) != 0) return false;
  end_ = false;
  return true;
}

uint32_t OggDecoder::Tell() {
  if (!IsOpen()) return 0;
  if (!head_.empty()) return static_cast<uint32_t>(headRead_ / format_.blockAlign);
  return static_cast<uint32_t>(ov_pcm_tell(stream_.get()));
}

void OggDecoder::KeepHead(std::vector<uint8_t> head, bool whole) {
  head_ = std::move(head);
  headRead_ = 0;
  headWhole_ = whole && !head_.empty();
}

bool OggDecoder::SetLoop(int32_t value) {
  if (value < -1) return false;
  loopValue_ = value;
  return true;
}

double OggDecoder::TotalSeconds() { return IsOpen() ? ov_time_total(stream_.get(), -1) : 0; }

double OggDecoder::CurrentSeconds() {
  // vorbisfile indexes the link before the first when the position is negative (after a failed seek).
  if (!IsOpen()) return 0;
  if (!head_.empty()) return static_cast<double>(headRead_ / format_.blockAlign) / format_.rate;
  if (ov_pcm_tell(stream_.get()) < 0) return 0;
  return ov_time_tell(stream_.get());
}
