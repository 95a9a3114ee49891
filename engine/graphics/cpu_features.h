// Which wider vector units the pixel loops may use: read from the processor once, and narrowed by tests that compare
// the wider loops with the baseline ones.
#pragma once

namespace cpu {

// True when the processor has AVX2 and it has not been turned off.
bool UseAvx2();
// Turns the AVX2 loops off (true) or back on where the processor has them (false).
void DisableAvx2(bool off);

}  // namespace cpu
