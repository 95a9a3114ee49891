// The sound commands: the music track, the story's effects with the one looping ambient sound, and the voices with
// their per-character volumes and on/off groups.
#include "engine/runtime/app.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/character_tables.h"
#include "scenario/commands/command.h"
#include "scenario/commands/command_support.h"
#include "scenario/name_compare.h"
#include "scenario/script_engine.h"
#include "scenario/skip_rules.h"

using commands::CopyField;
using commands::StringOperand;

namespace {

// The only slot whose looping sound is recorded in loopSoundName, and the only one that StopSe,
// FadeOutAmbient and PlaySeFadeIn act on.
constexpr uint8_t kAmbientSlot = 1;
// Bounds both effectChannels and the slot byte of OpPlaySe.
constexpr int kEffectSlots = 4;

// "bgm01.wav" and "bgm01" both become "bgm01.ogg", and "a.b.wav" becomes "a.b.ogg".
std::string SoundName(std::string_view name) { return commands::ReplaceExtension(name, ".ogg"); }

}  // namespace

// Byte 3 equal to 1 loops. bgmName is written even when the same track keeps playing, and
// bgmPlaying is set even when PlayFile fails.
void ScriptEngine::OpPlayBgm(uint8_t* command, const CommandExtent& extent) {
  const bool loop = command[3] == 1;
  const std::string name = SoundName(StringOperand(command, extent));
  CopyField(theApp->bgmName, name);
  // The same track (after the extension change, without regard to case) is not restarted.
  if (currentBgmName.empty() || !EqualsIgnoringCase(currentBgmName, name)) {
    currentBgmName = name;
    DeleteMusicSlot();
    musicChannel = new BgmChannel();
    if (musicChannel->PlayFile(name)) {
      musicChannel->SetVolume(theSettings.bgmVolume);
      musicChannel->Start(loop);
    }
    bgmPlaying = 1;
  }
  ProceedPast(extent, AppMode::Script);
}

// Clearing the name means the next PlayBgm starts even the track that was stopped.
void ScriptEngine::OpStopBgm(uint8_t*, const CommandExtent& extent) {
  if (musicChannel != nullptr) {
    DeleteMusicSlot();
    bgmPlaying = 0;
  }
  currentBgmName.clear();
  CopyField(theApp->bgmName, "");
  ProceedPast(extent, AppMode::Script);
}

void ScriptEngine::OpFadeOutBgm(uint8_t* command, const CommandExtent& extent) {
  bgmFadeTime = ScriptCommand::Word(command, 1);
  spareFadeByte = command[3];
  // The fade is passed over only when the channel is missing, or when the volume is 0 and the
  // music is switched off at the same time.
  if (musicChannel != nullptr && (theSettings.bgmVolume != 0 || theSettings.bgmOff == 0)) {
    // The channel runs on at volume 0 afterwards.
    musicChannel->FadeOut(bgmFadeTime);
    bgmPlaying = 0;
    currentBgmName.clear();
  }
  CopyField(theApp->bgmName, "");
  ProceedPast(extent, AppMode::Script);
}

void ScriptEngine::OpPlayBgmFadeIn(uint8_t* command, const CommandExtent& extent) {
  // Unlike OpPlayBgm, the loop flag comes from byte 2, which also goes into spareFadeByte.
  const bool loop = command[2] == 1;
  bgmFadeTime = ScriptCommand::Word(command, 1);
  spareFadeByte = command[2];
  const std::string name = SoundName(StringOperand(command, extent));
  CopyField(theApp->bgmName, name);
  if (currentBgmName.empty() || !EqualsIgnoringCase(currentBgmName, name)) {
    currentBgmName = name;
    bgmPlaying = 1;
    DeleteMusicSlot();
    musicChannel = new BgmChannel();
    if (musicChannel->PlayFile(name)) {
      const int32_t volume = theSettings.bgmVolume;
      // While effects are skipped or the volume is 0, the track starts at once at the set volume
      // and always loops. Otherwise fadeTarget is set before FadeIn, which starts from volume 0.
      if (EffectSkipped(CurrentSkipState()) || volume == 0) {
        musicChannel->SetVolume(volume);
        musicChannel->Start(true);
      } else {
        BgmChannel::fadeTarget = volume;
        musicChannel->SetVolume(0);
        musicChannel->FadeIn(bgmFadeTime);
        musicChannel->Start(loop);
      }
    }
  }
  ProceedPast(extent, AppMode::Script);
}

void ScriptEngine::OpLowerBgm(uint8_t*, const CommandExtent& extent) {
  // Integer halving, so a volume of 75 plays at 37. bgmLowered is set even when there is no
  // channel.
  if (musicChannel != nullptr) musicChannel->SetVolume(theSettings.bgmVolume / 2);
  bgmLowered = 1;
  ProceedPast(extent, AppMode::Script);
}

