// Slot numbering, the page layout and the drawing of slots and date blocks.
#include "scenario/save_slots.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/thumbnail.h"
#include "engine/text/text_font.h"
#include "scenario/save_load.h"

namespace slots {

namespace {

// The entry may be null when it has not been loaded; DrawAlphaCell and DrawCellAtLevel then draw
// nothing.
Picture* Entry(int index) { return PictureTable[index]; }

// Right and bottom are exclusive: Sized(428, 82, 108, 82) gives {428, 82, 536, 164}.
plat::Rect Sized(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Copies the cell's source rectangle from the sheet to (c.x, c.y), blending by the sheet's alpha.
void DrawAlphaCell(Picture* to, Picture* sheet, const Cell& c) {
  if (to == nullptr || sheet == nullptr) return;
  BlitAlphaRect(to, c.x, c.y, sheet, c.from.left, c.from.top, c.from.right - c.from.left, c.from.bottom - c.from.top);
}

// The level is capped at 255 before blending, so 300 draws like 255; zero or a negative level
// draws nothing.
void DrawCellAtLevel(Picture* to, Picture* sheet, const Cell& c, int64_t level) {
  if (to == nullptr || sheet == nullptr || level <= 0) return;
  BlendRectFaded(to, c.x, c.y, sheet, c.from.left, c.from.top, c.from.right - c.from.left, c.from.bottom - c.from.top,
                 static_cast<int>(std::min<int64_t>(level, 255)));
}

// A byte in either range counts as the first of a two-byte character everywhere the comment is
// measured or drawn.
bool IsCommentLead(uint8_t b) { return (b >= 0x81 && b <= 0xA0) || b >= 0xE0; }

// A digit cell of the date or page sheets; a value outside 0-9 gives a cell outside every sheet.
plat::Rect DigitCell(int d, int top, int height) {
  if (d < 0 || d > 9) return Sized(-100, -100, 8, height);
  // Digit cells sit 8 pixels apart in one row: DigitCell(3, 10, 7) gives {24, 10, 32, 17}.
  return Sized(8 * d, top, 8, height);
}

// The old picture in the entry is deleted first, so any pointer to it taken earlier is left
// dangling.
Picture* LoadEntry(int index, const char* path) {
  delete PictureTable[index];
  auto* picture = new Picture();
  picture->Load(path, 0);
  PictureTable[index] = picture;
  return picture;
}

}  // namespace

plat::Rect SlotRect(int index) {
  // Two columns of five: indices 0-4 are at x 16 and 5-9 at x 407. Index 7 gives {407, 289, 783,
  // 382}.
  const int left = 16 + 391 * (index / 5), top = 83 + 103 * (index % 5);
  return {left, top, left + 376, top + 93};
}

// Buttons are 20 by 20 and 24 apart: k = 2 gives {624, 34, 644, 54}.
plat::Rect PageButtonRect(int k) { return {576 + 24 * k, 34, 596 + 24 * k, 54}; }

NumberCells SlotNumberCells(int page, int index, int left, int top) {
  // The number shown is one-based. The tens digit is drawn even when it is 0, and all three cells
  // share the column left + 5.
  const int n = SlotNumber(page, index) + 1;
  NumberCells cells;
  cells.mark = {{80, 0, 88, 17}, left + 5, top + 46};
  cells.tens = {DigitCell(n / 10, 10, 7), left + 5, top + 38};
  cells.units = {DigitCell(n % 10, 10, 7), left + 5, top + 32};
  return cells;
}

// Writes at most 16 cells: four year digits, four separators and four pairs. The separators are
// always written, so the count is never below 4.
int DateCells(const int16_t date[5], int x, int y, Cell (&out)[16]) {
  int count = 0;
  auto digit = [&](int d, int offset) { out[count++] = {DigitCell(d, 0, 11), x + offset, y}; };
  auto two = [&](int value, int offset) {
    if (value < 0 || value > 99) return;  // a damaged part: its digits stay empty
    digit(value / 10, offset);
    digit(value % 10, offset + 8);
  };
  const int year = date[0];
  if (year >= 0 && year <= 9999) {
    // A leading thousands digit of 0 is left out. For 2024 the digits go at offsets 0, 8, 16 and
    // 24; for 987 only at 8, 16 and 24.
    if (year / 1000 != 0) digit(year / 1000, 0);
    digit(year / 100 % 10, 8);
    digit(year / 10 % 10, 16);
    digit(year % 10, 24);
  }
  // The four separators come from different parts of the sheet. The third is one pixel narrower
  // and the fourth is 5 wide.
  out[count++] = {{80, 0, 88, 11}, x + 32, y};
  two(date[1], 40);
  out[count++] = {{80, 0, 88, 11}, x + 56, y};
  two(date[2], 64);
  out[count++] = {{80, 0, 87, 11}, x + 81, y};
  two(date[3], 88);
  out[count++] = {{88, 0, 93, 11}, x + 107, y};
  two(date[4], 112);
  return count;
}

std::optional<plat::Rect> DayCell(int day) {
  if (day <= 0) return std::nullopt;
  // The sheet holds columns of ten 78-by-12 cells: day 13 gives {78, 24, 156, 36}. Day 0 has no
  // cell.
  return Sized(78 * ((day - 1) / 10), 12 * ((day - 1) % 10), 78, 12);
}

// Counts the bytes to draw. It stops at a NUL, at the field's end, before a lead byte with no
// trail, or after the first character that starts at or past stopAt. With stopAt 4, "ABCDEF" gives
// 5.
size_t CommentBytesDrawn(const char* field, size_t fieldSize, size_t stopAt) {
  size_t i = 0;
  while (i < fieldSize && field[i] != '\0') {
    const bool lead = IsCommentLead(static_cast<uint8_t>(field[i]));
    if (lead && (i + 1 >= fieldSize || field[i + 1] == '\0')) break;
    const size_t start = i;
    i += lead ? 2 : 1;
    if (start >= stopAt) break;
  }
  return i;
}

void DrawComment(Picture* to, int x, int y, const char* field, size_t fieldSize, size_t stopAt) {
  if (to == nullptr || theTextFont == nullptr) return;
  const size_t end = CommentBytesDrawn(field, fieldSize, stopAt);
  // Each glyph is drawn as its own NUL-terminated string of one or two bytes, and x advances by
  // the width DrawGlyphDense returns.
  for (size_t i = 0; i < end;) {
    const size_t width = IsCommentLead(static_cast<uint8_t>(field[i])) ? 2 : 1;
    // The trail byte read here is within the field, because CommentBytesDrawn never counts a lead
    // byte without its trail.
    char one[3] = {field[i], width == 2 ? field[i + 1] : '\0', '\0'};
    x += theTextFont->DrawGlyphDense(to, x, y, one, 0);
    i += width;
  }
}

namespace {

// Which page buffers and records are done with (taken by the frames' thread or written ahead); under pageClaimMutex.
std::mutex pageClaimMutex;
// Holds addresses of both PageBuffers and SaveRecords. Each lookup is a linear search.
std::vector<const void*> pagesSettled;

bool Settled(const void* buffer) {
  return std::find(pagesSettled.begin(), pagesSettled.end(), buffer) != pagesSettled.end();
}

// A write to every page of [p, p + bytes) that leaves its bytes as they are. Steps of 4 KiB reach every page of any
// larger size.
void TouchPages(void* p, size_t bytes) {
  if (bytes == 0) return;
  // The volatile access keeps the self-assignments from being dropped as having no effect.
  auto* b = static_cast<volatile uint8_t*>(p);
  for (size_t i = 0; i < bytes; i += 4096) b[i] = b[i];
  // Reaches the last page when the size is not a multiple of 4 KiB.
  b[bytes - 1] = b[bytes - 1];
}

// The pages of the record that ReadSlotShown writes.
void TouchShown(SaveRecord& record) {
  constexpr int kStep = kThumbnailSourceHeight / kThumbnailHeight;
  constexpr size_t kRowBytes = size_t(kThumbnailSourceWidth) * 4;
  // Only every kStep-th screenshot row is touched, one thumbnail source row each: row r of the
  // thumbnail maps to screenshot row r × kStep.
  for (int r = 0; r < kThumbnailHeight; ++r) TouchPages(record.screenshot + size_t(r) * kStep * kRowBytes, kRowBytes);
  TouchPages(record.comment, sizeof record.comment);
  TouchPages(&record.day, sizeof record.day);
  TouchPages(record.saveDate, sizeof record.saveDate);
}

void Take(const void* buffer) {
  std::lock_guard lock(pageClaimMutex);
  // Marks the buffer as done without touching it; a second Take of the same buffer adds nothing. A
  // later prefault of it returns at once.
  if (!Settled(buffer)) pagesSettled.push_back(buffer);
}

}  // namespace

void PrefaultPage(PageBuffer& buffer) {
  for (SaveRecord& record : buffer.records) {
    // A record at a time, so that a TakePage meanwhile waits for one record at most.
    std::lock_guard lock(pageClaimMutex);
    // Checked before each record, so a TakePage stops the prefault between records.
    if (Settled(&buffer)) return;
    TouchShown(record);
  }
  std::lock_guard lock(pageClaimMutex);
  if (Settled(&buffer)) return;
  // The buffer is marked settled only after every record and the filled flags have been touched.
  TouchPages(buffer.filled, sizeof buffer.filled);
  pagesSettled.push_back(&buffer);
}

void TakePage(PageBuffer& buffer) { Take(&buffer); }

void PrefaultShown(SaveRecord& record) {
  // The whole record is touched under one lock, unlike PrefaultPage.
  std::lock_guard lock(pageClaimMutex);
  if (Settled(&record)) return;
  TouchShown(record);
  pagesSettled.push_back(&record);
}

void TakeShown(SaveRecord& record) { Take(&record); }

void ClearPage(PageBuffer& buffer) {
  // Only the filled flags and comments are cleared; the other fields of each record keep their old
  // bytes.
  for (int i = 0; i < kSlotsPerPage; ++i) {
    buffer.filled[i] = false;
    std::memset(buffer.records[i].comment, 0, sizeof buffer.records[i].comment);
  }
}

bool ReadSlot(PageBuffer& buffer, int index, int number) {
  if (index < 0 || index >= kSlotsPerPage) return false;
  // Any result other than SlotRead::Read counts as an empty slot.
  buffer.filled[index] = ReadSlotShown(number, buffer.records[index]) == SlotRead::Read;
  // Blanking the comment of an empty slot keeps a stale comment from being drawn later.
  if (!buffer.filled[index]) std::memset(buffer.records[index].comment, 0, sizeof buffer.records[index].comment);
  return buffer.filled[index];
}

void DrawSlotFrame(Picture* to, const PageView& view, int index) {
  if (to == nullptr) return;
  const plat::Rect r = SlotRect(index);
  // The slot's area of the clean page is restored first, so the frame is drawn over a fresh
  // background.
  if (Picture* clean = Entry(kCleanPage)) BlitKeyedRect(to, r.left, r.top, clean, r.left, r.top, 376, 93);
  Picture* parts = Entry(kPartsSheet);
  // Only the first slot of the first page uses the upper plate (rows 0-92); every other slot uses
  // rows 93-185.
  const bool quick = index == 0 && view.page == 0;
  DrawAlphaCell(to, parts, {quick ? Sized(0, 0, 376, 93) : Sized(0, 93, 376, 93), r.left, r.top});
  DrawAlphaCell(to, parts, {Sized(428, 82, 108, 82), r.left + 25, r.top + 7});
  DrawAlphaCell(to, parts, {Sized(428, 0, 108, 82), r.left + 25, r.top + 7});
  const NumberCells n = SlotNumberCells(view.page, index, r.left, r.top);
  Picture* numbers = Entry(kNumberSheet);
  DrawAlphaCell(to, numbers, n.mark);
  DrawAlphaCell(to, numbers, n.tens);
  DrawAlphaCell(to, numbers, n.units);
  Picture* pageDigits = Entry(kPageDigits);
  // Current page and page count are single digits; a value above 9 lands outside the sheet and
  // draws nothing.
  DrawAlphaCell(to, pageDigits, {DigitCell(view.page + 1, 0, 11), 755, 39});
  DrawAlphaCell(to, pageDigits, {DigitCell(kPageCount, 0, 11), 771, 39});
}

void DrawSlotInfo(Picture* to, const PageView& view, int index) {
  if (to == nullptr || index < 0 || index >= kSlotsPerPage) return;
  const SaveRecord& record = view.buffer->records[index];
  const plat::Rect r = SlotRect(index);
  Cell cells[16];
  // The date, day and comment read the slot's record, so ReadSlot must have filled it first.
  const int count = DateCells(record.saveDate, r.left + 186, r.top + 14, cells);
  for (int i = 0; i < count; ++i) DrawAlphaCell(to, Entry(kDateDigits), cells[i]);
  if (const auto day = DayCell(record.day)) DrawAlphaCell(to, Entry(kDaySheet), {*day, r.left + 194, r.top + 35});
  DrawComment(to, r.left + 138, r.top + 67, record.comment, sizeof record.comment, kSlotCommentStop);
}

void DrawSlotThumbnail(Picture* to, const PageView& view, int index) {
  if (to == nullptr || index < 0 || index >= kSlotsPerPage) return;
  // The scratch entry is rebuilt for each slot and deleted after the blit, leaving it null.
  MakeThumbnail(kThumbnailScratch, view.buffer->records[index]);
  const plat::Rect r = SlotRect(index);
  BlitKeyedRect(to, r.left + 31, r.top + 12, Entry(kThumbnailScratch), 2, 1, 96, 72);
  delete PictureTable[kThumbnailScratch];
  PictureTable[kThumbnailScratch] = nullptr;
}

void ComposeSlot(Picture* to, PageBuffer& buffer, int page, int index) {
  const PageView view{&buffer, page};
  DrawSlotFrame(to, view, index);
  // The frame is always drawn; the info and thumbnail only for a slot that read successfully.
  if (!ReadSlot(buffer, index, SlotNumber(page, index))) return;
  DrawSlotInfo(to, view, index);
  DrawSlotThumbnail(to, view, index);
}

SlotDate DateOfRecord(const SaveRecord& record) {
  SlotDate d{};
  std::copy(std::begin(record.saveDate), std::end(record.saveDate), d.date);
  d.day = record.day;
  return d;
}

void DrawDateBlock(Picture* to, int x, int y, int64_t level, const SlotDate& date) {
  if (level <= 0) return;
  Cell cells[16];
  // Drawn 2 pixels lower than in a slot, with the day at (x + 16, y + 24).
  const int count = DateCells(date.date, x, y + 2, cells);
  for (int i = 0; i < count; ++i) DrawCellAtLevel(to, Entry(kDateDigits), cells[i], level);
  if (const auto day = DayCell(date.day)) DrawCellAtLevel(to, Entry(kDaySheet), {*day, x + 16, y + 24}, level);
}

void LoadSlotSheets() {
  // Each call replaces whatever picture the entry held before.
  LoadEntry(kPartsSheet, "system\\save_p.bmp");
  LoadEntry(kDaySheet, "system\\sl_day.bmp");
  LoadEntry(kPageDigits, "system\\page0-9.bmp");
  LoadEntry(kNumberSheet, "system\\no0-9.bmp");
  LoadEntry(kDateDigits, "system\\data0-9.bmp");
}

namespace {
Picture* RemakeThumbnail(int index) {
  delete PictureTable[index];
  auto* picture = new Picture();
  // A keyed picture of thumbnail size, into which ReduceToThumbnail writes.
  picture->CreateKeyed(kThumbnailWidth, kThumbnailHeight);
  PictureTable[index] = picture;
  return picture;
}
}  // namespace

void MakeThumbnail(int index, Picture* source) { ReduceToThumbnail(source, RemakeThumbnail(index)); }

// Reduces from the record's stored screenshot instead of a live picture.
void MakeThumbnail(int index, const SaveRecord& record) {
  ReduceToThumbnail(record.screenshot, RemakeThumbnail(index));
}

}  // namespace slots
