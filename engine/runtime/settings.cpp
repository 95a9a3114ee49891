// The settings block: defaults, load from and atomic save to "save\Config.dat".
#include "engine/runtime/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/resource/staged_write.h"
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
// What is copied of a damaged file at most when the files cannot keep it whole: a settings file is one block, and a
// huge one is not read whole.
constexpr size_t kKeptBytesMax = size_t{64} << 20;

// Keeps the damaged file as Config.dat.bad, once, whole where the files can (else its first bytes, and the line says
// so). False when it could not be kept: the damaged file then stays as it is until it can be.
bool KeepDamagedFile(plat::Files& files) {
  if (!keepDamagedFile) return true;
  const std::string from = SettingsPath(), to = SettingsPath(kDamagedSettingsFile);
  const std::unique_ptr<plat::File> original = files.OpenRead(from);
  if (original) {
    const uint64_t size = original->Size();
    uint64_t kept = size;
    if (!files.KeepWhole(from, to)) {
      const std::optional<std::vector<uint8_t>> bytes = files.ReadWhole(from, kKeptBytesMax);
      if (!bytes || !files.WriteWholeAtomic(to, *bytes)) return false;
      kept = bytes->size();
    }
    if (kept == size) {
      std::fprintf(stderr, "%s: %llu bytes instead of %zu; kept as %s before it is rewritten\n", kSettingsFile,
                   static_cast<unsigned long long>(size), sizeof(SettingsData), kDamagedSettingsFile);
    } else {
      std::fprintf(stderr,
                   "%s: %llu bytes instead of %zu; first %llu of %llu bytes kept as %s before it is rewritten\n",
                   kSettingsFile, static_cast<unsigned long long>(size), sizeof(SettingsData),
                   static_cast<unsigned long long>(kept), static_cast<unsigned long long>(size), kDamagedSettingsFile);
    }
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

// The block written beside Config.dat by the pool ahead of a write whose moment is known (StageSettings); its key is
// the block itself.
res::StagedWrite& Staged() {
  // Never freed: the window's end saves the settings, and a window kept in a static (the fuzz targets' harness) ends
  // after the statics made during its run are gone.
  static res::StagedWrite* staged = new res::StagedWrite();
  return *staged;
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
  Staged().Stage(files, SettingsPath(), SettingsBytes());
}

void SaveSettings(bool folderFlushLater) {
  plat::Files* files = plat::host().files;
  if (files == nullptr) return;
  const std::vector<uint8_t> copy = SettingsBytes();
  const std::string path = SettingsPath();
  // The staged halves write the same file; any failure writes it again whole, which says why. A staged write of other
  // bytes is only a stale temporary file: the writes here replace it.
  auto land = [files, path, copy](bool staged) {
    if ((staged || files->WriteStaged(path, copy)) && files->CommitStaged(path)) return true;
    files->WriteWholeAtomic(path, copy);
    return false;
  };
  // A staged write still flushing its data to the disk would hold up the frame: the rest follows it on the pool.
  if (folderFlushLater && !keepDamagedFile && Staged().TakeLater(copy, [files, path, land](bool staged) {
        if (land(staged)) files->FlushFolderOf(path);
      })) {
    return;
  }
  const bool staged = Staged().Take(copy);
  if (!KeepDamagedFile(*files)) return;
  if (folderFlushLater) {
    if (land(staged)) res::FlushFolderLater(files, path);
    return;
  }
  files->WriteWholeAtomic(path, copy);
}

bool MessageRead(int32_t messageId) {
  return messageId >= 0 && messageId < int32_t(sizeof theSettings.messageRead) && theSettings.messageRead[messageId];
}
