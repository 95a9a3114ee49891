// Builds "PACKDAT." archives in memory: header, index of 48-byte records, stored bytes.
#include "engine/resource/pack_builder.h"

#include <cstring>

#include "platform/byte_order.h"

std::optional<std::vector<uint8_t>> BuildPackArchive(const std::vector<PackInput>& inputs) {
  std::vector<uint8_t> out(kPackHeaderSize + inputs.size() * kPackEntrySize, 0);
  std::memcpy(out.data(), kPackMagic, 8);
  plat::WriteLe32(out.data() + 12, static_cast<uint32_t>(inputs.size()));
  for (size_t i = 0; i < inputs.size(); ++i) {
    const PackInput& in = inputs[i];
    if (in.name.empty() || in.name.size() > 31 || in.name.find('\0') != std::string::npos) return std::nullopt;
    if (HasStage(in.flags, PackStage::InverseBwt) && in.bytes.size() > kMaxBwtPayload) return std::nullopt;
    std::vector<uint8_t> stored = ApplyPackStages(in.flags, in.bytes);
    if (out.size() + stored.size() > 0xFFFFFFFFu) return std::nullopt;
    size_t rec = kPackHeaderSize + i * kPackEntrySize;
    std::memcpy(&out[rec], in.name.data(), in.name.size());
    plat::WriteLe32(out.data() + rec + 32, static_cast<uint32_t>(out.size()));
    plat::WriteLe32(out.data() + rec + 36, in.flags & 0xFFFFFF);
    plat::WriteLe32(out.data() + rec + 40, static_cast<uint32_t>(in.bytes.size()));
    plat::WriteLe32(out.data() + rec + 44, static_cast<uint32_t>(stored.size()));
    out.insert(out.end(), stored.begin(), stored.end());
  }
  return out;
}
