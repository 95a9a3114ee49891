// What the slot pages read of a slot file: only the fields they draw, the same as a whole read gives for them, and the
// pictures a load of the slot would decode.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/thumbnail.h"
#include "engine/resource/resource_paths.h"
#include "platform/headless/headless_host.h"
#include "platform/memory.h"
#include "scenario/save_load.h"
#include "scenario/save_record.h"
#include "scenario/save_slots.h"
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

// The pages faulted in ahead keep every byte, and a page buffer taken by the frames' thread (before, during or after
// the worker's pass) ends with what the frames read into it: the worker never writes over them.
TEST_F(SlotShown, PagesFaultedInAheadKeepWhatThePageReads) {
  const auto sample = Sample();
  WriteSlot(5, SaveRecordBytes(*sample));
  auto expectShown = [&](const SaveRecord& r) {
    EXPECT_STREQ(r.comment, "a comment");
    EXPECT_EQ(r.day, 12);
    EXPECT_EQ(std::memcmp(r.saveDate, sample->saveDate, sizeof r.saveDate), 0);
    for (size_t row = 0; row < 600; row += 8) {
      ASSERT_EQ(std::memcmp(r.screenshot + row * 3200, sample->screenshot + row * 3200, 3200), 0) << row;
    }
  };
  // Lasting pages: a fresh buffer each case, untouched but where the worker and the page write.
  auto freshBuffer = [] { return new (plat::LastingZeroedPages(sizeof(slots::PageBuffer))) slots::PageBuffer; };

  // Read first, faulted in after (by a buffer nobody took): the bytes read stay.
  slots::PageBuffer& read = *freshBuffer();
  for (int i = 0; i < slots::kSlotsPerPage; i += 3) ASSERT_TRUE(slots::ReadSlot(read, i, 5));
  slots::PrefaultPage(read);
  for (int i = 0; i < slots::kSlotsPerPage; i += 3) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(read.filled[i]);
    expectShown(read.records[i]);
  }
  auto quick = std::make_unique<SaveRecord>();
  std::memset(quick.get(), 0, sizeof *quick);
  ASSERT_EQ(ReadSlotShown(5, *quick), SlotRead::Read);
  slots::PrefaultShown(*quick);
  expectShown(*quick);

  // The worker under way while the frames' thread takes the buffer and reads every slot into it.
  for (const int delayUs : {0, 1500, 40000}) {
    SCOPED_TRACE(delayUs);
    slots::PageBuffer& buffer = *freshBuffer();
    std::thread worker([&] { slots::PrefaultPage(buffer); });
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    slots::TakePage(buffer);
    for (int i = 0; i < slots::kSlotsPerPage; ++i) ASSERT_TRUE(slots::ReadSlot(buffer, i, 5));
    worker.join();
    for (int i = 0; i < slots::kSlotsPerPage; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(buffer.filled[i]);
      expectShown(buffer.records[i]);
    }
  }
}

}  // namespace
