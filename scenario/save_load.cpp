// Saving and loading a slot: the two sequences that the save and load screens and the quick panels share.
#include "scenario/save_load.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/thumbnail.h"
#include "engine/resource/resource_paths.h"
#include "engine/resource/staged_write.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/memory.h"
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

namespace {

std::mutex recordBuffersMutex;
bool recordBuffersTaken = false;  // the main thread has the record buffers and theSaveRecord
bool recordBuffersReady = false;  // PrefaultRecordBuffers has written them all

}  // namespace

void TakeRecordBuffers() {
  std::lock_guard lock(recordBuffersMutex);
  recordBuffersTaken = true;
}

namespace {

// The 2 MB buffers a save and a load go through, made once. Fresh pages cost more to fault in than to fill, and on a
// virtual machine a page costs again at its first write even when mapped beforehand: so a worker writes them at start
// (PrefaultRecordBuffers) rather than the frame of the first save or load. Whoever takes them first owns them: the
// worker writes nothing once the main thread has them.
struct RecordBuffers {
  uint8_t* read = static_cast<uint8_t*>(plat::LastingZeroedPages(kSaveRecordSize));    // a slot file as read
  uint8_t* write = static_cast<uint8_t*>(plat::LastingZeroedPages(kSaveRecordSize));   // a record to write
  SaveRecord* loaded = new (plat::LastingZeroedPages(sizeof(SaveRecord))) SaveRecord;  // the record a load applies
};

RecordBuffers& BuffersUnclaimed() {
  static RecordBuffers buffers;
  return buffers;
}

// The main thread's way to the buffers.
RecordBuffers& Buffers() {
  TakeRecordBuffers();
  return BuffersUnclaimed();
}

}  // namespace

namespace {

// A slot file read by the pool while a load panel is up (ReadSlotAhead), with the stamp of the file it read.
struct SlotAhead {
  std::mutex mutex;
  std::condition_variable finished;
  bool running = false, read = false;
  int slot = -1;
  plat::FileStamp stamp;
  uint32_t got = 0;
  uint8_t* bytes = nullptr;  // kSaveRecordSize, made by PrefaultRecordBuffers or on first use
};

SlotAhead& Ahead() {
  static SlotAhead ahead;
  return ahead;
}

// The bytes read ahead for the slot, when they are those of `file` as it is now (the same stamp); waits for a read
// under way. Null otherwise.
const uint8_t* TakeSlotAhead(int slot, const plat::File& file, uint32_t& got) {
  SlotAhead& a = Ahead();
  std::unique_lock lock(a.mutex);
  a.finished.wait(lock, [&] { return !a.running; });
  const std::optional<plat::FileStamp> now = file.Stamp();
  const bool same = a.read && a.slot == slot && now && *now == a.stamp;
  a.read = false;
  got = a.got;
  return same ? a.bytes : nullptr;
}

}  // namespace

namespace {

// Writes every page of [p, p + bytes) with the bytes it holds, under the lock a piece at a time, until the main
// thread takes the buffers.
void TouchPieces(uint8_t* p, size_t bytes) {
  constexpr size_t kPiece = 256 << 10;
  auto* b = reinterpret_cast<volatile uint8_t*>(p);
  for (size_t from = 0; from < bytes; from += kPiece) {
    std::lock_guard lock(recordBuffersMutex);
    if (recordBuffersTaken) return;
    const size_t to = std::min(bytes, from + kPiece);
    for (size_t i = from; i < to; i += 4096) b[i] = b[i];
    b[to - 1] = b[to - 1];
  }
}

}  // namespace

