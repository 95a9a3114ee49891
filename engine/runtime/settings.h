// The persistent settings block: every option, the remembered pages, the seen and read flags. Stored byte for byte
// as "save\Config.dat" (63,046 bytes, no header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

struct SettingsData {
  uint8_t fullScreen;           // 0x000
  uint8_t textSpeed;            // 0x001, 0-100 (100: whole page at once)
  uint8_t skipMode;             // 0x002, 0 read messages only, 1 all
  uint8_t spareOption;          // 0x003
  uint8_t bgmVolume;            // 0x004
  uint8_t seVolume;             // 0x005
  uint8_t voiceGroupBOff;       // 0x006
  uint8_t voiceGroupAOff;       // 0x007
  uint8_t voiceVolumes[18];     // 0x008
  uint8_t progress;             // 0x01A, 1 after the prologue, 2 after the "ann" sequence
  uint8_t skipWaits;            // 0x01B
  uint8_t skipScreenEffects;    // 0x01C
  uint8_t skipLayerAnimations;  // 0x01D
  uint8_t bgmOff;               // 0x01E
  uint8_t seOff;                // 0x01F
  uint8_t voiceOff;             // 0x020
  uint8_t cursorGlide;          // 0x021
  uint8_t autoSpeed;            // 0x022
  uint8_t autoMode;             // 0x023
  uint8_t savePage;             // 0x024
  uint8_t loadPage;             // 0x025
  uint8_t choiceTaken[100][3];  // 0x026, choice j of set s at s * 3 + j
  uint8_t sceneSeen[20];        // 0x152, scene n at n - 1
  uint8_t endingSeen[8];        // 0x166
  uint8_t cgSeen[10][20][12];   // 0x16E, gallery page, slot, variant
  uint8_t messageRead[60000];   // 0xACE, by message number
  uint8_t scriptChecked[280];   // 0xF52E, script i (1-266) at 0xF52D + i
};

static_assert(sizeof(SettingsData) == 63046);
static_assert(offsetof(SettingsData, voiceVolumes) == 0x008);
static_assert(offsetof(SettingsData, progress) == 0x01A);
static_assert(offsetof(SettingsData, autoMode) == 0x023);
static_assert(offsetof(SettingsData, loadPage) == 0x025);
static_assert(offsetof(SettingsData, choiceTaken) == 0x026);
static_assert(offsetof(SettingsData, sceneSeen) == 0x152);
static_assert(offsetof(SettingsData, endingSeen) == 0x166);
static_assert(offsetof(SettingsData, cgSeen) == 0x16E);
static_assert(offsetof(SettingsData, messageRead) == 0xACE);
static_assert(offsetof(SettingsData, scriptChecked) == 0xF52E);

// The one block, in static storage for the whole run.
extern SettingsData theSettings;

// Path of the block on disk, below the game directory.
inline constexpr const char* kSettingsFile = "save\\Config.dat";
// Where a damaged settings file (not one whole block) is kept before it is first rewritten.
inline constexpr const char* kDamagedSettingsFile = "save\\Config.dat.bad";

// Every default: 50 for the text speed, music, effect and voice volumes and the auto speed, 0 elsewhere; then the
// three channel kinds' static volumes to 50.
void ResetSettings();
// Defaults, then the file's bytes over the start of the block (a short file keeps the rest); when a file was read,
// the music volume is pushed and true comes back, and the caller copies the skip and auto settings into the
// ScriptEngine (which lives a layer above).
bool LoadSettings();
// Writes the whole block atomically; a file that cannot be written is not written (the old one stays). A file that
// LoadSettings found damaged is first copied to kDamagedSettingsFile, with one line on standard error; while that
// copy cannot be written the damaged file is not replaced. With `folderFlushLater` (a frame's write, not the last one
// at the window's end) the rename is made lasting by the pool after the call: the file's bytes are on disk when it
// returns, and a crash before the folder's flush leaves the old file or the new one.
void SaveSettings(bool folderFlushLater = false);
// The block as it is now written beside Config.dat by the pool, for a SaveSettings(true) expected soon (the title's
// opening): when the block is still the same then, that call only renames the file into place.
void StageSettings();

// Whether message n has been read; numbers outside the flags count as not read.
bool MessageRead(int32_t messageId);
