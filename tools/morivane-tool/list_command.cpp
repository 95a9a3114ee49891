// morivane-tool list: one line per archive entry: name, flags in hex, unpacked size, stored size.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "engine/resource/resource_file.h"
#include "platform/cp932.h"

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

int RunList(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    return tool::kBadArguments;
  }
  std::ifstream in(args[0], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    std::fprintf(stderr, "list: cannot read %s: %s\n", args[0].c_str(), tool::SystemReason().c_str());
    return tool::kFailed;
  }
  if (bytes.size() < kPackHeaderSize || std::memcmp(bytes.data(), kPackMagic, 8) != 0) {
    std::fprintf(stderr, "list: %s is not a PACKDAT. archive\n", args[0].c_str());
    return tool::kFailed;
  }
  uint64_t count = Le32(&bytes[12]);
  uint64_t fits = (bytes.size() - kPackHeaderSize) / kPackEntrySize;
  for (uint64_t i = 0; i < count && i < fits; ++i) {
    const uint8_t* rec = &bytes[kPackHeaderSize + i * kPackEntrySize];
    std::string name(reinterpret_cast<const char*>(rec), strnlen(reinterpret_cast<const char*>(rec), 32));
    std::printf("%s\t0x%x\t%u\t%u\n", plat::Cp932ToUtf8(name).c_str(), Le32(rec + 36), Le32(rec + 40), Le32(rec + 44));
  }
  if (count > fits) {
    std::fprintf(stderr, "list: the index claims %llu entries, the file holds %llu\n",
                 static_cast<unsigned long long>(count), static_cast<unsigned long long>(fits));
    return tool::kFailed;
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "list: cannot write to standard output: %s\n", tool::SystemReason().c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

const tool::Command tool::kList{"list", "ARCHIVE", "one line per entry: name, flags in hex, unpacked size, stored size",
                                RunList};
