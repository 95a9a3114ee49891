// The slot tables: numbers, files and frames of a page's slots, comment walks, date and day cells and the thumbnail
// reduction, each a table of cases over small generated pictures.
#include "scenario/save_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/thumbnail.h"
#include "scenario/save_load.h"

namespace {

using slots::Cell;

// Masks off the top byte so that checks compare only the three colour bytes, whatever the alpha
// left behind.
uint32_t Px(Picture* p, int x, int y) { return *p->image->PixelAddress(x, y) & 0xFFFFFF; }

// Returns a heap picture that the caller owns; tests wrap it in unique_ptr or hand it to
// SheetTable, whose destructor deletes it.
Picture* Solid(int w, int h, uint32_t argb) {
  auto* p = new Picture(ImageForm::Plain);
  p->image->Create(w, h);
  p->image->Fill(argb, nullptr);
  return p;
}

// The parts sheet: the quick frame red, the normal frame blue, thumbnail cells opaque; number digits d coloured
// 0x0000d0 + d so that the cell drawn tells its digit.
struct SheetTable {
  // Installs the three sheets in PictureTable. In the parts sheet, rows 0–92 are the quick frame
  // and rows 93–185 the normal frame. The thumbnail cell (x 428–535, rows 0–245) has a transparent
  // 96×72 hole at (434, 5).
  SheetTable() {
    PictureTable[slots::kCleanPage] = Solid(800, 600, 0xFF000000u);
    Picture* parts = Solid(536, 416, 0x00000000u);
    parts->FillRect(0, 0, 376, 93, 0xFFC00000u);
    parts->FillRect(0, 93, 376, 93, 0xFF0000C0u);
    parts->FillRect(428, 0, 108, 246, 0xFF404040u);
    parts->FillRect(428 + 6, 5, 96, 72, 0x00000000u);
    PictureTable[slots::kPartsSheet] = parts;
    Picture* numbers = Solid(88, 17, 0x00000000u);
    // Digit d occupies columns 8d to 8d+7 and rows 10–16, with blue byte 0xD0+d (e.g. digit 7
    // gives 0xD7).
    for (int d = 0; d < 10; ++d) numbers->FillRect(8 * d, 10, 8, 7, 0xFF000000u | uint32_t(0xD0 + d));
    // Cell 10, columns 80–87 over the full 17 rows, is the non-digit cell, coloured 0xFF00FE00.
    // DateCells tests tell separators apart by source column 80 onward.
    numbers->FillRect(80, 0, 8, 17, 0xFF00FF00u - 0x100u);
    PictureTable[slots::kNumberSheet] = numbers;
  }
  // Nulls each entry after deleting it so a later test never sees a freed picture in the table.
  ~SheetTable() {
    for (int i : {slots::kCleanPage, slots::kPartsSheet, slots::kNumberSheet}) {
      delete PictureTable[i];
      PictureTable[i] = nullptr;
    }
  }
};

// The file leaf uses page and index as they are, but the shown number is one higher. For example,
// page 5 index 9 is savefile59 yet shows 60 (tens 6, units 0).
TEST(SaveSlots, PageAndIndexGiveFileNumberShownAndFrame) {
  struct Case {
    int page, index;
    const char* leaf;
    int tens, units;
    bool quickFrame;
  };
  const Case cases[] = {
      {0, 0, "save\\savefile00.sav", 0, 1, true},
      {1, 0, "save\\savefile10.sav", 1, 1, false},
      {1, 3, "save\\savefile13.sav", 1, 4, false},
      {5, 9, "save\\savefile59.sav", 6, 0, false},
  };
  SheetTable sheets;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    const std::string path = SlotFilePath(slots::SlotNumber(c.page, c.index));
    // Only the tail is compared, because SlotFilePath may put any directory before the leaf.
    EXPECT_EQ(path.substr(path.size() - std::strlen(c.leaf)), c.leaf);
    const plat::Rect r = slots::SlotRect(c.index);
    const slots::NumberCells n = slots::SlotNumberCells(c.page, c.index, r.left, r.top);
    EXPECT_EQ(n.tens.from.left, 8 * c.tens);
    EXPECT_EQ(n.units.from.left, 8 * c.units);
    // The mark, tens and units cells sit at fixed offsets of 46, 38 and 32 below the slot's top.
    EXPECT_EQ(n.mark.y, r.top + 46);
    EXPECT_EQ(n.tens.y, r.top + 38);
    EXPECT_EQ(n.units.y, r.top + 32);

    std::unique_ptr<Picture> page(Solid(800, 600, 0xFF808080u));
    slots::PageBuffer* none = nullptr;
    // No page buffer is passed, so only the frame and number are drawn.
    slots::DrawSlotFrame(page.get(), {none, c.page}, c.index);
    // Page 0 gets the red quick frame; every other page in the cases gets the blue one.
    EXPECT_EQ(Px(page.get(), r.left + 200, r.top + 2), c.quickFrame ? 0xC00000u : 0x0000C0u);
    // The sampled pixel's blue byte minus 0xD0 names the digit drawn there.
    EXPECT_EQ(Px(page.get(), r.left + 5, r.top + 41), 0xD0u + uint32_t(c.tens));
    EXPECT_EQ(Px(page.get(), r.left + 5, r.top + 32), 0xD0u + uint32_t(c.units));
    EXPECT_EQ(Px(page.get(), r.left - 1, r.top), 0x808080u) << "outside the slot nothing changes";
  }
  // Index 9 lands at column offset 391 and four 103-pixel rows below the origin (16, 83).
  EXPECT_EQ(slots::SlotRect(9).left, 16 + 391);
  EXPECT_EQ(slots::SlotRect(9).top, 83 + 4 * 103);
}

