// morivane-tool save-info: what a slot file holds, one line each for the script, the resume offset, the date, the
// comment and the backlog count.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "engine/runtime/app.h"
#include "platform/cp932.h"
#include "scenario/save_record.h"

namespace {

template <size_t N>
std::string Utf8Field(const char (&field)[N]) {
  return plat::Cp932ToUtf8(std::string_view(field, strnlen(field, N)));
}

int RunSaveInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) return tool::kBadArguments;
  std::ifstream in(args[0], std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "save-info: cannot open %s: %s\n", args[0].c_str(), tool::SystemReason().c_str());
    return tool::kFailed;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(kSaveRecordSize);
  char chunk[65536];
  while (bytes.size() < kSaveRecordSize && in.read(chunk, sizeof chunk).gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  }
  if (in.bad()) {
    std::fprintf(stderr, "save-info: cannot read %s: %s\n", args[0].c_str(), tool::SystemReason().c_str());
    return tool::kFailed;
  }
  auto record = std::make_unique<SaveRecord>();
  if (!ReadSaveRecord(bytes, *record)) {
    std::fprintf(stderr, "save-info: %s is refused: it holds %zu bytes, shorter than a record of %zu bytes\n",
                 args[0].c_str(), bytes.size(), kSaveRecordSize);
    return tool::kFailed;
  }
  const SaveRecord& r = *record;
  std::printf("script: %s\n", Utf8Field(r.scriptName).c_str());
  std::printf("resume offset: %d\n", r.resumeOffset);
  std::printf("date: %04d-%02d-%02d %02d:%02d\n", r.saveDate[0], r.saveDate[1], r.saveDate[2], r.saveDate[3],
              r.saveDate[4]);
  std::printf("comment: %s\n", Utf8Field(r.comment).c_str());
  const bool inRange = r.backlogCount >= 0 && r.backlogCount <= App::kBacklogMax;
  std::printf("backlog count: %d%s\n", r.backlogCount, inRange ? "" : " (outside 0-250: a load clamps it)");
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "save-info: cannot write to standard output: %s\n", tool::SystemReason().c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

const tool::Command tool::kSaveInfo{
    "save-info", "SLOTFILE", "the script, resume offset, date, comment and backlog count of a saved game", RunSaveInfo};
