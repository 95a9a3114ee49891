// Saving and loading a slot: the two sequences that the save and load screens and the quick panels share.
#include "scenario/save_load.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/interface_sound.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/host.h"
#include "scenario/commands/command_support.h"
#include "scenario/fixed_field.h"
#include "scenario/save_record.h"
#include "scenario/script_engine.h"

namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < kSaveSlotCount; }

void Say(std::string* why, std::string text) {
  if (why != nullptr) *why = std::move(text);
}

}  // namespace

int32_t ScriptEngine::ScriptFileSize(std::string_view name) {
  std::vector<uint8_t> bytes;
  if (name.empty() || !ReadScriptFile(name, bytes)) return -1;
  return static_cast<int32_t>(bytes.size());
}

std::string SlotFilePath(int slot) {
  plat::Files* files = plat::host().files;
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "save\\savefile%02d.sav", slot);
  return (files != nullptr ? files->CurrentDirectory() : std::string()) + "\\" + leaf;
}

SlotRead ReadSlotFile(int slot, SaveRecord& into) {
  plat::Files* files = plat::host().files;
  if (files == nullptr || !ValidSlot(slot)) return SlotRead::Missing;
  const std::optional<std::vector<uint8_t>> bytes = files->ReadWhole(SlotFilePath(slot), kSaveRecordSize);
  if (!bytes) return SlotRead::Missing;
  return ReadSaveRecord(*bytes, into) ? SlotRead::Read : SlotRead::Short;
}

std::string CheckSaveRecord(const SaveRecord& record) {
  const std::string_view name(record.scriptName, strnlen(record.scriptName, sizeof record.scriptName));
  const int32_t size = ScriptEngine::ScriptFileSize(name);
  if (size < 0) return "its script cannot be opened";
  if (record.resumeOffset < 0 || record.resumeOffset >= size) {
    return "its resume offset " + std::to_string(record.resumeOffset) + " lies outside its script of " +
           std::to_string(size) + " bytes";
  }
  return {};
}

void SetRecordComment(SaveRecord& record, std::string_view cp932) {
  char bounded[kCommentMaxBytes + 1];
  CopyField(bounded, cp932);
  std::memset(record.comment, 0, sizeof record.comment);
  std::memcpy(record.comment, bounded, std::strlen(bounded));
}

void StampSaveDate(int16_t (&date)[5]) {
  plat::Clock* clock = plat::host().clock;
  if (clock == nullptr) return;
  const plat::LocalTime now = clock->LocalNow();
  const uint16_t parts[5] = {now.year, now.month, now.day, now.hour, now.minute};
  for (int i = 0; i < 5; ++i) date[i] = static_cast<int16_t>(parts[i]);
}

bool SaveToSlot(int slot, std::string_view commentCp932) {
  plat::Files* files = plat::host().files;
  if (files == nullptr || !ValidSlot(slot) || theApp == nullptr || theScriptEngine == nullptr) return false;
  // The date is the one stamped at the slot click and shown on the panel, however long the comment dialog stayed.
  BuildSaveRecord();
  SetRecordComment(theSaveRecord, commentCp932);
  // One write through a temporary file: a failure leaves the old slot file as it was.
  if (files->WriteWholeAtomic(SlotFilePath(slot), SaveRecordBytes(theSaveRecord))) return true;
  std::string reason = files->LastWriteFailure();
  ShowSlotFileBox(slot, "cannot be written: " + (reason.empty() ? std::string("the write failed") : reason));
  return false;
}

void ShowSlotFileBox(int slot, std::string_view what) {
  plat::Dialogs* dialogs = plat::host().dialogs;
  if (dialogs == nullptr) return;
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "save\\savefile%02d.sav: ", slot);
  dialogs->Show(std::string(leaf) + std::string(what), "Error", plat::BoxKind::Ok, true);
}

bool BeginLoad(const SaveRecord& record, std::string* why) {
  if (theApp == nullptr || theScriptEngine == nullptr) {
    Say(why, "no story is running");
    return false;
  }
  if (std::string refusal = CheckSaveRecord(record); !refusal.empty()) {
    Say(why, std::move(refusal));
    return false;
  }
  DeleteEffectSlot(1);
  std::memset(theApp->loopSoundName, 0, sizeof theApp->loopSoundName);
  if (&record != &theSaveRecord) std::memcpy(&theSaveRecord, &record, sizeof theSaveRecord);
  if (!ApplySaveRecord()) {
    Say(why, "its script could not be read again");
    return false;
  }
  return true;
}

bool BeginLoad(int slot, std::string* why) {
  if (!ValidSlot(slot)) {
    Say(why, "there is no slot " + std::to_string(slot));
    return false;
  }
  // 2 MB: kept off the stack.
  auto record = std::make_unique<SaveRecord>();
  switch (ReadSlotFile(slot, *record)) {
    case SlotRead::Missing:
      Say(why, "the slot file cannot be opened");
      return false;
    case SlotRead::Short:
      Say(why, "the slot file is shorter than a record");
      return false;
    case SlotRead::Read:
      break;
  }
  return BeginLoad(*record, why);
}

void FinishLoad() {
  commands::CopyStage(PictureTable[PictureSlot::Screen], PictureTable[PictureSlot::BaseFrame]);
  theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  theApp->mode = theSaveRecord.returnMode == SaveRecord::kMessageMode ? AppMode::Message : AppMode::Script;
}

bool LoadFromSlot(int slot, std::string* why) {
  if (!BeginLoad(slot, why)) return false;
  FinishLoad();
  return true;
}
