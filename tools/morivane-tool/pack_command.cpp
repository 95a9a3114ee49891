// morivane-tool pack: builds a "PACKDAT." archive from a folder. Each entry but the sounds goes through the stages
// that store it smallest (or those given), and is written as soon as it is packed.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "command.h"
#include "engine/resource/pack_builder.h"
#include "platform/cp932.h"
#include "platform/memory.h"
#include "platform/posix/host_output.h"
#include "platform/posix/own_temp.h"
#include "platform/posix/posix_files.h"
#include "progress_line.h"

namespace {

// Resets flags to 0, then ORs in one stage bit for each comma-separated name. Empty names are
// skipped, so "bwt,,lzss" and a trailing comma are accepted, and "--stages=" asks for no stage at
// all. An unknown name returns false. For "bwt,range", "bwt" is read up to the comma at 3, then
// "range" runs to the end at 9, and pos becomes 10 and ends the loop.
bool ParseStages(const std::string& list, uint32_t& flags) {
  flags = 0;
  size_t pos = 0;
  // The "<=" lets the name after the last comma be read, and lets an empty list run through once.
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
    // After the last name, comma equals size(), so pos becomes size() + 1 and the loop stops.
    pos = comma + 1;
  }
  return true;
}

// Sounds are read raw through the archive handle, so they never go through a stage.
bool IsSound(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::string ext = path.extension().string();
  // Each char goes through unsigned char, because std::tolower on a negative char value is
  // undefined. "BGM.OGG" becomes ".ogg".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // The size check keeps memcmp off files shorter than the four-byte "OggS" mark, so such a file
  // is a sound only by its extension.
  return ext == ".ogg" || (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0);
}

// Why an entry below the folder is not packed; null for the files packed and the folders walked into.
const char* SkipReason(const std::filesystem::directory_entry& entry) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status describes the entry itself, while status follows a link to its target. Both
  // calls share ec, and the second call's result is what the default case reads.
  const fs::file_status self = entry.symlink_status(ec);
  const fs::file_status target = entry.status(ec);
  const bool link = fs::is_symlink(self);
  // The switch is on the target's kind, so a link to a regular file is packed through the link.
  switch (target.type()) {
    case fs::file_type::regular:
      return nullptr;
    case fs::file_type::directory:
      // A linked folder is reported, and the iterator, made without follow_directory_symlink, does
      // not go into it.
      return link ? "a link to a folder, which is not followed" : nullptr;
    case fs::file_type::not_found:
      return link ? "a link to nothing" : "gone while the folder was listed";
    case fs::file_type::fifo:
      return "a FIFO, not a regular file";
    case fs::file_type::socket:
      return "a socket, not a regular file";
    case fs::file_type::character:
      return "a character device, not a regular file";
    case fs::file_type::block:
      return "a block device, not a regular file";
    default:
      // This covers the kinds left over (none, unknown); ec tells a failed status apart from an
      // odd kind.
      return ec ? "its kind cannot be told" : "not a regular file";
  }
}

// The archive file being written: a temporary file of its own beside the target, renamed over it when complete.
class FileSink final : public PackSink {
 public:
  // Only forwards each call to the output at the writer's offsets. out_ must outlive the sink,
  // which RunPack ensures by declaring the sink after the output.
  explicit FileSink(plat::HostOutput& out) : out_(out) {}
  bool Write(uint64_t offset, std::span<const uint8_t> bytes) override { return out_.WriteAt(offset, bytes); }
  // Reading lets the writer read back bytes it has already written, which is why one reason below
  // is a failed read-back.
  bool Read(uint64_t offset, std::span<uint8_t> bytes) override { return out_.ReadAt(offset, bytes); }

 private:
  plat::HostOutput& out_;
};

// Why the archive could not take what came next: the system's reason for a write it refused, else the format's limit.
std::string WriteFailure(const std::string& out, const plat::HostOutput& output, uint64_t end) {
  // A refusal recorded by the system is reported first, because it is the most specific reason.
  if (output.Error() != 0) return "cannot write " + out + ": " + plat::WriteFailureReason(output.Error());
  // end is the archive's size once the failed piece is added. For example, 4,294,000,000 bytes
  // written plus a 1,000,000-byte entry gives 4,295,000,000, which is past 0xFFFFFFFF, so the
  // format's limit is named.
  if (end > 0xFFFFFFFFu) return "cannot write " + out + ": an archive holds at most 4 GiB";
  return "cannot write " + out + ": what was written cannot be read back";
}

