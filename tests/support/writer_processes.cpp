// Writer processes started at once and their outputs collected.
#include "support/writer_processes.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace testsupport {

// Reruns the test binary through /proc/self/exe inside one subshell: each `&` starts a copy in the
// background with its output in scratch/out.i, and `wait` returns once all have ended. A missing
// output file yields an empty string.
std::vector<std::string> RunWritersAtOnce(const std::filesystem::path& scratch, const std::vector<std::string>& args) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::string cmd = "(";
  for (size_t i = 0; i < args.size(); ++i) {
    cmd += " MV_WRITER='" + args[i] + "' '" + self.string() + "' >'" +
           (scratch / ("out." + std::to_string(i))).string() + "' &";
  }
  cmd += " wait )";
  std::system(cmd.c_str());
  std::vector<std::string> outs;
  for (size_t i = 0; i < args.size(); ++i) {
    std::ifstream in(scratch / ("out." + std::to_string(i)), std::ios::binary);
    outs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return outs;
}

// With mode "m" and rest "x", writer 2 gets the entry "m ROOT/game ROOT/scratch 2 x".
std::vector<std::string> RunTwoWritersOfOneGame(const std::filesystem::path& root, std::string_view mode,
                                                const std::string& rest) {
  const std::filesystem::path game = root / "game", scratch = root / "scratch";
  std::filesystem::create_directories(game / "save");
  std::filesystem::create_directories(scratch);
  std::vector<std::string> args;
  for (int writer = 1; writer <= 2; ++writer) {
    args.push_back(std::string(mode) + " " + game.string() + " " + scratch.string() + " " + std::to_string(writer) +
                   " " + rest);
  }
  return RunWritersAtOnce(scratch, args);
}

std::optional<std::string> WriterArgs() {
  const char* args = std::getenv("MV_WRITER");
  if (args == nullptr) return std::nullopt;
  return std::string(args);
}

// std::_Exit skips static destructors and stdio flushing, so the output is flushed first or it
// would be lost from the file the parent reads.
bool RunAsWriter(std::string_view prefix, std::string (*run)(const std::string&)) {
  const std::optional<std::string> args = WriterArgs();
  if (!args || !args->starts_with(prefix)) return false;
  std::fputs(run(*args).c_str(), stdout);
  std::fflush(stdout);
  std::_Exit(0);
}

// Each writer marks itself with a file named ready.<pid>, then polls every millisecond until
// `count` such files are in scratch; the error_code keeps a failed listing from throwing, so that
// round counts nothing.
void WaitForAllWriters(const std::filesystem::path& scratch, int count) {
  std::error_code ec;
  const std::filesystem::path mine = scratch / ("ready." + std::to_string(::getpid()));
  std::ofstream(mine).put('r');
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    int ready = 0;
    for (const auto& e : std::filesystem::directory_iterator(scratch, ec)) {
      ready += e.path().filename().string().rfind("ready.", 0) == 0 ? 1 : 0;
    }
    if (ready >= count) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Byte 0 is the writer, bytes 1 to 4 the number in host byte order, and each later byte the top 8
// bits of a linear congruential step seeded from both, so size must be at least 5.
std::vector<uint8_t> Record(int writer, int number, size_t size) {
  std::vector<uint8_t> r(size);
  r[0] = static_cast<uint8_t>(writer);
  std::memcpy(&r[1], &number, sizeof number);
  uint32_t x = uint32_t(writer) * 2654435761u + uint32_t(number) * 40503u + 1;
  for (size_t i = 5; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    r[i] = static_cast<uint8_t>(x >> 24);
  }
  return r;
}

// Rebuilds the record from its own writer byte and number and compares every byte, so a torn or
// interleaved record gives -1; a record of the wrong size gives -1 before any read.
int WholeRecordNumber(const std::vector<uint8_t>& bytes, size_t size) {
  if (bytes.size() != size || size < 5) return -1;
  int number = 0;
  std::memcpy(&number, &bytes[1], sizeof number);
  return bytes == Record(bytes[0], number, size) ? number : -1;
}

}  // namespace testsupport
