// The constant tables of the stage and sound commands against the counts and rows the data rests on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scenario/cg_name_table.h"
#include "scenario/character_tables.h"

namespace {

// The set drops duplicates, so a size of 384 holds only if no two sprite names repeat.
TEST(StoryTables, SpriteNamesAreDistinctAndFaceRowsFollowTheCode) {
  std::set<std::string> names;
  for (const char* name : SpriteNameTable()) {
    ASSERT_NE(name, nullptr);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 384u);
  struct Row {
    int id;
    const char* name;
    FaceCell cell;
  };
  // Id 220 expects the same face cell as id 0, and ids 219 and 383 the same as 216, so a cell goes
  // with the name's prefix rather than the id's position.
  for (const Row& r : {Row{0, "kad100a.bmp", {190, 160, 118, 98}}, Row{32, "nan100a.bmp", {210, 180, 100, 80}},
                       Row{52, "tou100a.bmp", {200, 120, 110, 90}}, Row{216, "yur100a.bmp", {210, 160, 120, 100}},
                       Row{383, "yur100ud.bmp", {210, 160, 120, 100}}, Row{219, "yur100d.bmp", {210, 160, 120, 100}},
                       Row{220, "kad100ua.bmp", {190, 160, 118, 98}}}) {
    EXPECT_STREQ(SpriteNameTable()[r.id], r.name);
    EXPECT_EQ(SpriteIdOf(r.name), r.id);
    const FaceCell* cell = FaceCellOf(r.id);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->faceX, r.cell.faceX);
    EXPECT_EQ(cell->cellHeight, r.cell.cellHeight);
  }
  // The lookup ignores case but needs the extension: "KAD100A.BMP" still finds id 0, "kad100a"
  // finds none.
  EXPECT_EQ(SpriteIdOf("KAD100A.BMP"), 0);
  EXPECT_EQ(SpriteIdOf("kad100a"), kNoSprite);
  EXPECT_EQ(FaceCellOf(kNoSprite), nullptr);
}

TEST(StoryTables, EventPictureNamesFillTheirSlotsWithoutGaps) {
  int names = 0;
  std::set<std::string> distinct;
  for (const auto& row : CgNameTable()) {
    // A null entry may only end a row; any name after it fails the check below.
    ASSERT_NE(row[0], nullptr);  // every slot has a name
    bool ended = false;
    for (const char* name : row) {
      if (name == nullptr) {
        ended = true;
        continue;
      }
      EXPECT_FALSE(ended) << name;
      ++names;
      distinct.insert(name);
    }
  }
  EXPECT_EQ(names, 323);
  EXPECT_EQ(distinct.size(), 323u);
  // The expected indices read as row times 12 plus column: "E029K22.Bmp" is row 1, column 10,
  // giving 22.
  EXPECT_EQ(FindCgEntry("e001k3.bmp"), 3);
  EXPECT_EQ(FindCgEntry("E029K22.Bmp"), 12 + 10);
  EXPECT_EQ(FindCgEntry("f048.bmp"), 199 * 12);
  EXPECT_EQ(FindCgEntry("f048"), -1);
}

}  // namespace
