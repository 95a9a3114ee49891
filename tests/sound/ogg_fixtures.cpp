// Ogg Vorbis fixtures made with oggenc and decoded for reference with oggdec.
#include "ogg_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace soundtest {

// Each channel c gets a tone at 330×(c+1) Hz at amplitude 0.45, plus a shared sweep at 0.25. Since
// |v| never exceeds 0.7, the scaled value stays within ±22937 and fits an int16.
std::vector<int16_t> MakeSignal(uint16_t channels, uint32_t rate, uint32_t frames) {
  std::vector<int16_t> pcm(size_t{frames} * channels);
  const double pi = 3.14159265358979323846;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    for (uint16_t c = 0; c < channels; ++c) {
      const double f = 330.0 * (c + 1);
      // The phase 2π(200t+1500t²) gives an instantaneous frequency of 200+3000t Hz.
      const double sweep = std::sin(2 * pi * (200.0 + 1500.0 * t) * t);
      const double v = 0.45 * std::sin(2 * pi * f * t) + 0.25 * sweep;
      pcm[size_t{i} * channels + c] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
  }
  return pcm;
}

namespace {
// Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12.
void Put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
}  // namespace

void WriteWav(const std::filesystem::path& file, uint16_t channels, uint32_t rate, const std::vector<int16_t>& pcm) {
  std::ofstream out(file, std::ios::binary);
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  out.write("RIFF", 4);
  // 36 covers "WAVE", the 8-byte fmt header, the 16-byte fmt body and the 8-byte data header.
  Put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * channels * 2);
  Put16(out, static_cast<uint16_t>(channels * 2));
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, dataBytes);
  // The unsigned cast keeps the two's-complement bits, so -1 is written as FF FF.
  for (int16_t s : pcm) Put16(out, static_cast<uint16_t>(s));
}

// std::system returns 0 only when the command exits with status 0. The redirection to /dev/null
// assumes a POSIX shell.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool EncodeOgg(const std::filesystem::path& file, uint16_t channels, uint32_t rate, uint32_t frames) {
  // The WAV file sits next to the target: tone.ogg uses tone.src.wav.
  const auto wav = std::filesystem::path(file).replace_extension(".src.wav");
  WriteWav(wav, channels, rate, MakeSignal(channels, rate, frames));
  return Run("oggenc -Q -q 3 -o '" + file.string() + "' '" + wav.string() + "'");
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<int16_t> ReferenceDecode(const std::filesystem::path& file) {
  const auto raw = std::filesystem::path(file).replace_extension(".ref.raw");
  // The output is raw 16-bit, little-endian (-e 0) and signed (-s 1). On failure the result is
  // empty, which the callers' size checks catch.
  if (!Run("oggdec -Q -R -b 16 -e 0 -s 1 -o '" + raw.string() + "' '" + file.string() + "'")) return {};
  const auto bytes = ReadBytes(raw);
  std::vector<int16_t> pcm(bytes.size() / 2);
  for (size_t i = 0; i < pcm.size(); ++i) {
    // Joins each low and high byte; the int16 cast restores the sign, so FF FF becomes -1.
    pcm[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return pcm;
}

}  // namespace soundtest