TEST(SaveSlots, PagesOutsideTheSixBecomeTheFirst) {
  // Negative pages, 6 and large byte values all fall back to page 0.
  for (int page : {-1, 6, 9, 127, 255}) EXPECT_EQ(slots::ValidPage(page), 0) << page;
  for (int page = 0; page < 6; ++page) EXPECT_EQ(slots::ValidPage(page), page);
}

TEST(SaveSlots, CommentWalksStopAtTheirCharacterLimits) {
  struct Case {
    const char* what;
    std::string text;
    size_t stopAt, drawn;
  };
  std::string lead29(29, 'a');
  lead29 += "\x82\xa0\x82\xa2\x82\xa4";
  // With a limit of 30, 50 single bytes draw 31 and 25 double-byte characters draw 32. With 29
  // singles before three double-byte characters, the walk ends at byte 33.
  const Case cases[] = {
      {"50 single bytes", std::string(50, 'x'), 30, 31},
      {"25 double bytes",
       [] {
         std::string s;
         for (int i = 0; i < 25; ++i) s += "\x82\xa0";
         return s;
       }(),
       30, 32},
      {"a lead byte at 29", lead29, 30, 33},
      {"the panel's 50 bytes", std::string(50, 'x'), 50, 50},
      {"a lead byte before the zero", std::string("ab\x82"), 30, 2},
      {"half-width kana are single", std::string("\xb1\xb2\xb3"), 30, 3},
      {"0xA0 leads", std::string("\xa0\x40z"), 30, 3},
  };
  for (const Case& c : cases) {
    // The zeroed 256-byte field puts a zero right after every case's text.
    char field[256] = {};
    std::memcpy(field, c.text.data(), c.text.size());
    EXPECT_EQ(slots::CommentBytesDrawn(field, sizeof field, c.stopAt), c.drawn) << c.what;
  }
  // A field without its zero: the walk ends at the field's end, never past it.
  char unterminated[8];
  std::memset(unterminated, 'q', sizeof unterminated);
  // Eight non-zero bytes and size 8: the size alone ends the walk at 8.
  EXPECT_EQ(slots::CommentBytesDrawn(unterminated, sizeof unterminated, 50), 8u);
  std::memset(unterminated, 0x82, sizeof unterminated);
  // With size 7, pairs at 0–1, 2–3 and 4–5 are drawn. The lead byte at 6 has no room for its
  // trail, so the walk stops at 6.
  EXPECT_EQ(slots::CommentBytesDrawn(unterminated, 7, 50), 6u) << "a lead byte in the last place is not drawn";
}

