// Test helper: plays sound through the manual device in small steps, letting the channels' feeders keep up.
#pragma once

#include <cstdint>
#include <vector>

namespace mvtest {

// Mixes `ms` of 44,100 Hz output through the device soundDevice holds (the headless host's manual device), 1024
// frames at a time, and after each step waits until the feeders of the six global channel slots have refilled what
// played. Channels outside the slots are not waited for. Does nothing without a device.
void RenderSound(uint32_t ms);

// As RenderSound, returning the interleaved stereo output.
std::vector<int16_t> RenderSoundCapture(uint32_t ms);

// Renders as above until no channel in the six slots plays, for at most maxMs; returns the milliseconds rendered.
uint32_t RenderSoundUntilSilent(uint32_t maxMs);

}  // namespace mvtest
