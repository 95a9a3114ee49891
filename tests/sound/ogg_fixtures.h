// Ogg Vorbis fixtures for the sound tests, made at test time by the independent encoder and decoder of vorbis-tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundtest {

// Interleaved 16-bit samples of a test signal (two tones and a sweep, the channels distinct).
std::vector<int16_t> MakeSignal(uint16_t channels, uint32_t rate, uint32_t frames);

// Writes a 16-bit PCM WAV file.
void WriteWav(const std::filesystem::path& file, uint16_t channels, uint32_t rate, const std::vector<int16_t>& pcm);

// Encodes the signal with oggenc into `file`; false when the encoder fails.
bool EncodeOgg(const std::filesystem::path& file, uint16_t channels, uint32_t rate, uint32_t frames);

// The interleaved samples oggdec decodes from a file (16-bit signed little-endian, raw).
std::vector<int16_t> ReferenceDecode(const std::filesystem::path& file);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// Runs a shell command quietly; true on exit status 0.
bool Run(const std::string& command);

}  // namespace soundtest
