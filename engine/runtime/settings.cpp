// The settings block: defaults, load from and atomic save to "save\Config.dat".
#include "engine/runtime/settings.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/resource/worker_pool.h"
#include "engine/sound/sound_channel.h"
#include "platform/files.h"
#include "platform/host.h"

SettingsData theSettings;

namespace {

std::string SettingsPath(const char* leaf = kSettingsFile) {
  plat::Files* files = plat::host().files;
  return (files != nullptr ? files->CurrentDirectory() : std::string()) + "\\" + leaf;
}

// Set when the file read at start was not one whole block: it is kept beside before the first rewrite.
bool keepDamagedFile = false;
// What is kept of a damaged file at most: a settings file is one block, and a huge one is not read whole.
constexpr size_t kKeptBytesMax = size_t{64} << 20;

// Copies the damaged file to Config.dat.bad, once. False when that copy could not be written: the damaged file then
// stays as it is until it can be kept.
bool KeepDamagedFile(plat::Files& files) {
  if (!keepDamagedFile) return true;
  const std::optional<std::vector<uint8_t>> original = files.ReadWhole(SettingsPath(), kKeptBytesMax);
  if (original) {
    if (!files.WriteWholeAtomic(SettingsPath(kDamagedSettingsFile), *original)) return false;
    std::fprintf(stderr, "%s: %zu bytes instead of %zu; kept as %s before it is rewritten\n", kSettingsFile,
                 original->size(), sizeof(SettingsData), kDamagedSettingsFile);
  }
  keepDamagedFile = false;
  return true;
}

}  // namespace

void ResetSettings() {
  std::memset(&theSettings, 0, sizeof theSettings);
  theSettings.textSpeed = 50;
  theSettings.bgmVolume = 50;
  theSettings.seVolume = 50;
  std::memset(theSettings.voiceVolumes, 50, sizeof theSettings.voiceVolumes);
  theSettings.autoSpeed = 50;
  SetBgmVolumeSetting(50);
  SetSeVolumeSetting(50);
  SetVoiceVolumeSetting(50);
}

bool LoadSettings() {
  ResetSettings();
  plat::Files* files = plat::host().files;
  if (files == nullptr) return false;
  // One byte more than the block tells a long file from a whole one.
  std::optional<std::vector<uint8_t>> bytes = files->ReadWhole(SettingsPath(), sizeof(SettingsData) + 1);
  keepDamagedFile = bytes && bytes->size() != sizeof(SettingsData);
  if (!bytes) return false;
  if (!bytes->empty()) std::memcpy(&theSettings, bytes->data(), std::min(bytes->size(), sizeof(SettingsData)));
  SetBgmVolumeSetting(theSettings.bgmVolume);
  return true;
}

namespace {

// The block written beside Config.dat by the pool ahead of a write whose moment is known (StageSettings).
struct StagedSettings {
  std::mutex mutex;
  std::condition_variable finished;
  bool running = false, written = false;
  std::vector<uint8_t> bytes;  // those written, or being written while running
  // A block staged while a write was under way: the same task writes it next (the frame never waits for a write).
  std::optional<std::vector<uint8_t>> next;
};

StagedSettings& Staged() {
  // Never freed: the window's end saves the settings, and a window kept in a static (the fuzz targets' harness) ends
  // after the statics made during its run are gone.
  static StagedSettings* staged = new StagedSettings();
  return *staged;
}

// Waits for the staged writes and forgets them; true when the last wrote exactly `bytes`.
bool TakeStagedSettings(const std::vector<uint8_t>& bytes) {
  StagedSettings& s = Staged();
  std::unique_lock lock(s.mutex);
  s.finished.wait(lock, [&] { return !s.running; });
  const bool same = s.written && s.bytes == bytes;
  s.written = false;
  s.bytes.clear();
  return same;
}

std::vector<uint8_t> SettingsBytes() {
  std::vector<uint8_t> copy(sizeof(SettingsData));
  std::memcpy(copy.data(), &theSettings, copy.size());
  return copy;
}

}  // namespace

void StageSettings() {
  plat::Files* files = plat::host().files;
  if (files == nullptr || keepDamagedFile) return;
  std::vector<uint8_t> bytes = SettingsBytes();
  StagedSettings& s = Staged();
  {
    std::lock_guard lock(s.mutex);
    if (s.running) {
      if (bytes != (s.next ? *s.next : s.bytes)) s.next = std::move(bytes);
      return;
    }
    if (s.written && s.bytes == bytes) return;
    s.running = true;
    s.written = false;
    s.bytes = std::move(bytes);
  }
  res::WorkerPool::Shared().Post([files, path = SettingsPath()] {
    StagedSettings& staged = Staged();
    for (;;) {
      // The bytes stay put while running: only this task changes them, under the lock.
      const bool written = files->WriteStaged(path, staged.bytes);
      std::lock_guard lock(staged.mutex);
      staged.written = written;
      if (staged.next) {
        staged.bytes = std::move(*staged.next);
        staged.next.reset();
        staged.written = false;
        continue;
      }
      staged.running = false;
      staged.finished.notify_all();
      return;
    }
  });
}

void SaveSettings(bool folderFlushLater) {
  plat::Files* files = plat::host().files;
  if (files == nullptr) return;
  const std::vector<uint8_t> copy = SettingsBytes();
  // A staged write of other bytes is only a stale temporary file: the writes below replace it.
  const bool staged = TakeStagedSettings(copy);
  if (!KeepDamagedFile(*files)) return;
  const std::string path = SettingsPath();
  // The staged halves write the same file; any failure writes it again whole, which says why.
  if (folderFlushLater && (staged || files->WriteStaged(path, copy)) && files->CommitStaged(path)) {
    FlushFolderLater(files, path);
    return;
  }
  files->WriteWholeAtomic(path, copy);
}

namespace {

struct FolderFlushes {
  std::mutex mutex;
  std::condition_variable done;
  int pending = 0;
};

FolderFlushes& Flushes() {
  static FolderFlushes flushes;
  return flushes;
}

}  // namespace

void FlushFolderLater(plat::Files* files, std::string winPath) {
  FolderFlushes& f = Flushes();
  {
    std::lock_guard lock(f.mutex);
    ++f.pending;
  }
  res::WorkerPool::Shared().Post([files, path = std::move(winPath)] {
    files->FlushFolderOf(path);
    FolderFlushes& flushes = Flushes();
    std::lock_guard lock(flushes.mutex);
    --flushes.pending;
    flushes.done.notify_all();
  });
}

void WaitFolderFlushes() {
  FolderFlushes& f = Flushes();
  std::unique_lock lock(f.mutex);
  f.done.wait(lock, [&] { return f.pending == 0; });
}

bool MessageRead(int32_t messageId) {
  return messageId >= 0 && messageId < int32_t(sizeof theSettings.messageRead) && theSettings.messageRead[messageId];
}
