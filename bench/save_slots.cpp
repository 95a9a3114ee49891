// The save pages against one memcpy of the 800x600 frame in the same run, the slot files in the page cache: composing
// a page with six filled slots, a hover change (two slot reads and one thumbnail) and one thumbnail alone.
#include "scenario/save_slots.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/thumbnail.h"
#include "engine/text/text_font.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "scenario/save_load.h"
#include "scenario/save_record.h"

namespace {

// Put is bench::PutNoise under a shorter name; each call below fills one picture slot that the
// page code reads.
constexpr auto& Put = bench::PutNoise;

}  // namespace

int main() {
  namespace fs = std::filesystem;
  // A random suffix gives each run its own folder, so two runs at once do not share slot files.
  const fs::path dir = fs::temp_directory_path() / ("mv-bench-slots-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir / "save");
  {
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(kSaveRecordSize);
    // Six of the page's slots get a file, which matches the "six filled slots" the result line
    // reports; slots 1 and 3, read in the hover timing, are among them.
    for (int slot : {0, 1, 3, 5, 6, 8}) {
      // The fixed seed writes the same records on every run. The comment field is then overwritten
      // with a readable string, including its terminating null, since std::end of the array counts
      // that byte.
      for (auto& b : bytes) b = uint8_t(rng());
      char comment[] = "bench comment";
      std::copy(std::begin(comment), std::end(comment), bytes.begin() + offsetof(SaveRecord, comment));
      char name[32];
      std::snprintf(name, sizeof name, "savefile%02d.sav", slot);
      FILE* f = std::fopen((dir / "save" / name).c_str(), "wb");
      if (f == nullptr) return 1;
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  auto host = plat::MakeHeadlessHost();
  host->dialogs.quiet = true;
  host->glyphs = plat::MakeFreeTypeGlyphSource();
  host->files = plat::MakePosixFiles(dir.string());
  host->Install();
  theTextFont = new TextFont();
  theTextFont->Create(14, FontKind::Gothic);
  Put(slots::kPagePicture, 800, 600, 1, false);
  Put(slots::kCleanPage, 800, 600, 2, false);
  Put(slots::kPartsSheet, 536, 416, 3, true);
  Put(slots::kDaySheet, 234, 120, 4, true);
  Put(slots::kPageDigits, 88, 11, 5, true);
  Put(slots::kNumberSheet, 88, 17, 6, true);
  Put(slots::kDateDigits, 93, 11, 7, true);
  auto buffer = std::make_unique<slots::PageBuffer>();

  const double frame = bench::MemcpyNs(800 * 600 * 4);
  std::printf("memcpy of an 800x600 frame: %.1f us\n", frame / 1000);
  // bench::Time takes the calls per measurement and the number of runs, here 5 and 7, and the
  // result is divided by the frame copy's time from this same run.
  const double page = bench::Time(
      [&] {
        slots::ClearPage(*buffer);
        for (int i = 0; i < slots::kSlotsPerPage; ++i)
          slots::ComposeSlot(PictureTable[slots::kPagePicture], *buffer, 0, i);
      },
      5, 7);
  const double hover = bench::Time(
      [&] {
        // One hover change reads slot 3, draws its thumbnail onto the screen, then reads slot 1
        // back.
        slots::ReadSlot(*buffer, 3, 3);
        slots::DrawSlotThumbnail(PictureTable[PictureSlot::Screen], {buffer.get(), 0}, 3);
        slots::ReadSlot(*buffer, 1, 1);
      },
      10, 7);
  Picture thumb;
  thumb.CreateKeyed(kThumbnailWidth, kThumbnailHeight);
  // Record 3's screenshot is in the buffer because the hover timing read slot 3 last before this
  // line.
  const double one = bench::Time([&] { ReduceToThumbnail(buffer->records[3].screenshot, &thumb); }, 50, 7);
  std::printf("compose a page, six filled slots: %.2f frames (target <= 30)\n", page / frame);
  std::printf("hover change, two reads and a thumbnail: %.2f frames (target <= 6)\n", hover / frame);
  std::printf("one thumbnail: %.3f frames (target <= 0.25)\n", one / frame);
  // The error_code overload keeps a failed removal from throwing at exit.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