// Lists and names every file before creating any output, then packs each entry and adds it to the
// archive, and finally finishes and commits. Any failure drops the temporary file, so the target
// is replaced whole or not at all.
int RunPack(const std::vector<std::string>& args) {
  plat::TuneHeapsForBatch(tool::kBatchHeaps);
  std::vector<std::string> positional;
  // kChooseStages lets each entry take whichever stages store it smallest. A --stages argument
  // replaces this, and the last one given wins because ParseStages resets flags.
  uint32_t flags = kChooseStages;
  for (const auto& a : args) {
    // rfind(..., 0) == 0 is a prefix test, and 9 is the length of "--stages=".
    if (a.rfind("--stages=", 0) == 0) {
      if (!ParseStages(a.substr(9), flags)) {
        std::fprintf(stderr, "pack: unknown stage in '%s' (bwt, lzss, range, recency, scramble)\n", a.c_str());
        return tool::kBadArguments;
      }
    } else {
      positional.push_back(a);
    }
  }
  // The two positional arguments must be OUT.dat and DIR, in that order.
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
  // The error_code forms keep the walk from throwing. The first listing error stops the loop and
  // is reported below.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != end(it); it.increment(ec)) {
    // A skipped entry is only reported; it does not fail the pack.
    if (const char* why = SkipReason(*it)) {
      const std::string rel = it->path().lexically_relative(root).generic_string();
      std::fprintf(stderr, "pack: skipped %s: %s\n", plat::ShownUtf8(rel).c_str(), why);
    } else if (std::error_code kind; !it->is_directory(kind)) {
      files.push_back(it->path());
    }
  }
  if (ec) {
    std::fprintf(stderr, "pack: cannot list %s: %s\n", root.c_str(), ec.message().c_str());
    return tool::kFailed;
  }
  // Sorting makes the archive's order independent of the order the folder lists in. The indices of
  // files, names and sizes line up from here on.
  std::sort(files.begin(), files.end());
  std::vector<std::string> names;
  for (const auto& file : files) {
    std::string rel = file.lexically_relative(root).generic_string();
    // Names are stored with backslashes, so "bg/sky.bmp" becomes "bg\sky.bmp".
    std::replace(rel.begin(), rel.end(), '/', '\\');
    auto name = plat::Utf8ToCp932(rel);
    // The whole pack is refused before any output exists when a name cannot be written in CP932,
    // is empty, or takes over 31 bytes. Two-byte characters count twice, so 16 of them are already
    // too long.
    if (!name || name->empty() || name->size() > 31) {
      std::fprintf(stderr, "pack: %s: the name needs a CP932 form of 1-31 bytes\n", plat::ShownUtf8(rel).c_str());
      return tool::kFailed;
    }
    names.push_back(*name);
  }

  const std::string out = positional[0];
  std::string failure;
  // On failure, Create leaves its reason in failure, which is still empty at this point.
  std::unique_ptr<plat::HostOutput> output = plat::HostOutput::Create(out, failure);
  if (!output) {
    std::fprintf(stderr, "pack: %s\n", failure.c_str());
    return tool::kFailed;
  }
  FileSink sink(*output);
  PackArchiveWriter writer(sink, files.size());
  // Filled in by the packing callback and read by the adding callback, by the same index.
  std::vector<uint64_t> sizes(files.size());
  // failure is shared by both callbacks and by the steps after them, so each callback writes it
  // under this lock.
  std::mutex failureMutex;
  tool::ProgressLine progress("pack");
  uint64_t bytesIn = 0, bytesOut = 0;
  // The first callback reads and packs entry i, and the second adds the packed entry to the
  // archive by its index.
  const bool ok = PackInOrder(
      files.size(), DefaultPackWorkers(),
      [&](size_t i) -> std::optional<PackedBytes> {
        std::string reason;
        auto bytes = plat::ReadHostFile(files[i].string(), &reason);
        std::optional<PackedBytes> packed;
        std::string why;
        if (!bytes) {
          why = "cannot be read: " + reason;
        } else {
          // The original size is kept before packing, for the archive entry and the "MB in" total.
          sizes[i] = bytes->size();
          // Sounds get flags 0 and are stored with no stage.
          packed = PackEntryBytes(*bytes, IsSound(files[i], *bytes) ? 0 : flags);
          if (!packed) why = "is larger than the BWT stage takes (8 MiB)";
        }
        if (!why.empty()) {
          std::lock_guard lock(failureMutex);
          // Only the first packing failure is kept, so a later one cannot hide the reason that
          // came first.
          if (failure.empty()) failure = files[i].string() + " " + why;
        }
        return packed;
      },
      [&](size_t i, PackedBytes& packed) {
        // On a refused add, the reason replaces whatever failure held. It is worked out from the
        // archive size this entry would have reached.
        if (!writer.Add(names[i], sizes[i], packed)) {
          std::lock_guard lock(failureMutex);
          failure = WriteFailure(out, *output, writer.Size() + packed.stored.size());
          return false;
        }
        bytesIn += sizes[i];
        bytesOut += packed.stored.size();
        progress.Show(i + 1, files.size(), bytesIn, bytesOut, StageSetName(packed.flags));
        return true;
      });
  // The progress line is ended before any message, so an error starts on a line of its own.
  progress.Done();
  // Finish runs only after every entry went in, and its failure is explained from the archive's
  // final size.
  if (ok && failure.empty() && !writer.Finish()) failure = WriteFailure(out, *output, writer.Size());
  // Commit puts the temporary file over the target and may itself leave a reason in failure.
  if (ok && failure.empty()) output->Commit(failure);
  if (!failure.empty() || !ok) {
    output.reset();  // the temporary file goes with it
    // ok can be false with no reason recorded, and then only "failed" is printed.
    std::fprintf(stderr, "pack: %s\n", failure.empty() ? "failed" : failure.c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

// Registers the command with its name, usage line, one-line description and handler.
const tool::Command tool::kPack{
    "pack", "OUT.dat DIR [--stages=bwt,lzss,range,recency,scramble]",
    "pack the files below DIR into an archive, each through the stages that store it smallest (or those given)",
    RunPack};
