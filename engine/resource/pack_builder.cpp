// Builds "PACKDAT." archives: the stage choice per entry, in-order parallel packing, and the entry-by-entry writer.
#include "engine/resource/pack_builder.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "platform/byte_order.h"
#include "platform/threads.h"

namespace {

constexpr uint32_t kBwt = static_cast<uint32_t>(PackStage::InverseBwt);
constexpr uint32_t kLzss = static_cast<uint32_t>(PackStage::Lzss);
constexpr uint32_t kRange = static_cast<uint32_t>(PackStage::RangeCode);
constexpr uint32_t kRecency = static_cast<uint32_t>(PackStage::RecencyCode);

struct Trial {
  uint32_t flags;
  size_t size;
  uint64_t decodeCost;
};

// What an effort does: entries above `sampleAbove` choose on three slices of `slice` bytes; the LZSS parse for the
// range coder makes `passes` rounds on a whole entry (one on a sample, where only the ranking counts) and looks for
// sources as widely as `search` says (the quick one: about a quarter less time for about 4 % larger pictures).
struct EffortRule {
  size_t sampleAbove, slice;
  int passes;
  LzssSearch search;
};
EffortRule RuleOf(PackEffort effort) {
  return effort == PackEffort::Quick ? EffortRule{64 * 1024, 16 * 1024, 1, {32, 32}}
                                     : EffortRule{512 * 1024, 64 * 1024, 2, {}};
}

// Runs every compression set that can shrink bytes on `in` and hands each result to `seen`. Work is shared along the
// format's order: one BWT, one LZSS per branch, and the range and recency codes on top. A lone BWT only adds its index,
// so it is never tried.
void TrySets(std::span<const uint8_t> in, bool withBwt, int passes, LzssSearch search,
             const std::function<void(uint32_t, std::vector<uint8_t>&&)>& seen) {
  auto branch = [&](uint32_t base, std::span<const uint8_t> pre) {
    seen(base | kRange, EncodeRangeCode(pre));
    seen(base | kRecency, EncodeRecencyCode(pre));
    std::vector<uint8_t> lz = EncodeLzss(pre);
    seen(base | kLzss | kRange, EncodeLzssRange(pre, lz, passes, search));
    seen(base | kLzss | kRecency, EncodeRecencyCode(lz));
    seen(base | kLzss, std::move(lz));
  };
  branch(0, in);
  if (withBwt) {
    const std::vector<uint8_t> bwt = EncodeBwt(in);
    branch(kBwt, bwt);
  }
}

// Fewer stages decode faster: on equal sizes the set with fewer bits wins, then the lower flags.
bool Better(uint32_t flags, size_t size, uint32_t bestFlags, size_t bestSize) {
  if (size != bestSize) return size < bestSize;
  int a = __builtin_popcount(flags), b = __builtin_popcount(bestFlags);
  return a != b ? a < b : flags < bestFlags;
}

// A size this close to the smallest counts as small: the set among them that decodes fastest is stored.
bool WithinMargin(size_t size, size_t smallest) { return size <= smallest + smallest / 100; }

// The choice among results: the fastest to decode among those within the margin of the smallest (plain included,
// which costs nothing to undo), fewer stages on a tie. Deterministic: it depends on sizes alone.
size_t Pick(const std::vector<Trial>& trials) {
  size_t smallest = 0;
  for (size_t i = 1; i < trials.size(); ++i) {
    if (Better(trials[i].flags, trials[i].size, trials[smallest].flags, trials[smallest].size)) smallest = i;
  }
  size_t pick = smallest;
  for (size_t i = 0; i < trials.size(); ++i) {
    if (!WithinMargin(trials[i].size, trials[smallest].size)) continue;
    const Trial& t = trials[i];
    const Trial& p = trials[pick];
    if (t.decodeCost != p.decodeCost ? t.decodeCost < p.decodeCost : Better(t.flags, t.size, p.flags, p.size)) pick = i;
  }
  return pick;
}

// Three slices from the start, the middle and the end.
std::vector<uint8_t> SampleOf(std::span<const uint8_t> in, size_t slice) {
  std::vector<uint8_t> s;
  s.reserve(3 * slice);
  for (size_t at : {size_t{0}, (in.size() - slice) / 2, in.size() - slice}) {
    s.insert(s.end(), in.begin() + static_cast<ptrdiff_t>(at), in.begin() + static_cast<ptrdiff_t>(at + slice));
  }
  return s;
}

PackedBytes Choose(std::span<const uint8_t> in, PackEffort effort) {
  const EffortRule rule = RuleOf(effort);
  const bool bwtFits = in.size() <= kMaxBwtPayload;
  std::vector<Trial> trials{{0, in.size(), 0}};
  std::vector<std::vector<uint8_t>> results(1);
  auto keep = [&](uint32_t flags, std::vector<uint8_t>&& bytes) {
    trials.push_back({flags, bytes.size(), PackDecodeCost(flags, bytes, in.size())});
    results.push_back(std::move(bytes));
  };
  if (in.size() <= rule.sampleAbove) {
    TrySets(in, bwtFits, rule.passes, rule.search, keep);
  } else {
    // The ranking on a sample is a good guide to the ranking on the whole: the set that is smallest there and the
    // one the choice would store there run on the whole entry, and the choice is made again on what they give.
    const std::vector<uint8_t> sample = SampleOf(in, rule.slice);
    std::vector<Trial> onSample{{0, sample.size(), 0}};
    TrySets(sample, bwtFits, 1, rule.search, [&](uint32_t flags, std::vector<uint8_t>&& bytes) {
      onSample.push_back({flags, bytes.size(), PackDecodeCost(flags, bytes, sample.size())});
    });
    size_t smallest = 0;
    for (size_t i = 1; i < onSample.size(); ++i) {
      if (Better(onSample[i].flags, onSample[i].size, onSample[smallest].flags, onSample[smallest].size)) smallest = i;
    }
    const size_t picked = Pick(onSample);
    if (onSample[smallest].flags != 0)
      keep(onSample[smallest].flags, ApplyPackStages(onSample[smallest].flags, in, rule.passes, rule.search));
    if (picked != smallest && onSample[picked].flags != 0)
      keep(onSample[picked].flags, ApplyPackStages(onSample[picked].flags, in, rule.passes, rule.search));
  }
  const size_t pick = Pick(trials);
  if (trials[pick].flags == 0) return PackedBytes{0, std::vector<uint8_t>(in.begin(), in.end())};
  return PackedBytes{trials[pick].flags, std::move(results[pick])};
}

uint64_t Hash(std::span<const uint8_t> bytes, uint32_t flags) {
  uint64_t h = 1469598103934665603ull ^ flags;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

class MemorySink final : public PackSink {
 public:
  bool Write(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (bytes.empty()) return true;  // an empty entry has no data pointer to copy from
    if (bytes_.size() < offset + bytes.size()) bytes_.resize(offset + bytes.size());
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
    return true;
  }
  bool Read(uint64_t offset, std::span<uint8_t> bytes) override {
    if (offset + bytes.size() > bytes_.size()) return false;
    if (bytes.empty()) return true;
    std::memcpy(bytes.data(), bytes_.data() + offset, bytes.size());
    return true;
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::optional<PackedBytes> PackEntryBytes(std::span<const uint8_t> bytes, uint32_t flags, PackEffort effort) {
  if ((flags & kChooseStages) == 0) {
    if (HasStage(flags, PackStage::InverseBwt) && bytes.size() > kMaxBwtPayload) return std::nullopt;
    return PackedBytes{flags & 0xFFFFFF, ApplyPackStages(flags & 0xFFFFFF, bytes)};
  }
  PackedBytes chosen = Choose(bytes, effort);
  if (HasStage(flags, PackStage::Scrambled)) {
    Scramble(chosen.stored);
    chosen.flags |= static_cast<uint32_t>(PackStage::Scrambled);
  }
  return chosen;
}

std::string StageSetName(uint32_t flags) {
  static const std::pair<PackStage, const char*> kNames[] = {{PackStage::Scrambled, "scramble"},
                                                             {PackStage::InverseBwt, "bwt"},
                                                             {PackStage::Lzss, "lzss"},
                                                             {PackStage::RangeCode, "range"},
                                                             {PackStage::RecencyCode, "recency"}};
  std::string name;
  for (const auto& [stage, text] : kNames) {
    if (!HasStage(flags, stage)) continue;
    if (!name.empty()) name += '+';
    name += text;
  }
  return name.empty() ? "plain" : name;
}

uint64_t PackDecodeCost(uint32_t flags, std::span<const uint8_t> coded, uint64_t unpacked) {
  // Tenths of a nanosecond per output byte, as the decoders run on pictures and text (bench_resource_decode and
  // entries of the demo, one core): the range code is bound by its chain of divisions, the inverse block sort by one
  // cache miss a byte, LZSS by its copies.
  constexpr uint64_t kRecencyRate = 45, kRangeRate = 240, kLzssRate = 8, kBwtRate = 80;
  const uint64_t header = coded.size() >= 4 ? plat::ReadBe32(coded.data()) : 0;
  // What LZSS, or a lone range or recency code, yields: the block-sorted bytes carry their 4-byte index.
  const uint64_t sorted = HasStage(flags, PackStage::InverseBwt) ? unpacked + 4 : unpacked;
  uint64_t cost = 0;
  bool first = true;
  for (const auto& [stage, rate] :
       {std::pair{PackStage::RecencyCode, kRecencyRate}, std::pair{PackStage::RangeCode, kRangeRate},
        std::pair{PackStage::Lzss, kLzssRate}}) {
    if (!HasStage(flags, stage)) continue;
    cost += rate * (first ? header : sorted);
    first = false;
  }
  if (HasStage(flags, PackStage::InverseBwt)) cost += kBwtRate * unpacked;
  return cost;
}

size_t DefaultPackWorkers() { return std::clamp<size_t>(static_cast<size_t>(plat::UsableCores()), 1, 8); }

bool PackInOrder(size_t count, size_t workers, const std::function<std::optional<PackedBytes>(size_t)>& pack,
                 const std::function<bool(size_t, PackedBytes&)>& put) {
  workers = std::clamp<size_t>(workers, 1, std::max<size_t>(count, 1));
  const size_t window = 2 * workers;
  std::mutex mutex;
  std::condition_variable changed;
  std::map<size_t, std::optional<PackedBytes>> ready;
  size_t next = 0, written = 0;
  bool stop = false;
  std::exception_ptr thrown;  // the first thing a pack threw: the run stops, and the caller throws it on
  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= count || next < written + window; });
      if (stop || next >= count) return;
      const size_t i = next++;
      lock.unlock();
      std::optional<PackedBytes> result;
      std::exception_ptr failed;
      try {
        result = pack(i);
      } catch (...) {
        failed = std::current_exception();
      }
      lock.lock();
      if (failed) {
        if (!thrown) thrown = failed;
        stop = true;
      } else {
        ready.emplace(i, std::move(result));
      }
      changed.notify_all();
    }
  };
  // Whatever ends the run, thrown or not, stops the workers and waits for them: none outlives what it reads.
  std::vector<std::thread> threads;
  auto end = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
  };
  bool ok = true;
  try {
    threads.reserve(workers);
    for (size_t w = 0; w < workers; ++w) threads.push_back(plat::StartSystemThread(work));
    for (size_t i = 0; i < count && ok; ++i) {
      std::optional<PackedBytes> result;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready.count(i) != 0 || thrown; });
        if (thrown) break;
        result = std::move(ready[i]);
        ready.erase(i);
      }
      ok = result && put(i, *result);
      {
        std::lock_guard lock(mutex);
        written = i + 1;
        if (!ok) stop = true;
      }
      changed.notify_all();
    }
  } catch (...) {
    end();  // a worker refused for want of memory (std::bad_alloc), or what put threw
    throw;
  }
  end();
  if (thrown) std::rethrow_exception(thrown);
  return ok;
}

