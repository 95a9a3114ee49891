// Several writers at once as separate processes: this test program run again, each copy told what to write through
// the environment, so that no process shares a thread, a lock or a Files with another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Runs this program once per entry of `args`, all at once, each with MV_WRITER set to its entry (no single quotes),
// and waits for them all: what each printed on standard output, in order. `scratch` holds their outputs.
std::vector<std::string> RunWritersAtOnce(const std::filesystem::path& scratch, const std::vector<std::string>& args);

// Two writers of one game folder at once: makes `root`/game/save and `root`/scratch, runs writers 1 and 2 with the
// entries "MODE GAME SCRATCH N REST" (GAME and SCRATCH those folders' paths) and returns what each printed.
std::vector<std::string> RunTwoWritersOfOneGame(const std::filesystem::path& root, std::string_view mode,
                                                const std::string& rest);

// In a process started so, its entry; nothing in any other. The file that starts the writer calls it from a
// namespace-scope initializer, runs the writer and ends the process before any test runs.
std::optional<std::string> WriterArgs();
// In a process started with an entry that begins with `prefix`: prints what `run` returns for the entry and ends the
// process (false in any other). For a namespace-scope initializer of the file that holds the writer.
bool RunAsWriter(std::string_view prefix, std::string (*run)(const std::string&));

// Called by each writer before its first write: returns once all `count` writers in `scratch` have called it (or after
// ten seconds), so that their writes overlap.
void WaitForAllWriters(const std::filesystem::path& scratch, int count);

// A record of `size` bytes that says whose it is: the writer, its number, then bytes made from both.
std::vector<uint8_t> Record(int writer, int number, size_t size);
// The record's number when `bytes` are one writer's whole record of `size` bytes, else -1.
int WholeRecordNumber(const std::vector<uint8_t>& bytes, size_t size);

}  // namespace testsupport