// The voice name goes into lineVoice only when the backlog already has rows.
void ScriptEngine::OpPlayVoice(uint8_t* command, const CommandExtent& extent) {
  const bool loop = command[3] == 1;
  const std::string name = SoundName(StringOperand(command, extent));
  // It goes into the backlog row of the next message.
  if (theApp->backlogCount != 0) CopyField(lineVoice, name);
  if (!VoiceSilenced(CurrentSkipState(), theSettings.voiceOff != 0)) {
    const int volume = VoiceVolumeOf(name, theSettings);
    // A silenced voice or a group switched off (-1) leaves the voice that is already playing
    // untouched, since the slot is deleted only here.
    if (volume >= 0) {
      DeleteVoiceSlot();
      voiceChannel = new VoiceChannel();
      if (voiceChannel->PlayFile(name)) {
        voiceChannel->SetVolume(volume);
        voiceChannel->Start(loop);
      }
    }
  }
  ProceedPast(extent, AppMode::Script);
}

// A slot of 4 or more does nothing, not even recording a name.
void ScriptEngine::OpPlaySe(uint8_t* command, const CommandExtent& extent) {
  const uint8_t slot = command[2];
  const bool loop = command[3] == 1;
  // Only the four effect slots exist.
  if (slot < kEffectSlots) {
    const std::string name = SoundName(StringOperand(command, extent));
    const bool ambientLoop = slot == kAmbientSlot && loop;
    // Any effect other than a looping one in slot 1 clears the recorded loop name. ambientPlaying
    // is set for every slot.
    CopyField(theApp->loopSoundName, ambientLoop ? std::string_view(name) : std::string_view());
    ambientPlaying = 1;
    // While skipping only the ambient loop is started.
    if (!EffectSkipped(CurrentSkipState()) || ambientLoop) {
      DeleteEffectSlot(slot);
      SeChannel* channel = effectChannels[slot] = new SeChannel();
      if (channel->PlayFile(name)) {
        channel->SetVolume(theSettings.seVolume);
        channel->Start(loop);
      }
    }
  }
  ProceedPast(extent, AppMode::Script);
}

// Stops only the ambient slot; slots 0, 2 and 3 keep playing.
void ScriptEngine::OpStopSe(uint8_t*, const CommandExtent& extent) {
  DeleteEffectSlot(kAmbientSlot);
  CopyField(theApp->loopSoundName, "");
  ambientPlaying = 0;
  ProceedPast(extent, AppMode::Script);
}

void ScriptEngine::OpFadeOutAmbient(uint8_t* command, const CommandExtent& extent) {
  seFadeTime = ScriptCommand::Word(command, 1);
  // Byte 3 is recorded, but the fade always acts on the ambient slot.
  seFadeChannel = command[3];
  SeChannel* channel = effectChannels[kAmbientSlot];
  if (channel != nullptr && (theSettings.seVolume != 0 || theSettings.seOff == 0)) {
    channel->FadeOut(seFadeTime);
    ambientPlaying = 0;
  }
  ProceedPast(extent, AppMode::Script);
}

void ScriptEngine::OpPlaySeFadeIn(uint8_t* command, const CommandExtent& extent) {
  const uint8_t slot = command[2];
  seFadeTime = ScriptCommand::Word(command, 1);
  seFadeChannel = slot;
  // Only the ambient slot is served; the sound always loops and is not recorded for a save.
  if (slot == kAmbientSlot) {
    const std::string name = SoundName(StringOperand(command, extent));
    ambientPlaying = 1;
    DeleteEffectSlot(kAmbientSlot);
    SeChannel* channel = effectChannels[kAmbientSlot] = new SeChannel();
    if (channel->PlayFile(name)) {
      channel->Prepare();
      const int32_t volume = theSettings.seVolume;
      // While Ctrl skips pages or the volume is 0, the sound starts at once at full setting;
      // otherwise it fades in from 0 towards fadeTarget.
      if (CtrlSkipsPage(CurrentSkipState()) || volume == 0) {
        channel->SetVolume(volume);
        channel->Start(true);
      } else {
        SeChannel::fadeTarget = volume;
        channel->SetVolume(0);
        channel->FadeIn(seFadeTime);
        channel->Start(true);
      }
    }
  }
  ProceedPast(extent, AppMode::Script);
}

// The command table's entries for these commands.
namespace commands {

void PlayBgm(const Command& c) { c.engine.OpPlayBgm(c.bytes, c.extent); }
void StopBgm(const Command& c) { c.engine.OpStopBgm(c.bytes, c.extent); }
void FadeOutBgm(const Command& c) { c.engine.OpFadeOutBgm(c.bytes, c.extent); }
void PlayBgmFadeIn(const Command& c) { c.engine.OpPlayBgmFadeIn(c.bytes, c.extent); }
void LowerBgm(const Command& c) { c.engine.OpLowerBgm(c.bytes, c.extent); }
void PlayVoice(const Command& c) { c.engine.OpPlayVoice(c.bytes, c.extent); }
void PlaySe(const Command& c) { c.engine.OpPlaySe(c.bytes, c.extent); }
void StopSe(const Command& c) { c.engine.OpStopSe(c.bytes, c.extent); }
void FadeOutAmbient(const Command& c) { c.engine.OpFadeOutAmbient(c.bytes, c.extent); }
void PlaySeFadeIn(const Command& c) { c.engine.OpPlaySeFadeIn(c.bytes, c.extent); }

}  // namespace commands
