// morivane-tool pack: builds a "PACKDAT." archive from a folder, every entry but sounds through the chosen stages.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "engine/resource/pack_builder.h"
#include "output_file.h"
#include "platform/cp932.h"

namespace {

bool ParseStages(const std::string& list, uint32_t& flags) {
  flags = 0;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(pos, comma - pos);
    if (name == "bwt")
      flags |= static_cast<uint32_t>(PackStage::InverseBwt);
    else if (name == "lzss")
      flags |= static_cast<uint32_t>(PackStage::Lzss);
    else if (name == "range")
      flags |= static_cast<uint32_t>(PackStage::RangeCode);
    else if (name == "recency")
      flags |= static_cast<uint32_t>(PackStage::RecencyCode);
    else if (name == "scramble")
      flags |= static_cast<uint32_t>(PackStage::Scrambled);
    else if (!name.empty())
      return false;
    pos = comma + 1;
  }
  return true;
}

// Sounds are read raw through the archive handle, so they never go through a stage.
bool IsSound(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".ogg" || (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "OggS"));
}

int RunPack(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  uint32_t flags = 0;
  for (const auto& a : args) {
    if (a.rfind("--stages=", 0) == 0) {
      if (!ParseStages(a.substr(9), flags)) {
        std::fprintf(stderr, "pack: unknown stage in '%s' (bwt, lzss, range, recency, scramble)\n", a.c_str());
        return tool::kBadArguments;
      }
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    return tool::kBadArguments;
  }
  const std::filesystem::path root = positional[1];
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    std::fprintf(stderr, "pack: %s is not a folder\n", root.c_str());
    return tool::kFailed;
  }
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != end(it); it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "pack: cannot list %s: %s\n", root.c_str(), ec.message().c_str());
    return tool::kFailed;
  }
  std::sort(files.begin(), files.end());
  std::vector<PackInput> inputs;
  for (const auto& file : files) {
    std::string rel = file.lexically_relative(root).generic_string();
    std::replace(rel.begin(), rel.end(), '/', '\\');
    auto name = plat::Utf8ToCp932(rel);
    if (!name || name->empty() || name->size() > 31) {
      std::fprintf(stderr, "pack: %s: the name needs a CP932 form of 1-31 bytes\n", rel.c_str());
      return tool::kFailed;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      std::fprintf(stderr, "pack: cannot read %s: %s\n", file.c_str(), tool::SystemReason().c_str());
      return tool::kFailed;
    }
    uint32_t entryFlags = IsSound(file, bytes) ? 0 : flags;
    if (HasStage(entryFlags, PackStage::InverseBwt) && bytes.size() > kMaxBwtPayload) {
      std::fprintf(stderr, "pack: %s is larger than the BWT stage takes (%u bytes)\n", rel.c_str(), kMaxBwtPayload);
      return tool::kFailed;
    }
    inputs.push_back(PackInput{*name, std::move(bytes), entryFlags});
  }
  auto archive = BuildPackArchive(inputs);
  if (!archive) {
    std::fprintf(stderr, "pack: the archive cannot be built (over 4 GiB?)\n");
    return tool::kFailed;
  }
  const std::string out = positional[0];
  auto write = [&archive](std::ostream& o) {
    o.write(reinterpret_cast<const char*>(archive->data()), static_cast<std::streamsize>(archive->size()));
  };
  std::string failure;
  if (!WriteWholeFile(out, write, failure)) {
    std::fprintf(stderr, "pack: %s\n", failure.c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

const tool::Command tool::kPack{"pack", "OUT.dat DIR [--stages=bwt,lzss,range,recency,scramble]",
                                "pack the files below DIR into an archive, each through the stages given", RunPack};
