// The settings block: defaults, load from and atomic save to "save\Config.dat".
#include "engine/runtime/settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sound/sound_channel.h"
#include "platform/files.h"
#include "platform/host.h"

SettingsData theSettings;

namespace {

std::string SettingsPath() {
  plat::Files* files = plat::host().files;
  return (files != nullptr ? files->CurrentDirectory() : std::string()) + "\\" + kSettingsFile;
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
  std::optional<std::vector<uint8_t>> bytes = files->ReadWhole(SettingsPath(), sizeof(SettingsData));
  if (!bytes) return false;
  if (!bytes->empty()) std::memcpy(&theSettings, bytes->data(), std::min(bytes->size(), sizeof(SettingsData)));
  SetBgmVolumeSetting(theSettings.bgmVolume);
  return true;
}

void SaveSettings() {
  plat::Files* files = plat::host().files;
  if (files == nullptr) return;
  std::vector<uint8_t> copy(sizeof(SettingsData));
  std::memcpy(copy.data(), &theSettings, copy.size());
  files->WriteWholeAtomic(SettingsPath(), copy);
}

bool MessageRead(int32_t messageId) {
  return messageId >= 0 && messageId < int32_t(sizeof theSettings.messageRead) && theSettings.messageRead[messageId];
}
