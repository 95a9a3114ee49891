// Sounds decoded ahead: one pool task a prediction, held until taken, replaced or dropped as the oldest.
#include "engine/sound/sound_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "engine/sound/ogg_decoder.h"
#include "engine/sound/sound_buffer.h"
#include "platform/host.h"

namespace {

enum class State : uint8_t { Queued, Decoding, Ready, Failed };

struct Entry {
  std::string key;
  uint64_t serial = 0;
  State state = State::Queued;
  std::unique_ptr<OggDecoder> decoder;
  ResourceStamp stamp;
};

// The file the channel would open: a drive path, so that a worker never needs the main thread's base directory.
std::optional<std::string> KeyOf(std::string_view path) {
  if (plat::host().files == nullptr) return std::nullopt;
  std::string key = MakeFullPath(path);
  if (key.size() < 2 || key[1] != ':') return std::nullopt;
  return key;
}

// Opens the file and reads what Play's fill reads first: its fifteen chunks, or the whole of a shorter sound (which
// a loop then serves again). Null when the sound cannot be opened or yields less than its header promises.
std::unique_ptr<OggDecoder> DecodeHead(const std::string& key) {
  auto decoder = std::make_unique<OggDecoder>();
  if (!decoder->Open(key) || !decoder->Seek(0)) return nullptr;
  const PcmFormat format = decoder->GetFormat();
  const uint64_t fill = uint64_t{SoundBuffer::ChunkBytesFor(format)} * SoundBuffer::kChunksAhead;
  const uint64_t length = uint64_t{decoder->GetLength()} * format.blockAlign;
  const uint64_t headBytes = std::min(fill, length);
  if (headBytes == 0) return nullptr;
  std::vector<uint8_t> head(static_cast<size_t>(headBytes));
  uint32_t got = 0;
  if (!decoder->Read(head.data(), static_cast<uint32_t>(head.size()), &got) || got != head.size() || decoder->IsEnd()) {
    return nullptr;
  }
  decoder->KeepHead(std::move(head), headBytes == length);
  return decoder;
}

}  // namespace

struct SoundAhead::Core {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<Entry> entries;  // oldest first
  uint64_t serial = 0;
  int running = 0;  // tasks posted and not finished
  res::WorkerPool* pool = nullptr;

  Entry* Find(const std::string& key) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
    return it != entries.end() ? &*it : nullptr;
  }
  Entry* FindSerial(uint64_t s) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.serial == s; });
    return it != entries.end() ? &*it : nullptr;
  }
};

SoundAhead& SoundAhead::Shared() {
  // The pool is made first, so it outlives this at the program's end.
  static SoundAhead ahead(res::WorkerPool::Shared());
  return ahead;
}

SoundAhead::SoundAhead(res::WorkerPool& pool) : core_(std::make_shared<Core>()) { core_->pool = &pool; }

SoundAhead::~SoundAhead() { Clear(); }

void SoundAhead::Predict(std::string_view path) {
  // Once memory has run out the program is ending: no more decodes ahead (a library among them may not check).
  if (plat::OutOfMemoryPending()) return;
  const std::optional<std::string> key = KeyOf(path);
  if (!key) return;
  uint64_t serial = 0;
  std::shared_ptr<OggDecoder> givenWay;
  {
    std::lock_guard lock(core_->mutex);
    if (Entry* held = core_->Find(*key)) {
      // Predicted again: the newest again, not the next to give way.
      std::rotate(held, held + 1, core_->entries.data() + core_->entries.size());
      return;
    }
    // The oldest gives way; a decode under way for it finds its entry gone and drops its work.
    if (core_->entries.size() >= kHeld) {
      givenWay = std::move(core_->entries.front().decoder);
      core_->entries.erase(core_->entries.begin());
    }
    serial = ++core_->serial;
    core_->entries.push_back(Entry{*key, serial, State::Queued, nullptr, {}});
    ++core_->running;
  }
  // Freed on a worker, with the decode queued below: a decoder's tables are many small blocks in the allocator of the
  // worker that made them, whose lock the frame would otherwise wait for.
  if (givenWay) core_->pool->PostUnwoken([decoder = std::move(givenWay)] {});
  core_->pool->Post([core = core_, key = *key, serial] {
    {
      std::lock_guard lock(core->mutex);
      Entry* e = core->FindSerial(serial);
      if (e == nullptr || e->state != State::Queued) {
        if (--core->running == 0) core->changed.notify_all();
        return;
      }
      e->state = State::Decoding;
    }
    // The stamp before the open: a file replaced in between is seen as changed at the take, never as the same.
    std::optional<ResourceStamp> stamp;
    std::unique_ptr<OggDecoder> decoder;
    if (!res::RunCatchingAll([&] {
          stamp = StampResource(key);
          if (stamp) decoder = DecodeHead(key);
        })) {
      decoder.reset();
    }
    std::lock_guard lock(core->mutex);
    if (Entry* e = core->FindSerial(serial); e != nullptr) {
      e->state = decoder ? State::Ready : State::Failed;
      e->decoder = std::move(decoder);
      if (stamp) e->stamp = *stamp;
    }
    --core->running;
    core->changed.notify_all();
  });
}

std::unique_ptr<OggDecoder> SoundAhead::Take(std::string_view path) {
  const std::optional<std::string> key = KeyOf(path);
  if (!key) return nullptr;
  std::unique_ptr<OggDecoder> decoder;
  ResourceStamp stamp;
  {
    std::unique_lock lock(core_->mutex);
    Entry* e = core_->Find(*key);
    if (e == nullptr) return nullptr;
    const uint64_t serial = e->serial;
    // Not begun: the channel decodes it as soon as the pool would.
    if (e->state == State::Queued) e->state = State::Failed;
    core_->changed.wait(lock, [&] {
      Entry* now = core_->FindSerial(serial);
      return now == nullptr || now->state == State::Ready || now->state == State::Failed;
    });
    e = core_->FindSerial(serial);
    if (e == nullptr) return nullptr;
    decoder = std::move(e->decoder);
    stamp = e->stamp;
    core_->entries.erase(core_->entries.begin() + (e - core_->entries.data()));
  }
  if (!decoder && plat::OutOfMemoryPending()) throw std::bad_alloc();
  if (!decoder || StampResource(*key) != stamp) return nullptr;
  return decoder;
}

void SoundAhead::Clear() {
  std::vector<Entry> dropped;
  {
    std::unique_lock lock(core_->mutex);
    dropped.swap(core_->entries);
    core_->changed.wait(lock, [&] { return core_->running == 0; });
  }
}

void SoundAhead::WaitIdle() {
  std::unique_lock lock(core_->mutex);
  core_->changed.wait(lock, [&] { return core_->running == 0; });
}

size_t SoundAhead::Entries() const {
  std::lock_guard lock(core_->mutex);
  return core_->entries.size();
}