TEST(SaveSlots, DateCellsLeaveOutAZeroThousandsDigitAndPadToTwoDigits) {
  struct Case {
    const char* what;
    int16_t date[5];
    std::vector<std::pair<int, int>> digits;  // (offset, digit) of the digit cells, in order
  };
  // Digit offsets are 0/8/16/24 for the year, 40/48 for the month, 64/72 for the day, 88/96 for
  // the hour and 112/120 for the minute. Year 987 drops its zero thousands digit and starts at 8.
  // The damaged case still draws hour 99 and minute 00.
  const Case cases[] = {
      {"year 987",
       {987, 12, 31, 23, 59},
       {{8, 9}, {16, 8}, {24, 7}, {40, 1}, {48, 2}, {64, 3}, {72, 1}, {88, 2}, {96, 3}, {112, 5}, {120, 9}}},
      {"7 March 9:05",
       {2024, 3, 7, 9, 5},
       {{0, 2}, {8, 0}, {16, 2}, {24, 4}, {40, 0}, {48, 3}, {64, 0}, {72, 7}, {88, 0}, {96, 9}, {112, 0}, {120, 5}}},
      {"damaged parts draw no digits", {-5, 300, -1, 99, 0}, {{88, 9}, {96, 9}, {112, 0}, {120, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cell cells[16];
    const int n = slots::DateCells(c.date, 100, 50, cells);
    std::vector<std::pair<int, int>> digits;
    std::vector<int> separators;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(cells[i].y, 50);
      // Separators come from source column 80 or beyond; only their x offset is kept, and it must
      // be the same four in every case.
      if (cells[i].from.left >= 80) {
        separators.push_back(cells[i].x - 100);
        continue;
      }
      EXPECT_EQ(cells[i].from.right - cells[i].from.left, 8);
      // A digit cell's source column divided by 8 gives its digit, since digit d starts at 8d.
      digits.emplace_back(cells[i].x - 100, cells[i].from.left / 8);
    }
    EXPECT_EQ(digits, c.digits);
    EXPECT_EQ(separators, (std::vector<int>{32, 56, 81, 107}));
  }
  Cell cells[16];
  const int16_t date[5] = {2024, 1, 1, 0, 0};
  const int n = slots::DateCells(date, 0, 0, cells);
  // The last six cells are separator, hour, hour, separator, minute, minute, so n-6 is the
  // separator at offset 81.
  EXPECT_EQ(cells[n - 6].from.right, 87) << "the separator before the hour is cell 10's first 7 columns";
  EXPECT_EQ(cells[n - 6].from.right - cells[n - 6].from.left, 7);
}

TEST(SaveSlots, DayCellsLieInTheirColumnOrOutsideTheSheet) {
  struct Case {
    int day;
    bool drawn;
    int x, y;
  };
  // Day d sits in column (d-1)/10 and row (d-1)%10 of 78×12 cells. Day 30 gives column 2, row 9,
  // at (156, 108); day 31 gives column 3 at x 234. Day 0 yields no cell.
  const Case cases[] = {{0, false, 0, 0}, {1, true, 0, 0}, {11, true, 78, 0}, {30, true, 156, 108}, {31, true, 234, 0}};
  for (const Case& c : cases) {
    const auto cell = slots::DayCell(c.day);
    ASSERT_EQ(cell.has_value(), c.drawn) << c.day;
    if (!cell) continue;
    EXPECT_EQ(cell->left, c.x) << c.day;
    EXPECT_EQ(cell->top, c.y) << c.day;
    EXPECT_EQ(cell->right - cell->left, 78);
    EXPECT_EQ(cell->bottom - cell->top, 12);
  }
  // Day 31 starts where the 234-pixel sheet ends: drawing it changes nothing.
  std::unique_ptr<Picture> sheet(Solid(234, 120, 0xFFFFFFFFu));
  std::unique_ptr<Picture> to(Solid(100, 20, 0xFF000000u));
  const plat::Rect r = *slots::DayCell(31);
  BlitAlphaRect(to.get(), 0, 0, sheet.get(), r.left, r.top, 78, 12);
  // The destination stays black because the source rectangle starts at the sheet's right edge.
  EXPECT_EQ(Px(to.get(), 5, 5), 0u);
}

TEST(Thumbnail, EachPixelIsTheMeanOfEightPixelsOfItsBandsFirstRow) {
  // Both image forms must give the same means.
  for (ImageForm form : {ImageForm::Plain, ImageForm::Mmx}) {
    Picture source(form);
    ASSERT_TRUE(source.image->Create(800, 600));
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        // Rows the reduction must not read are poisoned; the read rows vary by column and row.
        const uint32_t v = y % 8 != 0 ? 0xFFFFFFFFu
                                      : (uint32_t(x * 7 + y) & 0xFF) | (uint32_t(x + y / 8 * 3) % 256 << 8) |
                                            (uint32_t(255 - x % 256) << 16) | 0xEE000000u;
        *source.image->PixelAddress(x, y) = v;
      }
    }
    Picture thumb(form);
    ASSERT_TRUE(thumb.image->Create(100, 75));
    // The thumbnail's top byte 0x5A must survive the reduction unchanged.
    thumb.image->Fill(0x5A000000u, nullptr);
    ASSERT_TRUE(ReduceToThumbnail(&source, &thumb));
    for (int r = 0; r < 75; ++r) {
      for (int c = 0; c < 100; ++c) {
        unsigned sum[3] = {};
        for (int k = 0; k < 8; ++k) {
          const uint32_t p = *source.image->PixelAddress(8 * c + k, 8 * r);
          for (int ch = 0; ch < 3; ++ch) sum[ch] += p >> (8 * ch) & 0xFF;
        }
        // Each channel is the sum of eight bytes shifted right by 3, so means truncate; for
        // example, a sum of 1020 gives 127.
        const uint32_t want = 0x5A000000u | (sum[2] >> 3) << 16 | (sum[1] >> 3) << 8 | sum[0] >> 3;
        ASSERT_EQ(*thumb.image->PixelAddress(c, r), want) << c << "," << r;
      }
    }
    // Pixel (0, 1) comes from source row 8.
    unsigned blue = 0;
    for (int k = 0; k < 8; ++k) blue += *source.image->PixelAddress(k, 8) & 0xFF;
    EXPECT_EQ(*thumb.image->PixelAddress(0, 1) & 0xFF, blue >> 3);
  }
  Picture small(ImageForm::Plain), thumb(ImageForm::Plain);
  small.image->Create(400, 300);
  thumb.image->Create(100, 75);
  // A 400×300 source is refused outright rather than reduced.
  EXPECT_FALSE(ReduceToThumbnail(&small, &thumb)) << "a source smaller than the screen is refused";
  EXPECT_FALSE(ReduceToThumbnail(static_cast<Picture*>(nullptr), &thumb));
}

