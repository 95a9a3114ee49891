// The coverage report of a play.
#include "harness/coverage.h"

#include <algorithm>

#include "harness/app_mode_names.h"

namespace harness {

void WriteCoverage(std::ostream& out, const Coverage& coverage) {
  auto entered = [](uint64_t n) { return n != 0; };
  // Only modes with at least one frame are counted, not all kAppModeCount of them.
  out << "coverage modes=" << std::count_if(coverage.modeFrames.begin(), coverage.modeFrames.end(), entered) << "\n";
  for (int m = 0; m < kAppModeCount; ++m) {
    if (coverage.modeFrames[m] == 0) continue;
    out << "mode " << AppModeName(static_cast<AppMode>(m)) << " frames=" << coverage.modeFrames[m] << "\n";
  }
  out << "coverage opcodes=" << std::count_if(coverage.opcodeRuns.begin(), coverage.opcodeRuns.end(), entered) << "\n";
  for (int op = 0; op < kOpcodeCount; ++op) {
    if (coverage.opcodeRuns[op] == 0) continue;
    // kOpcodeLayouts is indexed by the opcode value, so it must hold kOpcodeCount entries; a line
    // reads e.g. "opcode 5 NAME runs=3".
    out << "opcode " << op << " " << kOpcodeLayouts[op].name << " runs=" << coverage.opcodeRuns[op] << "\n";
  }
  out.flush();
}

}  // namespace harness
