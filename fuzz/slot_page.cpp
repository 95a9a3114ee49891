// Fuzz target: a page of ten slots and a panel of either kind drawn from records whose comments, days and dates come
// from the input (the screenshots from a generator seeded by it), over sheets of every size from tiny to whole.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/row_split.h"
#include "engine/resource/worker_pool.h"
#include "engine/text/text_font.h"
#include "fuzz/input_random.h"
#include "platform/headless/headless_host.h"
#include "scenario/save_record.h"
#include "scenario/save_slots.h"
#include "scenario/slot_panel.h"

namespace {

// A picture of w x h random pixels.
Picture* Sheet(int w, int h, std::mt19937& random) {
  auto* p = new Picture();
  if (p->image->Create(w, h)) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) *p->image->PixelAddress(x, y) = random();
    }
  }
  return p;
}

// The sheets the page and the panels draw from, in the expected sizes or smaller ones, so that cells reach outside
// them. Nothing drawn writes to them: they are made once per process, and an input picks a set.
constexpr int kSheetEntries[] = {slots::kCleanPage,   slots::kPartsSheet, slots::kDaySheet,   slots::kPageDigits,
                                 slots::kNumberSheet, slots::kDateDigits, slots::kPanelSheet, slots::kThumbnail};
struct SheetSet {
  Picture* sheets[std::size(kSheetEntries)];
  SheetSet(bool small, std::mt19937& random) {
    const int sizes[][2] = {{small ? 300 : 800, small ? 200 : 600},
                            {small ? 100 : 536, small ? 90 : 416},
                            {small ? 10 : 234, small ? 5 : 120},
                            {small ? 9 : 88, 11},
                            {small ? 9 : 88, 17},
                            {small ? 9 : 93, 11},
                            {small ? 400 : 798, small ? 20 : 184},
                            {100, 75}};
    for (size_t i = 0; i < std::size(kSheetEntries); ++i) sheets[i] = Sheet(sizes[i][0], sizes[i][1], random);
  }
  void Use() const {
    for (size_t i = 0; i < std::size(kSheetEntries); ++i) PictureTable[kSheetEntries[i]] = sheets[i];
  }
};

struct World {
  std::unique_ptr<plat::HeadlessHost> host = plat::MakeHeadlessHost();
  std::unique_ptr<slots::PageBuffer> page = std::make_unique<slots::PageBuffer>();
  std::mt19937 random{1};
  SheetSet full{false, random}, small{true, random};
  // The screen and the page are drawn on: each input starts from their first pixels, not from what the input before
  // it drew (the panels start from copies of the screen).
  std::vector<uint32_t> screenStart, pageStart;
  World() {
    // The pixel work on this thread: two fuzzers share CI's two cores, and a split would wait for a helper put aside
    // by the other one. The bands are compared with one call by the graphics tests.
    gfx::SetSingleThread(true);
    host->Install();
    theTextFont = new TextFont();
    theTextFont->Create(14, FontKind::Gothic);
    PictureTable[PictureSlot::Screen] = Sheet(800, 600, random);
    PictureTable[slots::kPagePicture] = Sheet(800, 600, random);
    for (auto [entry, copy] : {std::pair{int(PictureSlot::Screen), &screenStart}, {slots::kPagePicture, &pageStart}}) {
      const std::span<uint32_t> pixels = PixelsOf(entry);
      copy->assign(pixels.begin(), pixels.end());
    }
  }
  static std::span<uint32_t> PixelsOf(int entry) {
    const Image& image = *PictureTable[entry]->image;
    return {image.PixelAddress(0, 0), size_t(image.Width()) * size_t(image.Height())};
  }
  void Restore() const {
    std::memcpy(PixelsOf(PictureSlot::Screen).data(), screenStart.data(), screenStart.size() * 4);
    std::memcpy(PixelsOf(slots::kPagePicture).data(), pageStart.data(), pageStart.size() * 4);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  world.Restore();
  uint64_t state = fuzzrandom::SeedOf(data, size);
  std::mt19937 random(static_cast<uint32_t>(state));
  (size > 0 && (data[0] & 1) != 0 ? world.small : world.full).Use();

  // Each record: its screenshot's first rows random, then comment (256), day and date from the input in turn.
  size_t at = 1;
  auto take = [&](void* to, size_t n) {
    auto* out = static_cast<uint8_t*>(to);
    for (size_t i = 0; i < n; ++i) out[i] = at < size ? data[at++] : static_cast<uint8_t>(random());
  };
  slots::ClearPage(*world.page);
  for (int i = 0; i < slots::kSlotsPerPage; ++i) {
    SaveRecord& r = world.page->records[i];
    fuzzrandom::Fill(r.screenshot, 8 * 3200, state);
    take(r.comment, sizeof r.comment);
    take(&r.day, 1);
    take(r.saveDate, sizeof r.saveDate);
    world.page->filled[i] = (random() & 3) != 0;
  }
  const int pageNumber = static_cast<int>(random() % 8) - 1;  // pages beyond 0-5 too
  const slots::PageView view{world.page.get(), pageNumber};
  Picture* target = PictureTable[slots::kPagePicture];
  for (int i = 0; i < slots::kSlotsPerPage; ++i) {
    slots::DrawSlotFrame(target, view, i);
    if (!world.page->filled[i]) continue;
    slots::DrawSlotInfo(target, view, i);
    slots::DrawSlotThumbnail(target, view, i);
  }

  // One panel, save or load as the first byte says: set-up, every step at chosen times, hover of every element, a
  // new comment. A panel is three whole-screen copies and a blend before its steps: both in every input were half
  // of an input's time, and the inputs of each kind still reach all of its paths.
  const int chosen = static_cast<int>(random() % slots::kSlotsPerPage);
  const SaveRecord& record = world.page->records[chosen];
  const slots::SlotDate date = slots::DateOfRecord(record);
  const bool savePanel = size > 0 && (data[0] & 2) != 0;
  const slots::PanelStyle* style = savePanel ? &slots::kSavePanel : &slots::kLoadPanel;
  slots::SetUpPanel(chosen == 0, savePanel);
  slots::DrawPanelComment(record.comment, sizeof record.comment);
  const uint32_t t = random() % 1200;
  slots::DarkenStep(t);
  slots::SlideInStep(t, date);
  slots::SlideInStep(10000, date);
  for (int e = 0; e <= 3; ++e) slots::ShowPanelHover(*style, e, (e + 1) % 4);
  slots::ShowNewComment(record.comment, sizeof record.comment);
  slots::PressStep(*style, 1 + static_cast<int>(random() % 2), t, date);
  slots::PressStep(*style, 2, 10000, date);
  slots::CloseStep(t);
  slots::CloseStep(10000);
  char buffer[256];
  slots::CopyComment(buffer, record.comment, sizeof record.comment);
  if (buffer[255] != 0) __builtin_trap();
  // The pool's work finished within the input: a helper the drawing queued and the worker took only after it ended
  // frees its queue's block in the next input, which libFuzzer, seeing more allocations than frees, runs again for a
  // leak check (a quarter of the inputs).
  res::WorkerPool::Shared().WaitIdle();
  return 0;
}