// Sums at the edges of their lanes: eight bytes of 255 sum to 2040, and a mean is never more than 255 nor spills into
// the next byte; the fourth byte of every thumbnail pixel stays as it was, whatever the source's fourth bytes.
TEST(Thumbnail, MeansOfExtremePixelsStayInTheirBytes) {
  struct Case {
    uint32_t even, odd;  // the read pixels, alternately
    uint32_t kept;       // the thumbnail's pixels before
    uint32_t want;
  };
  // In the alternating cases, four 255s and four 0s sum to 1020, giving 0x7F per channel.
  // 0x00010203 and 0x00000001 give blue (3·4+1·4)>>3=2, green 8>>3=1 and red 4>>3=0, and the kept
  // top byte stays A5.
  const Case cases[] = {
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0x00000000u, 0x00FFFFFFu}, {0x00000000u, 0x00000000u, 0xFEFFFFFFu, 0xFE000000u},
      {0xFFFFFFFFu, 0x00000000u, 0x7F123456u, 0x7F7F7F7Fu}, {0x00FF00FFu, 0xFF00FF00u, 0x01000000u, 0x017F7F7Fu},
      {0x00010203u, 0x00000001u, 0xA5A5A5A5u, 0xA5000102u},
  };
  for (const Case& c : cases) {
    Picture source(ImageForm::Mmx), thumb(ImageForm::Mmx);
    ASSERT_TRUE(source.image->Create(800, 600));
    ASSERT_TRUE(thumb.image->Create(100, 75));
    // Only the rows the reduction reads, every eighth, are written.
    for (int y = 0; y < 600; y += 8) {
      for (int x = 0; x < 800; ++x) *source.image->PixelAddress(x, y) = x % 2 == 0 ? c.even : c.odd;
    }
    thumb.image->Fill(c.kept, nullptr);
    ASSERT_TRUE(ReduceToThumbnail(&source, &thumb));
    for (int r = 0; r < 75; ++r) {
      for (int col = 0; col < 100; ++col) {
        ASSERT_EQ(*thumb.image->PixelAddress(col, r), c.want) << std::hex << c.even << " " << c.odd << " at " << col;
      }
    }
  }
}

}  // namespace
