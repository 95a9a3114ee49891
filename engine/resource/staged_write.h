// Whole files written to their temporary names by the pool ahead of the moment they must land, so that the moment
// itself only renames them; and the folder flushes that make those renames last.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {
class Files;
}

namespace res {

// One file's write ahead. The key says what its bytes were made from: only a write made under the same key is taken
// in place of writing anew.
class StagedWrite {
 public:
  // Waits for an earlier write to end, then writes `bytes` beside `winPath` on the pool. The bytes stay put until the
  // write is taken.
  void Start(plat::Files* files, std::string winPath, std::vector<uint8_t> key, std::span<const uint8_t> bytes);
  // The same for a file whose bytes are its key, never waiting: while a write runs, the newest key staged meanwhile is
  // written after it by the same task; a key already written and not yet taken is not written again.
  void Stage(plat::Files* files, std::string winPath, std::vector<uint8_t> key);
  // Waits for the write and forgets it: true when it was made under `key` and wrote its file.
  bool Take(std::span<const uint8_t> key);
  // For a write of Stage still under way: takes it without waiting, and `then` runs on the pool once it ends, told
  // what Take would have returned, before anything staged meanwhile is written; WaitLandings waits for it. False, and
  // nothing taken, when no such write runs.
  bool TakeLater(std::span<const uint8_t> key, std::function<void(bool)> then);

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool pending_ = false;  // started and not yet taken
  bool running_ = false;  // under way on the pool
  bool written_ = false;  // the temporary file holds the bytes
  std::vector<uint8_t> key_;
  std::optional<std::vector<uint8_t>> next_;  // staged while running_, written next by the same task
  std::function<void(bool)> then_;            // TakeLater's, run by the same task when its write ends
  std::vector<uint8_t> thenKey_;
};

// The folder of a file just renamed into place flushed on the pool (plat::Files::FlushFolderOf). WaitLandings waits
// for those still under way and for what TakeLater handed on: the window's end, as the Files they use ends with it,
// and whoever reads the files afterwards.
void FlushFolderLater(plat::Files* files, std::string winPath);
void WaitLandings();

}  // namespace res
