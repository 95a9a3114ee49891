// The saved game: one fixed block of 2,119,544 bytes, little-endian, without header or checksum. The live record is
// filled from the story by BuildSaveRecord and put back into the story by ApplySaveRecord; slot files hold it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct SaveRecord {
  static constexpr size_t kScreenshotBytes = 800 * 600 * 4;
  static constexpr int kBacklogRows = 256;
  static constexpr uint8_t kMessageMode = 3;  // returnMode of a save made on a page of the message window

  uint8_t screenshot[kScreenshotBytes];  // the snapshot's pixels, rows from the top, bytes B, G, R, unused
  int32_t resumeOffset;
  uint8_t returnMode;
  char slotNames[10][128];  // entry 1 the background (0x01 alone: a plain colour), 2-9 the sprites
  char bgmName[128];
  char scriptName[128];
  char loopSoundName[128];
  uint8_t slotFace[10];
  uint8_t padding1;
  int16_t slotX[10];
  int16_t slotShown[10];
  int32_t backgroundColour;
  int32_t tintColour;
  int32_t blackOut;
  char comment[256];  // at most 50 bytes of CP932, zero-filled
  char plainTextNoRuby[256];
  char speakerName[128];
  int32_t variables[128];
  uint8_t engineBytes;  // always 0
  uint8_t reservedByte;
  uint8_t snowStyle;
  uint8_t day;
  uint8_t overlayEffect;
  uint8_t padding2[3];
  int32_t backlogCount;
  uint8_t dayBandShown;
  uint8_t scriptTag;
  uint8_t screenEffect;
  uint8_t windowStyle;
  int16_t penX;
  int16_t penY;
  uint8_t lineCount;
  uint8_t backlogText[kBacklogRows][256];  // the three tables as stored: every byte complemented
  uint8_t backlogSpeaker[kBacklogRows][256];
  uint8_t backlogVoice[kBacklogRows][256];
  uint8_t padding3[3];
  int32_t snowArea[4];  // left, top, right, bottom
  int16_t saveDate[5];  // year, month, day, hour, minute
  uint8_t padding4[2];
};

inline constexpr size_t kSaveRecordSize = 2'119'544;
static_assert(sizeof(SaveRecord) == kSaveRecordSize);
static_assert(offsetof(SaveRecord, resumeOffset) == 1'920'000);
static_assert(offsetof(SaveRecord, returnMode) == 1'920'004);
static_assert(offsetof(SaveRecord, slotNames) == 1'920'005);
static_assert(offsetof(SaveRecord, bgmName) == 1'921'285);
static_assert(offsetof(SaveRecord, scriptName) == 1'921'413);
static_assert(offsetof(SaveRecord, loopSoundName) == 1'921'541);
static_assert(offsetof(SaveRecord, slotFace) == 1'921'669);
static_assert(offsetof(SaveRecord, slotX) == 1'921'680);
static_assert(offsetof(SaveRecord, slotShown) == 1'921'700);
static_assert(offsetof(SaveRecord, backgroundColour) == 1'921'720);
static_assert(offsetof(SaveRecord, tintColour) == 1'921'724);
static_assert(offsetof(SaveRecord, blackOut) == 1'921'728);
static_assert(offsetof(SaveRecord, comment) == 1'921'732);
static_assert(offsetof(SaveRecord, plainTextNoRuby) == 1'921'988);
static_assert(offsetof(SaveRecord, speakerName) == 1'922'244);
static_assert(offsetof(SaveRecord, variables) == 1'922'372);
static_assert(offsetof(SaveRecord, engineBytes) == 1'922'884);
static_assert(offsetof(SaveRecord, overlayEffect) == 1'922'888);
static_assert(offsetof(SaveRecord, backlogCount) == 1'922'892);
static_assert(offsetof(SaveRecord, dayBandShown) == 1'922'896);
static_assert(offsetof(SaveRecord, windowStyle) == 1'922'899);
static_assert(offsetof(SaveRecord, penX) == 1'922'900);
static_assert(offsetof(SaveRecord, penY) == 1'922'902);
static_assert(offsetof(SaveRecord, lineCount) == 1'922'904);
static_assert(offsetof(SaveRecord, backlogText) == 1'922'905);
static_assert(offsetof(SaveRecord, backlogSpeaker) == 1'988'441);
static_assert(offsetof(SaveRecord, backlogVoice) == 2'053'977);
static_assert(offsetof(SaveRecord, snowArea) == 2'119'516);
static_assert(offsetof(SaveRecord, saveDate) == 2'119'532);

// The one live record, shared by the save, load and quick panels.
extern SaveRecord theSaveRecord;

// The file form of a record, written field by field (little-endian, padding zero).
std::vector<uint8_t> SaveRecordBytes(const SaveRecord& record);
// The same into `bytes`, whose memory is reused when it already holds a record.
void SaveRecordBytes(const SaveRecord& record, std::vector<uint8_t>& bytes);
void SaveRecordBytes(const SaveRecord& record, std::span<uint8_t, kSaveRecordSize> bytes);
// Reads the first record of a slot file's bytes into `into`; false, leaving `into` alone, when the bytes are fewer.
bool ReadSaveRecord(std::span<const uint8_t> bytes, SaveRecord& into);

// Fills the live record from the App, the engine and the screen snapshot (no comment).
void BuildSaveRecord();
// Puts the story back from the live record: names, slots, engine state, the script at the saved place, background,
// characters, music, ambient loop, backlog and the last message. App::mode is left to the caller, unless the script
// no longer opens: then the story stops as op LoadScript stops it (box, title) and the result is false. A resume
// offset outside the script (a record that was not checked first) stops the story at its next step.
bool ApplySaveRecord();
