// What the slot pages read of a slot file: only the fields they draw, the same as a whole read gives for them, and the
// pictures a load of the slot would decode.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/thumbnail.h"
#include "engine/resource/resource_paths.h"
#include "platform/headless/headless_host.h"
#include "scenario/save_load.h"
#include "scenario/save_record.h"
#include "support/quiet_host.h"
#include "support/temp_tree.h"

namespace {

class SlotShown : public ::testing::Test {
 protected:
  void SetUp() override { host = testsupport::InstallQuietHost(tree.Root()); }
  void TearDown() override { ResourceDirectories::ClearAll(); }

  // A record whose every screenshot byte depends on its place, with a comment, a day, a date and names.
  static std::unique_ptr<SaveRecord> Sample() {
    auto r = std::make_unique<SaveRecord>();
    std::memset(r.get(), 0, sizeof *r);
    for (size_t i = 0; i < SaveRecord::kScreenshotBytes; ++i) r->screenshot[i] = uint8_t(i * 7 + i / 3200);
    std::strcpy(r->comment, "a comment");
    r->day = 12;
    const int16_t date[5] = {2026, 12, 15, 9, 5};
    std::memcpy(r->saveDate, date, sizeof date);
    std::strcpy(r->slotNames[1], "bg01.bmp");
    std::strcpy(r->slotNames[3], "girl_a.bmp");
    r->windowStyle = 2;
    std::strcpy(r->scriptName, "start.scr");
    return r;
  }

  void WriteSlot(int slot, const std::vector<uint8_t>& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "save/savefile%02d.sav", slot);
    tree.Write(name, bytes);
  }

  testsupport::TempTree tree;
  std::unique_ptr<plat::HeadlessHost> host;
};

TEST_F(SlotShown, ReadsWhatThePageDrawsAsAWholeReadGivesIt) {
  const auto sample = Sample();
  WriteSlot(5, SaveRecordBytes(*sample));
  auto whole = std::make_unique<SaveRecord>();
  ASSERT_EQ(ReadSlotFile(5, *whole), SlotRead::Read);
  auto shown = std::make_unique<SaveRecord>();
  std::memset(shown.get(), 0xEE, sizeof *shown);
  ASSERT_EQ(ReadSlotShown(5, *shown), SlotRead::Read);

  EXPECT_STREQ(shown->comment, "a comment");
  EXPECT_EQ(std::memcmp(shown->comment, whole->comment, sizeof whole->comment), 0);
  EXPECT_EQ(shown->day, 12);
  EXPECT_EQ(std::memcmp(shown->saveDate, whole->saveDate, sizeof whole->saveDate), 0);
  // The thumbnail of both is the same picture, though only one row in eight was read.
  Picture a, b;
  ASSERT_TRUE(a.CreateKeyed(kThumbnailWidth, kThumbnailHeight) && b.CreateKeyed(kThumbnailWidth, kThumbnailHeight));
  ASSERT_TRUE(ReduceToThumbnail(whole->screenshot, &a));
  ASSERT_TRUE(ReduceToThumbnail(shown->screenshot, &b));
  EXPECT_EQ(std::memcmp(a.image->pixels, b.image->pixels, kThumbnailWidth * kThumbnailHeight * 4), 0);
  // The rest was not read.
  EXPECT_EQ(shown->screenshot[3200], 0xEE);
  EXPECT_EQ(shown->scriptName[0], char(0xEE));
  EXPECT_EQ(shown->backlogText[0][0], 0xEE);
}

TEST_F(SlotShown, SlotsWithoutAWholeRecordChangeNothing) {
  const auto sample = Sample();
  std::vector<uint8_t> bytes = SaveRecordBytes(*sample);
  bytes.resize(kSaveRecordSize - 1);
  WriteSlot(7, bytes);
  const struct {
    int slot;
    SlotRead result;
  } cases[] = {{7, SlotRead::Short}, {8, SlotRead::Missing}, {60, SlotRead::Missing}, {-1, SlotRead::Missing}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    auto into = std::make_unique<SaveRecord>();
    std::memset(into.get(), 0x5A, sizeof *into);
    EXPECT_EQ(ReadSlotShown(c.slot, *into), c.result);
    EXPECT_EQ(into->comment[0], 0x5A);
    EXPECT_EQ(into->screenshot[0], 0x5A);
    EXPECT_TRUE(PicturesOfSlot(c.slot).empty());
  }
}

TEST_F(SlotShown, ALoadsPicturesAreNamedFromTheRecord) {
  const auto sample = Sample();
  WriteSlot(2, SaveRecordBytes(*sample));
  const std::string bmp = ResourceDirectories::GetDirectory(ResourceKind::Bmp);
  const std::string chara = ResourceDirectories::GetDirectory(ResourceKind::Chara);
  EXPECT_EQ(PicturesOfSlot(2), (std::vector<std::string>{bmp + "bg01.bmp", chara + "girl_a.bmp", chara + "girl_af.bmp",
                                                         "system\\window2.bmp"}));
  // A plain-colour background has no file.
  std::strcpy(sample->slotNames[1], "\x01");
  sample->windowStyle = 0;
  WriteSlot(2, SaveRecordBytes(*sample));
  EXPECT_EQ(PicturesOfSlot(2),
            (std::vector<std::string>{chara + "girl_a.bmp", chara + "girl_af.bmp", "system\\window.bmp"}));
}

}  // namespace
