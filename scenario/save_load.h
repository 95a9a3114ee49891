// Saving and loading a slot, once for the save and load screens and the quick panels. Slot files are
// "save\savefile%02d.sav" below the game directory, slots 0-59 (slot 0 is also the quick slot).
//
// Save:  StampSaveDate at the slot click (or the quick panel's set-up), then SaveToSlot(slot, comment) —
//        BuildSaveRecord (which copies that date), the comment, one atomic write; a failed write shows its box.
// Load:  BeginLoad(slot) — read and checked into a temporary record; refused before anything changes, otherwise the
//        ambient loop stopped, the record made live and applied. The screens then fade into PictureSlot::BaseFrame
//        and call FinishLoad(); the quick panels without a fade call LoadFromSlot(slot), which does both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SaveRecord;

inline constexpr int kSaveSlotCount = 60;
inline constexpr size_t kCommentMaxBytes = 50;

// The slot file's path for the platform's files ("<game dir>\save\savefileNN.sav").
std::string SlotFilePath(int slot);

enum class SlotRead { Read, Missing, Short };
// The first record of a slot file. Missing: the file cannot be opened; Short: it is shorter than a record, which
// counts as an empty slot. `into` is changed only when the result is Read.
SlotRead ReadSlotFile(int slot, SaveRecord& into);
// A load panel's slot read by the pool while the panel is up: the load's ReadSlotFile then takes those bytes when the
// file is still the one read (the same stamp), and reads it itself otherwise.
void ReadSlotAhead(int slot);

// Faults in the memory of the record buffers a save or a load fills, changing no byte the program reads (for a worker
// at start, so that the first save or load does not pay it in its frame).
void PrefaultRecordBuffers();
// The main thread takes those buffers and theSaveRecord before it first writes them: PrefaultRecordBuffers leaves them
// alone from then on (BuildSaveRecord, ApplySaveRecord and the loads call it).
void TakeRecordBuffers();

// What the slot pages and panels draw of a slot file, read without the rest of the record: the screenshot rows the
// thumbnail samples, the date, the day and the comment. Read when the file holds a whole record; `into` is changed
// only then, and only in those fields (its other screenshot rows and fields keep what they held).
SlotRead ReadSlotShown(int slot, SaveRecord& into);

// The picture files a load of the slot would read (background, characters with their faces, the window skin), for
// the picture cache; empty when the slot holds no whole record.
std::vector<std::string> PicturesOfSlot(int slot);

// The music and the ambient loop a load of the slot would start, decoded ahead (those the settings leave off are
// not); nothing when the slot holds no whole record.
void PredictSoundsOfSlot(int slot);

// The check made before a load changes anything: the record's script opens and its resume offset lies inside it.
// Empty when the record can be applied, else why not.
std::string CheckSaveRecord(const SaveRecord& record);

// The comment as the record holds it: CP932 cut to at most 50 bytes at a character boundary, zero-filled.
void SetRecordComment(SaveRecord& record, std::string_view cp932);

// The date about to be saved (year, month, day, hour, minute) set to the clock's local time; kept without a clock.
void StampSaveDate(int16_t (&date)[5]);

// Saves the story into the slot, with the date last stamped. False when the slot is out of range or the write failed;
// the old file then stays as it was, and a failed write shows a box naming the slot file and the reason.
bool SaveToSlot(int slot, std::string_view commentCp932);

// The save panels' press: the save that SaveToSlot(slot, comment) will make at the press's end is built now (the
// story stands still under the panel) and its bytes written beside the slot file by the pool; SaveToSlot then only
// renames them over the file, at the same moment as before. Anything unexpected (another slot or comment, a staged
// write that failed) and SaveToSlot builds and writes the save itself, with its box on failure.
void StageSave(int slot, std::string_view commentCp932);
// Waits for a staged save's write and a slot read ahead, and drops them (the window's end: a staged save's temporary
// file stays, never read).
void DropStagedSave();

// A message box about a slot file: "save\savefileNN.sav: " and `what` (CP932), caption "Error", OK only.
void ShowSlotFileBox(int slot, std::string_view what);

// The first half of a load. False, with the reason in *why, when the slot is out of range, its file is missing or
// short, or the record fails CheckSaveRecord: nothing has been stopped or changed then. Also false when the script
// that passed the check could not be read again after all (the story has then stopped with its box).
bool BeginLoad(int slot, std::string* why = nullptr);
// The same for a record the caller has read (the load screens keep the page's records).
bool BeginLoad(const SaveRecord& record, std::string* why = nullptr);
// The second half: the screen shows PictureSlot::BaseFrame, and the story goes on in the message window when the
// save was made on one of its pages, else in the interpreter.
void FinishLoad();
// A load that was refused: one box naming the slot file and the reason (the `why` of BeginLoad).
inline constexpr const char* kRefusedLoadCaption = "Load";
void ShowRefusedLoad(int slot, std::string_view why);
// The Yes of a load panel (the load screen, the quick-load panel): BeginLoad, and ShowRefusedLoad when it refuses,
// the game staying as it was. A script that passed the check but could not be read again has stopped the story with
// its own box; nothing more is said then. The reason goes to *why as well.
bool BeginChosenLoad(int slot, std::string* why = nullptr);
// BeginLoad then FinishLoad.
bool LoadFromSlot(int slot, std::string* why = nullptr);
