// The sixty save slots as the save and load screens and the quick panels show them: slot numbers and files, the page
// layout, the page buffer of ten records, and the drawing of a slot (frame, number, thumbnail, date, day, comment)
// and of a panel's date block. The slot files themselves are read and written through scenario/save_load.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/geometry.h"
#include "scenario/save_record.h"

class Picture;

namespace slots {

inline constexpr int kPageCount = 6, kSlotsPerPage = 10;
inline constexpr int kQuickSaveSlot = 0;  // slot 00: page 1, first slot; the quick panels' only slot

// Picture table entries of the screens and panels.
inline constexpr int kPagePicture = 20, kBasePicture = 21, kPartsSheet = 22, kOpeningScreen = 23, kCleanPage = 24,
                     kPanelSheet = 25, kPanelReturn = 26, kDarkened = 27, kPanel = 28, kDarkenedClean = 29,
                     kDaySheet = 30, kPageDigits = 31, kNumberSheet = 32, kDateDigits = 33, kCleanPanel = 34,
                     kOldScreen = 35, kNewPage = 36, kThumbnail = 50, kThumbnailScratch = 51;

// The slot number of a page (0-5) and a slot index (0-9); the number shown is one more.
constexpr int SlotNumber(int page, int index) { return page * kSlotsPerPage + index; }
// A page from the settings: outside 0-5 it becomes 0.
constexpr int ValidPage(int page) { return page >= 0 && page < kPageCount ? page : 0; }
// Slot index 0-9: two columns of five.
plat::Rect SlotRect(int index);
// Page button k (0-5), the back button.
plat::Rect PageButtonRect(int k);
inline constexpr plat::Rect kBackRect{730, 60, 780, 82};

// A cell drawn from a sheet: the sheet's rectangle and where it goes.
struct Cell {
  plat::Rect from;  // in the sheet
  int x, y;         // on the destination
};

// The number shown on a slot, written bottom to top at x = left + 5: the mark, the tens and the units digit, each
// at its offset from the slot's top.
struct NumberCells {
  Cell mark, tens, units;
};
NumberCells SlotNumberCells(int page, int index, int left, int top);

// The cells of a date in the digits sheet ("system\data0-9.bmp") at offsets from (x, y): year (its thousands digit
// left out when 0), separators, month, day, hour, the colon, minute. A part outside its range (a damaged record)
// leaves its digits out. Returns the number of cells written to `out`.
int DateCells(const int16_t date[5], int x, int y, Cell (&out)[16]);
// The day label of a story day in "system\sl_day.bmp"; none for a day of 0 or less. A day beyond the sheet's cells
// gives a rectangle outside the sheet, which draws nothing.
std::optional<plat::Rect> DayCell(int day);

// How many bytes of a comment field are drawn: characters are taken one by one (a byte 0x81-0xA0 or 0xE0-0xFF begins
// a two-byte character) up to the zero or the field's end, and drawing stops right after the character that begins
// at byte `stopAt` or later. A lead byte without its trail ends the text there.
size_t CommentBytesDrawn(const char* field, size_t fieldSize, size_t stopAt);
inline constexpr size_t kSlotCommentStop = 30, kPanelCommentStop = 50;

// Draws a comment with the text font in colour 0, character by character from (x, y).
void DrawComment(Picture* to, int x, int y, const char* field, size_t fieldSize, size_t stopAt);

// The ten records of the page shown; a slot without a complete file is empty, its comment zero. Of each record only
// what the page draws is read (ReadSlotShown): the thumbnail's screenshot rows, the date, the day and the comment.
struct PageBuffer {
  SaveRecord records[kSlotsPerPage];
  bool filled[kSlotsPerPage];
};
// Writes once, with the bytes they hold, the pages of `buffer` that showing a page writes (each record's thumbnail
// rows, date, day and comment, and the filled flags), unless TakePage has been called on it: a worker's job ahead of
// the first page shown, whose frame would otherwise pay the first touch of some 1,200 pages. Safe to call again.
void PrefaultPage(PageBuffer& buffer);
// The thread of the frames takes the buffer before its first use; a PrefaultPage under way finishes its record first.
void TakePage(PageBuffer& buffer);
// The same for one record that ReadSlotShown fills (the quick save panel's).
void PrefaultShown(SaveRecord& record);
void TakeShown(SaveRecord& record);
// Every slot empty.
void ClearPage(PageBuffer& buffer);
// Reads what the page draws of slot file `number` into record `index`: true when it holds a whole record. A missing or
// short file makes the slot empty.
bool ReadSlot(PageBuffer& buffer, int index, int number);

// Which page's slots are drawn and from where.
struct PageView {
  const PageBuffer* buffer;
  int page;
};

// The slot's frame from the clean page (entry 24), its number and the page indicator.
void DrawSlotFrame(Picture* to, const PageView& view, int index);
// Date, time, day label and comment of the slot's record.
void DrawSlotInfo(Picture* to, const PageView& view, int index);
// The slot's thumbnail, reduced from its record's screenshot.
void DrawSlotThumbnail(Picture* to, const PageView& view, int index);
// Frame, then (read again from its file) info and thumbnail when the slot is filled.
void ComposeSlot(Picture* to, PageBuffer& buffer, int page, int index);

// A date block: the date and the day label at (x, y), every cell drawn by level (nothing at 0 or below, faded by its
// alpha for 1-254, a keyed copy from 255).
struct SlotDate {
  int16_t date[5];
  int day;
};
SlotDate DateOfRecord(const SaveRecord& record);
void DrawDateBlock(Picture* to, int x, int y, int64_t level, const SlotDate& date);

// Loads the sheets every user shares: entries 22 and 30-33.
void LoadSlotSheets();
// Entry `index` := a 100x75 thumbnail of an 800x600 picture or of a record's screenshot (green key).
void MakeThumbnail(int index, Picture* source);
void MakeThumbnail(int index, const SaveRecord& record);

}  // namespace slots
