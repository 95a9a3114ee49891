// Checks the generator runs on what it made before writing anything: each failure names the file and the rule broken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo.h"

namespace demo {

// Every script's commands measured; every name a command loads made in its folder; message ids unique across the
// scripts; every valid opcode present. One line per failure, "FILE: RULE".
std::vector<std::string> CheckScripts(const DemoGame& game);

// The whole output on disk (archives and loose files) under 64 MB; empty when it is.
std::string CheckSize(uint64_t bytesWritten);

}  // namespace demo
