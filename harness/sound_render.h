// Harness helper: plays sound through the manual device in small steps, letting the channels' feeders keep up.
#pragma once

#include <cstdint>
#include <vector>

namespace harness {

// Mixes `ms` of 44,100 Hz output through the device soundDevice holds (the headless host's manual device), 1024
// frames at a time, and after each step waits until the feeders of the six global channel slots have refilled what
// played. Channels outside the slots are not waited for. Does nothing without a device.
void RenderSound(uint32_t ms);

// As RenderSound, returning the interleaved stereo output.
std::vector<int16_t> RenderSoundCapture(uint32_t ms);

// Renders as above until no channel in the six slots plays, for at most maxMs; returns the milliseconds rendered.
uint32_t RenderSoundUntilSilent(uint32_t maxMs);

// Mixes exactly `frames` stereo frames the same way, in steps of at most 1024, appending the samples to `capture`
// when it is given. Does nothing without a device.
void RenderSoundFrames(uint64_t frames, std::vector<int16_t>* capture);

}  // namespace harness