void PrefaultRecordBuffers() {
  bool first = false;
  {
    std::lock_guard lock(recordBuffersMutex);
    if (!recordBuffersTaken && !recordBuffersReady) {
      RecordBuffers& b = BuffersUnclaimed();
      std::memset(b.read, 0, kSaveRecordSize);
      std::memset(b.write, 0, kSaveRecordSize);
      std::memset(static_cast<void*>(b.loaded), 0, sizeof(SaveRecord));
      first = true;
    }
  }
  {
    // The buffer a slot is read ahead into, likewise: its first read ahead would otherwise leave the load that takes
    // it the first touch of 2 MB.
    SlotAhead& a = Ahead();
    std::lock_guard lock(a.mutex);
    if (a.bytes == nullptr) {
      a.bytes = static_cast<uint8_t*>(plat::LastingZeroedPages(kSaveRecordSize));
      std::memset(a.bytes, 0, kSaveRecordSize);
    }
  }
  // The live record, the program's own static data: mapped ahead is not enough (its first writes still fault: 3.5 ms
  // in the first save's frame), so each page is written with the byte it holds, a piece at a time while the main
  // thread has not taken it.
  if (first) TouchPieces(reinterpret_cast<uint8_t*>(&theSaveRecord), sizeof theSaveRecord);
  // The QuickLoad icon's copy of slot 00 is filled on the pool as well: mapped ahead only, never written from here.
  plat::PrefaultForWrite(QuickLoadBuffer, sizeof QuickLoadBuffer);
  std::lock_guard lock(recordBuffersMutex);
  if (first && !recordBuffersTaken) recordBuffersReady = true;
}

void ReadSlotAhead(int slot) {
  plat::Files* files = plat::host().files;
  if (files == nullptr || !ValidSlot(slot)) return;
  SlotAhead& a = Ahead();
  {
    std::unique_lock lock(a.mutex);
    a.finished.wait(lock, [&] { return !a.running; });
    if (a.bytes == nullptr) a.bytes = static_cast<uint8_t*>(plat::LastingZeroedPages(kSaveRecordSize));
    a.running = true;
    a.read = false;
    a.slot = slot;
  }
  res::WorkerPool::Shared().Post([files, path = SlotFilePath(slot)] {
    SlotAhead& ahead = Ahead();
    std::optional<plat::FileStamp> stamp;
    uint32_t got = 0;
    bool read = false;
    res::RunCatchingAll([&] {
      auto file = files->OpenRead(path);
      stamp = file ? file->Stamp() : std::nullopt;
      // The stamp is taken before the read: a file changed during it does not match at the load.
      read = stamp && file->Read(ahead.bytes, static_cast<uint32_t>(kSaveRecordSize), got);
    });
    std::lock_guard lock(ahead.mutex);
    ahead.read = read;
    if (stamp) ahead.stamp = *stamp;
    ahead.got = got;
    ahead.running = false;
    ahead.finished.notify_all();
  });
}

SlotRead ReadSlotFile(int slot, SaveRecord& into) {
  plat::Files* files = plat::host().files;
  if (files == nullptr || !ValidSlot(slot)) return SlotRead::Missing;
  auto file = files->OpenRead(SlotFilePath(slot));
  if (!file) return SlotRead::Missing;
  uint32_t got = 0;
  const uint8_t* bytes = TakeSlotAhead(slot, *file, got);
  if (bytes == nullptr) {
    uint8_t* buffer = Buffers().read;
    if (!file->Read(buffer, static_cast<uint32_t>(kSaveRecordSize), got)) return SlotRead::Missing;
    bytes = buffer;
  }
  return ReadSaveRecord(std::span<const uint8_t>(bytes, got), into) ? SlotRead::Read : SlotRead::Short;
}

namespace {

bool ReadAt(plat::File& file, uint64_t offset, void* into, uint32_t count) {
  uint32_t got = 0;
  return file.Seek(static_cast<int64_t>(offset), 0).has_value() && file.Read(into, count, got) && got == count;
}

std::unique_ptr<plat::File> OpenWholeRecord(int slot, SlotRead& result) {
  plat::Files* files = plat::host().files;
  result = SlotRead::Missing;
  if (files == nullptr || !ValidSlot(slot)) return nullptr;
  auto file = files->OpenRead(SlotFilePath(slot));
  if (!file) return nullptr;
  result = file->Size() < kSaveRecordSize ? SlotRead::Short : SlotRead::Read;
  return result == SlotRead::Read ? std::move(file) : nullptr;
}

}  // namespace

