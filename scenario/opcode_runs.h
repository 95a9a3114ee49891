// How many times each opcode has been run since the last reset: read by the headless player's coverage report.
#pragma once

#include <array>
#include <cstdint>

#include "scenario/opcode_table.h"

inline std::array<uint64_t, kOpcodeCount> opcodeRuns{};
