// The generated demo game that the tests play, made once per build: CTest's demo fixture writes it before the tests
// that need it; a test binary run on its own makes it on first use.
#pragma once

#include <filesystem>

namespace testsupport {

// The demo folder, complete; empty when it cannot be made.
std::filesystem::path GeneratedDemo();

}  // namespace testsupport
