// The sound slots as the story, the screens and the panels use them: a slot emptied safely, and the hover and click
// sounds that always go to effect slot 2 at the effect volume.
#pragma once

#include <string_view>

inline constexpr int kInterfaceSoundSlot = 2;

// Stops the slot's fade and sound and deletes its channel; an empty slot is left alone.
void DeleteEffectSlot(int slot);
// The same for the music slot and (with no fade to stop) the voice slot.
void DeleteMusicSlot();
void DeleteVoiceSlot();

// Replaces whatever slot 2 plays with the named file from the effect folder, once, at SettingsData::seVolume. A file
// that does not open leaves the slot holding a silent channel, as a channel that failed to open does everywhere.
void PlayInterfaceSound(std::string_view name);
