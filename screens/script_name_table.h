// The scripts of the story by number, as the script check screen lists them (and the demo generator writes them):
// entry 0 empty, 1-265 the dated scripts sorted by their bytes, 266 the opening. Built once from its rule: the scene
// list's fifteen scripts, the first day and the ending, then "MMDD-NN-00.s" fillers by NN and calendar day
// (0206-0228, 0301-0308) until there are 265.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int kScriptNameCount = 266;  // numbered from 1

inline const std::array<std::string, kScriptNameCount + 1>& ScriptNameTable() {
  static const std::array<std::string, kScriptNameCount + 1> table = [] {
    std::vector<std::string> names = {
        "0220-02-06.s",  "0217-02-12H.s", "0220-02-12H.s", "0210-12-01H.s", "0216-05-03H.s",  "0207-13-03H.s",
        "0208-13-01H.s", "0210-03-01H.s", "0214-05-00.s",  "0215-10-02H.s", "0216-04-03H.s",  "0217-01-05H.s",
        "0210-10-00.s",  "0207-13-01H.s", "0215-08-03H.s", "0206-01-00.s",  "0308-01-00ED.s",
    };
    std::vector<int> days;  // month x 100 + day
    for (int d = 6; d <= 28; ++d) days.push_back(200 + d);
    for (int d = 1; d <= 8; ++d) days.push_back(300 + d);
    for (int nn = 1; names.size() < kScriptNameCount - 1; ++nn) {
      for (int day : days) {
        if (names.size() == kScriptNameCount - 1) break;
        char name[32];
        std::snprintf(name, sizeof name, "%04d-%02d-00.s", day, nn);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      }
    }
    std::sort(names.begin(), names.end());
    std::array<std::string, kScriptNameCount + 1> out;
    std::copy(names.begin(), names.end(), out.begin() + 1);
    out[kScriptNameCount] = "opning.s";
    return out;
  }();
  return table;
}
