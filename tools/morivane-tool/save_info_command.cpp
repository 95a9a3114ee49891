// morivane-tool save-info: what a slot file holds, one line each for the script, the resume offset, the date, the
// comment and the backlog count.
#include <algorithm>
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
#include "platform/posix/posix_files.h"
#include "scenario/save_record.h"

namespace {

template <size_t N>
std::string Utf8Field(const char (&field)[N]) {
  // strnlen stops at N, so a field that fills its array with no terminator is read to its end and
  // no further.
  return plat::ShownName(std::string_view(field, strnlen(field, N)));
}

// Whether the five saved numbers name a minute of the calendar (years 1-9999, as four digits show them).
bool CalendarDate(const int16_t (&d)[5]) {
  // February has 28 days here; the leap day is added below.
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = d[0], month = d[1], day = d[2];
  if (year < 1 || year > 9999 || month < 1 || month > 12 || d[3] < 0 || d[3] > 23 || d[4] < 0 || d[4] > 59) {
    return false;
  }
  // These are Gregorian leap years: 2000 is one, while 1900 is not, because it divides by 100 but
  // not by 400. So 1900-02-29 is shown as raw numbers.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day >= 1 && day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Takes one slot file, reads at most one record, and prints its fields. A date that is not on the
// calendar is printed as raw numbers instead of being refused.
int RunSaveInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) return tool::kBadArguments;
  std::string why;
  auto in = plat::OpenHostFile(args[0], &why);
  if (!in) {
    std::fprintf(stderr, "save-info: cannot open %s: %s\n", args[0].c_str(), why.c_str());
    return tool::kFailed;
  }
  // A record's worth at most, in one read.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(in->Size(), kSaveRecordSize)));
  uint32_t got = 0;
  // got may be less than asked for, and bytes is cut down to it next.
  if (!in->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), got)) {
    std::fprintf(stderr, "save-info: cannot read %s: %s\n", args[0].c_str(), tool::SystemReason().c_str());
    return tool::kFailed;
  }
  // Cut down to what was actually read, so ReadSaveRecord judges the real length. A file shorter
  // than a record is refused.
  bytes.resize(got);
  // A refusal prints the byte count read, and that count is never more than kSaveRecordSize.
  auto record = std::make_unique<SaveRecord>();
  if (!ReadSaveRecord(bytes, *record)) {
    std::fprintf(stderr, "save-info: %s is refused: it holds %zu bytes, shorter than a record of %zu bytes\n",
                 args[0].c_str(), bytes.size(), kSaveRecordSize);
    return tool::kFailed;
  }
  const SaveRecord& r = *record;
  std::printf("script: %s\n", Utf8Field(r.scriptName).c_str());
  std::printf("resume offset: %d\n", r.resumeOffset);
  if (CalendarDate(r.saveDate)) {
    std::printf("date: %04d-%02d-%02d %02d:%02d\n", r.saveDate[0], r.saveDate[1], r.saveDate[2], r.saveDate[3],
                r.saveDate[4]);
  } else {
    std::printf("date: %d %d %d %d %d (year, month, day, hour, minute as saved: no date of the calendar)\n",
                r.saveDate[0], r.saveDate[1], r.saveDate[2], r.saveDate[3], r.saveDate[4]);
  }
  std::printf("comment: %s\n", Utf8Field(r.comment).c_str());
  // An out-of-range count is still printed, with a note.
  const bool inRange = r.backlogCount >= 0 && r.backlogCount <= App::kBacklogMax;
  std::printf("backlog count: %d%s\n", r.backlogCount, inRange ? "" : " (outside 0-250: a load clamps it)");
  // The flush pushes out the buffered printf output, so a failed write is caught here and does not
  // end silently.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "save-info: cannot write to standard output: %s\n", tool::SystemReason().c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

const tool::Command tool::kSaveInfo{
    "save-info", "SLOTFILE", "the script, resume offset, date, comment and backlog count of a saved game", RunSaveInfo};
