// What a play reached: the frames spent in each AppMode and the runs of each opcode, printed at the end of a play.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>

#include "engine/runtime/app.h"
#include "scenario/opcode_table.h"

namespace harness {

struct Coverage {
  std::array<uint64_t, kAppModeCount> modeFrames{};
  std::array<uint64_t, kOpcodeCount> opcodeRuns{};
};

// `coverage modes=N`, then `mode NAME frames=F` for each mode entered; `coverage opcodes=N`, then
// `opcode VALUE NAME runs=R` for each opcode run; both in value order.
void WriteCoverage(std::ostream& out, const Coverage& coverage);

}  // namespace harness