PackArchiveWriter::PackArchiveWriter(PackSink& sink, size_t count)
    : sink_(sink), count_(count), index_(kPackHeaderSize + count * kPackEntrySize, 0), end_(index_.size()) {}

bool PackArchiveWriter::Add(std::string_view name, uint64_t unpackedSize, const PackedBytes& packed) {
  if (added_ >= count_ || name.empty() || name.size() > 31 || name.find('\0') != std::string_view::npos) return false;
  if (unpackedSize >= 0xFFFFFFFFu) return false;
  const uint64_t key = Hash(packed.stored, packed.flags);
  std::optional<Copy> copy;
  auto [from, to] = copies_.equal_range(key);
  for (auto it = from; it != to && !copy; ++it) {
    if (it->second.flags != packed.flags || it->second.size != packed.stored.size()) continue;
    std::vector<uint8_t> earlier(packed.stored.size());
    if (!sink_.Read(it->second.offset, earlier)) return false;
    if (earlier == packed.stored) copy = it->second;
  }
  if (!copy) {
    if (end_ + packed.stored.size() > 0xFFFFFFFFu) return false;
    copy = Copy{packed.flags, static_cast<uint32_t>(end_), static_cast<uint32_t>(packed.stored.size())};
    if (!sink_.Write(end_, packed.stored)) return false;
    end_ += packed.stored.size();
    copies_.emplace(key, *copy);
  }
  uint8_t* rec = index_.data() + kPackHeaderSize + added_ * kPackEntrySize;
  std::memcpy(rec, name.data(), name.size());
  plat::WriteLe32(rec + 32, copy->offset);
  plat::WriteLe32(rec + 36, packed.flags & 0xFFFFFF);
  plat::WriteLe32(rec + 40, static_cast<uint32_t>(unpackedSize));
  plat::WriteLe32(rec + 44, copy->size);
  ++added_;
  return true;
}