SlotRead ReadSlotShown(int slot, SaveRecord& into) {
  SlotRead result;
  auto file = OpenWholeRecord(slot, result);
  if (!file) return result;
  constexpr int kStep = kThumbnailSourceHeight / kThumbnailHeight;
  constexpr uint32_t kRowBytes = kThumbnailSourceWidth * 4;
  std::vector<uint8_t> rows(size_t(kThumbnailHeight) * kRowBytes);
  for (int r = 0; r < kThumbnailHeight; ++r) {
    if (!ReadAt(*file, uint64_t(r) * kStep * kRowBytes, rows.data() + size_t(r) * kRowBytes, kRowBytes)) {
      return SlotRead::Short;
    }
  }
  char comment[sizeof into.comment];
  uint8_t day = 0;
  uint8_t date[sizeof into.saveDate];
  if (!ReadAt(*file, offsetof(SaveRecord, comment), comment, sizeof comment) ||
      !ReadAt(*file, offsetof(SaveRecord, day), &day, 1) ||
      !ReadAt(*file, offsetof(SaveRecord, saveDate), date, sizeof date)) {
    return SlotRead::Short;
  }
  for (int r = 0; r < kThumbnailHeight; ++r) {
    std::memcpy(into.screenshot + size_t(r) * kStep * kRowBytes, rows.data() + size_t(r) * kRowBytes, kRowBytes);
  }
  std::memcpy(into.comment, comment, sizeof comment);
  into.day = day;
  for (int i = 0; i < 5; ++i) into.saveDate[i] = static_cast<int16_t>(plat::ReadLe16(date + 2 * i));
  return SlotRead::Read;
}

std::vector<std::string> PicturesOfSlot(int slot) {
  SlotRead result;
  auto file = OpenWholeRecord(slot, result);
  if (!file) return {};
  char names[10][128];
  uint8_t windowStyle = 0;
  if (!ReadAt(*file, offsetof(SaveRecord, slotNames), names, sizeof names) ||
      !ReadAt(*file, offsetof(SaveRecord, windowStyle), &windowStyle, 1)) {
    return {};
  }
  auto text = [&](int i) { return std::string(names[i], strnlen(names[i], sizeof names[i])); };
  std::vector<std::string> files;
  if (const std::string background = text(1); !background.empty() && background != "\x01") {
    files.push_back(ResourceDirectories::GetDirectory(ResourceKind::Bmp) + background);
  }
  for (int i = 2; i < 10; ++i) {
    const std::string name = text(i);
    if (name.empty()) continue;
    files.push_back(ResourceDirectories::GetDirectory(ResourceKind::Chara) + name);
    files.push_back(ResourceDirectories::GetDirectory(ResourceKind::Chara) + commands::ReplaceExtension(name, "f.bmp"));
  }
  files.push_back(windowStyle == 1   ? "system\\window3.bmp"
                  : windowStyle == 2 ? "system\\window2.bmp"
                                     : "system\\window.bmp");
  return files;
}

void PredictSoundsOfSlot(int slot) {
  SlotRead result;
  auto file = OpenWholeRecord(slot, result);
  if (!file) return;
  char bgm[sizeof SaveRecord::bgmName], loop[sizeof SaveRecord::loopSoundName];
  if (!ReadAt(*file, offsetof(SaveRecord, bgmName), bgm, sizeof bgm) ||
      !ReadAt(*file, offsetof(SaveRecord, loopSoundName), loop, sizeof loop)) {
    return;
  }
  // The names as the load turns them into files.
  const std::string_view bgmText(bgm, strnlen(bgm, sizeof bgm)), loopText(loop, strnlen(loop, sizeof loop));
  if (!bgmText.empty() && theSettings.bgmOff == 0) {
    PredictSound(ResourceKind::Bgm, commands::ReplaceExtension(bgmText, ".ogg"));
  }
  if (!loopText.empty() && theSettings.seOff == 0) {
    PredictSound(ResourceKind::Se, commands::ReplaceExtension(loopText, ".ogg"));
  }
}

