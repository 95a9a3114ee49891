// Builds "PACKDAT." archives in memory: header, index of 48-byte records, stored bytes.
#include "engine/resource/pack_builder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "platform/byte_order.h"

namespace {

uint64_t Fingerprint(const PackInput& in) {
  uint64_t h = 1469598103934665603ull ^ in.flags;
  for (uint8_t b : in.bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildPackArchive(const std::vector<PackInput>& inputs) {
  const size_t count = inputs.size();
  // Entries with the same bytes and stages share one stored copy: the index may point twice at the same data.
  std::vector<size_t> first(count);
  std::unordered_multimap<uint64_t, size_t> seen;
  std::vector<size_t> distinct;
  for (size_t i = 0; i < count; ++i) {
    const PackInput& in = inputs[i];
    if (in.name.empty() || in.name.size() > 31 || in.name.find('\0') != std::string::npos) return std::nullopt;
    if (HasStage(in.flags, PackStage::InverseBwt) && in.bytes.size() > kMaxBwtPayload) return std::nullopt;
    const uint64_t key = Fingerprint(in);
    first[i] = i;
    auto [from, to] = seen.equal_range(key);
    for (auto it = from; it != to; ++it) {
      const PackInput& other = inputs[it->second];
      if (other.flags == in.flags && other.bytes == in.bytes) {
        first[i] = it->second;
        break;
      }
    }
    if (first[i] == i) {
      seen.emplace(key, i);
      distinct.push_back(i);
    }
  }

  // The stages are the slow part and independent per entry: a few workers share them.
  std::vector<std::vector<uint8_t>> stored(count);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < distinct.size();) {
      const PackInput& in = inputs[distinct[k]];
      stored[distinct[k]] = ApplyPackStages(in.flags, in.bytes);
    }
  };
  const size_t workers = std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()), distinct.size()});
  std::vector<std::thread> threads;
  for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();

  std::vector<uint8_t> out(kPackHeaderSize + count * kPackEntrySize, 0);
  std::memcpy(out.data(), kPackMagic, 8);
  plat::WriteLe32(out.data() + 12, static_cast<uint32_t>(count));
  std::vector<uint32_t> offsets(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const PackInput& in = inputs[i];
    const std::vector<uint8_t>& data = stored[first[i]];
    if (first[i] == i) {
      if (out.size() + data.size() > 0xFFFFFFFFu) return std::nullopt;
      offsets[i] = static_cast<uint32_t>(out.size());
      out.insert(out.end(), data.begin(), data.end());
    } else {
      offsets[i] = offsets[first[i]];
    }
    size_t rec = kPackHeaderSize + i * kPackEntrySize;
    std::memcpy(&out[rec], in.name.data(), in.name.size());
    plat::WriteLe32(out.data() + rec + 32, offsets[i]);
    plat::WriteLe32(out.data() + rec + 36, in.flags & 0xFFFFFF);
    plat::WriteLe32(out.data() + rec + 40, static_cast<uint32_t>(in.bytes.size()));
    plat::WriteLe32(out.data() + rec + 44, static_cast<uint32_t>(data.size()));
  }
  return out;
}
