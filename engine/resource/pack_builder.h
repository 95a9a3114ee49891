// Builds "PACKDAT." archives in memory, for the archive tool, the demo data and tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/resource/resource_file.h"

struct PackInput {
  std::string name;            // CP932, the path below the archive's folder ("bmp\foo.bmp"), at most 31 bytes
  std::vector<uint8_t> bytes;  // the file as it is loaded
  uint32_t flags = 0;          // PackStage bits to apply
};

// The archive: header, index, then every distinct entry's stored bytes in order (identical entries share theirs). The
// unpacked size field holds the size of the loaded file. Nullopt when a name is empty or longer than 31 bytes, or a BWT
// payload is too large.
std::optional<std::vector<uint8_t>> BuildPackArchive(const std::vector<PackInput>& inputs);
