// Interface sounds on effect slot 2.
#include "engine/runtime/interface_sound.h"

#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"

void DeleteEffectSlot(int slot) {
  if (slot < 0 || slot >= 4) return;
  SeChannel*& channel = effectChannels[slot];
  if (channel == nullptr) return;
  channel->StopFade();
  channel->Stop();
  delete channel;
  channel = nullptr;
}

void DeleteMusicSlot() {
  if (musicChannel == nullptr) return;
  musicChannel->StopFade();
  musicChannel->Stop();
  delete musicChannel;
  musicChannel = nullptr;
}

void DeleteVoiceSlot() {
  if (voiceChannel == nullptr) return;
  voiceChannel->Stop();
  delete voiceChannel;
  voiceChannel = nullptr;
}

void PlayInterfaceSound(std::string_view name) {
  DeleteEffectSlot(kInterfaceSoundSlot);
  SeChannel* channel = effectChannels[kInterfaceSoundSlot] = new SeChannel();
  if (channel->PlayFile(name)) {
    channel->SetVolume(theSettings.seVolume);
    channel->Start(false);
  }
  // The next press or hover plays the same sound: its opening and first decode are made ready on the pool meanwhile,
  // not in that frame.
  PredictSound(ResourceKind::Se, name);
}