std::string CheckSaveRecord(const SaveRecord& record) {
  const std::string_view name(record.scriptName, strnlen(record.scriptName, sizeof record.scriptName));
  const int32_t size = ScriptEngine::ScriptFileSize(name);
  if (size < 0) return "its script \"" + plat::ShownNameCp932(name) + "\" cannot be opened";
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

namespace {

// A save whose bytes are being written beside its slot file by the pool (StageSave), until SaveToSlot takes it.
res::StagedWrite& Staged() {
  static res::StagedWrite staged;
  return staged;
}

// What a staged record was made for: the slot and the comment as the record holds it.
std::vector<uint8_t> StagedKey(int slot, std::string_view commentCp932) {
  char bounded[kCommentMaxBytes + 1];
  CopyField(bounded, commentCp932);
  const size_t length = std::strlen(bounded);
  std::vector<uint8_t> key(sizeof slot + length);
  std::memcpy(key.data(), &slot, sizeof slot);
  std::memcpy(key.data() + sizeof slot, bounded, length);
  return key;
}

}  // namespace

void DropStagedSave() {
  Staged().Take({});
  SlotAhead& a = Ahead();
  std::unique_lock lock(a.mutex);
  a.finished.wait(lock, [&] { return !a.running; });
  a.read = false;
}

void StageSave(int slot, std::string_view commentCp932) {
  plat::Files* files = plat::host().files;
  if (files == nullptr || !ValidSlot(slot) || theApp == nullptr || theScriptEngine == nullptr) return;
  Staged().Take({});  // an earlier one that nothing took: its bytes are in the buffer built below
  BuildSaveRecord();
  SetRecordComment(theSaveRecord, commentCp932);
  const std::span<uint8_t, kSaveRecordSize> bytes(Buffers().write, kSaveRecordSize);
  SaveRecordBytes(theSaveRecord, bytes);
  Staged().Start(files, SlotFilePath(slot), StagedKey(slot, commentCp932), bytes);
}

bool SaveToSlot(int slot, std::string_view commentCp932) {
  plat::Files* files = plat::host().files;
  if (files == nullptr || !ValidSlot(slot) || theApp == nullptr || theScriptEngine == nullptr) {
    Staged().Take({});
    return false;
  }
  // The staged record was built under the same panel, with nothing run since: the same bytes as built now.
  if (Staged().Take(StagedKey(slot, commentCp932)) && files->CommitStaged(SlotFilePath(slot))) {
    res::FlushFolderLater(files, SlotFilePath(slot));
    return true;
  }
  // The date is the one stamped at the slot click and shown on the panel, however long the comment dialog stayed.
  BuildSaveRecord();
  SetRecordComment(theSaveRecord, commentCp932);
  // One write through a temporary file: a failure leaves the old slot file as it was.
  const std::span<uint8_t, kSaveRecordSize> bytes(Buffers().write, kSaveRecordSize);
  SaveRecordBytes(theSaveRecord, bytes);
  if (files->WriteWholeAtomic(SlotFilePath(slot), bytes)) return true;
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
  TakeRecordBuffers();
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
  SaveRecord* record = Buffers().loaded;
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

void ShowRefusedLoad(int slot, std::string_view why) {
  plat::Dialogs* dialogs = plat::host().dialogs;
  if (dialogs == nullptr) return;
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "save\\savefile%02d.sav", slot);
  std::string text = "Slot " + std::to_string(slot) + " (" + leaf + ") cannot be loaded: ";
  text += why;
  text += '.';
  dialogs->Show(text, kRefusedLoadCaption, plat::BoxKind::Ok, true);
}

bool BeginChosenLoad(int slot, std::string* why) {
  const AppMode before = theApp != nullptr ? theApp->mode : AppMode{};
  std::string reason;
  if (BeginLoad(slot, &reason)) return true;
  // A script that passed the check and then could not be read has stopped the story with its own box.
  if (theApp == nullptr || theApp->mode == before) ShowRefusedLoad(slot, reason);
  Say(why, std::move(reason));
  return false;
}

bool LoadFromSlot(int slot, std::string* why) {
  if (!BeginLoad(slot, why)) return false;
  FinishLoad();
  return true;
}
