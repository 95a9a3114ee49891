// morivane-tool list: one line per archive entry: name, flags in hex, unpacked size, stored size.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "engine/resource/resource_file.h"
#include "platform/cp932.h"
#include "platform/posix/posix_files.h"

namespace {

// Reads a little-endian 32-bit value whatever the host's byte order; p must have four readable
// bytes.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Exactly one argument, the archive path. Anything else returns kBadArguments, on which main
// prints this command's usage line.
int RunList(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    return tool::kBadArguments;
  }
  // The header and the index only: an archive's data is never read to list it.
  std::string why;
  auto in = plat::OpenHostFile(args[0], &why);
  if (!in) {
    std::fprintf(stderr, "list: cannot open %s: %s\n", args[0].c_str(), why.c_str());
    return tool::kFailed;
  }
  uint8_t header[kPackHeaderSize];
  uint32_t got = 0;
  // Read reports an error by returning false; a short file shows instead as got below the header
  // size.
  if (!in->Read(header, kPackHeaderSize, got)) {
    std::fprintf(stderr, "list: cannot read %s: %s\n", args[0].c_str(), tool::SystemReason().c_str());
    return tool::kFailed;
  }
  if (got < kPackHeaderSize || std::memcmp(header, kPackMagic, 8) != 0) {
    std::fprintf(stderr, "list: %s is not a PACKDAT. archive\n", args[0].c_str());
    return tool::kFailed;
  }
  // The entry count is the header's bytes 12 to 15. It and fits are 64-bit, so the product below
  // cannot wrap in 32 bits.
  const uint64_t count = Le32(header + 12);
  // Whole entries only: a file of the header plus 2.5 entries gives 2, so a claimed count beyond
  // the file never sizes the buffer past its data.
  const uint64_t fits = (in->Size() - kPackHeaderSize) / kPackEntrySize;
  std::vector<uint8_t> index(static_cast<size_t>(std::min(count, fits) * kPackEntrySize));
  bool read = true;
  // Read takes a 32-bit length, so the index comes in pieces of at most 1 GiB. The loop stops at
  // the first failed or short piece.
  for (size_t have = 0; read && have < index.size(); have += got) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(index.size() - have, 1u << 30));
    read = in->Read(index.data() + have, chunk, got) && got == chunk;
  }
  if (!read) {
    std::fprintf(stderr, "list: cannot read the index of %s: %s\n", args[0].c_str(), tool::SystemReason().c_str());
    return tool::kFailed;
  }
  // Each record holds a name in its first 32 bytes (NUL-ended unless it fills them), flags at 36,
  // unpacked size at 40 and stored size at 44.
  for (size_t i = 0; i < index.size() / kPackEntrySize; ++i) {
    const uint8_t* rec = &index[i * kPackEntrySize];
    std::string name(reinterpret_cast<const char*>(rec), strnlen(reinterpret_cast<const char*>(rec), 32));
    std::printf("%s\t0x%x\t%u\t%u\n", plat::ShownName(name).c_str(), Le32(rec + 36), Le32(rec + 40), Le32(rec + 44));
  }
  // A truncated index still lists the entries the file holds before the mismatch is reported and
  // the command fails.
  if (count > fits) {
    std::fprintf(stderr, "list: the index claims %llu entries, the file holds %llu\n",
                 static_cast<unsigned long long>(count), static_cast<unsigned long long>(fits));
    return tool::kFailed;
  }
  // Flushing here surfaces a write error on standard output that buffered printf calls would
  // otherwise hide, so it becomes a failure.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "list: cannot write to standard output: %s\n", tool::SystemReason().c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

// Name, argument text and summary are what main's usage listing prints.
const tool::Command tool::kList{"list", "ARCHIVE", "one line per entry: name, flags in hex, unpacked size, stored size",
                                RunList};