bool PackArchiveWriter::AddSameAs(std::string_view name, size_t earlier, PackedBytes* flagsOut) {
  if (added_ >= count_ || earlier >= added_ || name.empty() || name.size() > 31 ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  const uint8_t* from = index_.data() + kPackHeaderSize + earlier * kPackEntrySize;
  uint8_t* rec = index_.data() + kPackHeaderSize + added_ * kPackEntrySize;
  std::memcpy(rec + 32, from + 32, 16);
  std::memcpy(rec, name.data(), name.size());
  if (flagsOut != nullptr) flagsOut->flags = plat::ReadLe32(rec + 36);
  ++added_;
  return true;
}

bool PackArchiveWriter::Finish() {
  if (added_ != count_) return false;
  std::memcpy(index_.data(), kPackMagic, 8);
  plat::WriteLe32(index_.data() + 12, static_cast<uint32_t>(count_));
  return sink_.Write(0, index_);
}

std::optional<std::vector<uint8_t>> BuildPackArchive(const std::vector<PackInput>& inputs,
                                                     const std::function<void(const PackProgress&)>& progress) {
  std::vector<PackSource> sources;
  sources.reserve(inputs.size());
  for (const PackInput& in : inputs) sources.push_back({in.name, in.bytes, in.flags});
  return BuildPackArchive(sources, progress, PackEffort::Thorough);
}

std::optional<std::vector<uint8_t>> BuildPackArchive(std::span<const PackSource> inputs,
                                                     const std::function<void(const PackProgress&)>& progress,
                                                     PackEffort effort) {
  for (const PackSource& in : inputs) {
    if (in.name.empty() || in.name.size() > 31 || in.name.find('\0') != std::string_view::npos) return std::nullopt;
  }
  // Identical inputs are packed once; the writer then finds the stored copy and points the index at it.
  std::vector<size_t> first(inputs.size());
  std::unordered_multimap<uint64_t, size_t> seen;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const uint64_t key = Hash(inputs[i].bytes, inputs[i].flags);
    first[i] = i;
    auto [from, to] = seen.equal_range(key);
    for (auto it = from; it != to && first[i] == i; ++it) {
      const PackSource& other = inputs[it->second];
      if (other.flags == inputs[i].flags && std::ranges::equal(other.bytes, inputs[i].bytes)) first[i] = it->second;
    }
    if (first[i] == i) seen.emplace(key, i);
  }
  MemorySink sink;
  PackArchiveWriter writer(sink, inputs.size());
  PackProgress state{0, inputs.size(), 0, 0, 0};
  const bool ok = PackInOrder(
      inputs.size(), DefaultPackWorkers(),
      [&](size_t i) -> std::optional<PackedBytes> {
        if (first[i] != i) return PackedBytes{};
        if (inputs[i].packed != nullptr) return *inputs[i].packed;
        return PackEntryBytes(inputs[i].bytes, inputs[i].flags, effort);
      },
      [&](size_t i, PackedBytes& packed) {
        const bool added = first[i] == i ? writer.Add(inputs[i].name, inputs[i].bytes.size(), packed)
                                         : writer.AddSameAs(inputs[i].name, first[i], &packed);
        if (!added) return false;
        if (progress) {
          state.done = i + 1;
          state.bytesIn += inputs[i].bytes.size();
          state.bytesOut += packed.stored.size();
          state.lastFlags = packed.flags;
          progress(state);
        }
        return true;
      });
  if (!ok || !writer.Finish()) return std::nullopt;
  return std::move(sink.bytes_);
}
