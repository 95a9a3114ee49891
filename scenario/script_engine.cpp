// The script engine object: construction with its system pictures and tables, and destruction.
#include "scenario/script_engine.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/sine_table.h"
#include "engine/resource/worker_pool.h"
#include "engine/sound/movie_ahead.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/crt_random.h"
#include "platform/host.h"
#include "scenario/save_load.h"
#include "scenario/slot_panel.h"

EnginePictureSet EnginePictures;
Picture* ScreenSnapshot = nullptr;
// TransitionMask is defined with the transitions that read it (engine/graphics/transition.cpp).
Picture* OverlayLayers[5] = {};
Picture* FaceFrame[10] = {};
int16_t SlotSpriteIds[10] = {};
plat::Rect IconRects[37] = {};
int32_t lastShowPosition = 0;
PixelBlender* pixelBlender = nullptr;
ScriptEngine* theScriptEngine = nullptr;

namespace {

Picture* LoadSystemPicture(const char* path) {
  auto* picture = new Picture();
  picture->Load(path, 0);  // a missing file leaves an empty picture, which draws nothing
  return picture;
}

// The skin's size, green key, the skin drawn keyed into it.
void MakeWindowComposite() {
  EnginePictures.windowComposite->CreateKeyed(EnginePictures.windowSkin->Width(), EnginePictures.windowSkin->Height());
  EnginePictures.windowComposite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
}

void DeletePicture(Picture*& picture) {
  delete picture;
  picture = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction and destruction

// The decodes still running on the pool; the pictures are the engine's, each written by its own task only.
struct ScriptEngine::PendingPictures {
  std::mutex mutex;
  std::condition_variable done;
  int left = 0;
};

ScriptEngine::ScriptEngine(plat::Window* window, SystemPictureLoad load) : hwnd(window) {
  const std::pair<Picture**, const char*> kSystemPictures[] = {
      {&EnginePictures.windowSkin, "system\\window.bmp"},
      {&EnginePictures.clickWait, "system\\c_wait.bmp"},
      {&EnginePictures.selectBase, "system\\select_base.bmp"},
      {&EnginePictures.emoteIcons, "system\\T_ICON.bmp"},
      {&EnginePictures.snow, "system\\snow.bmp"},
      {&EnginePictures.band, "system\\obi.bmp"},
      {&EnginePictures.dayLabels, "system\\day.bmp"},
      {&EnginePictures.dayStrips, "system\\day2.bmp"},
      {&EnginePictures.systemIcons, "system\\system_icons.bmp"},
      {&EnginePictures.choiceBars, "system\\select_p.bmp"},
      {&EnginePictures.black, "system\\black.bmp"},
  };
  if (load == SystemPictureLoad::Now) {
    for (const auto& [slot, path] : kSystemPictures) *slot = LoadSystemPicture(path);
  } else if (load == SystemPictureLoad::Kept) {
    for (const auto& [slot, path] : kSystemPictures) {
      if (*slot == nullptr) *slot = LoadSystemPicture(path);
    }
  } else {
    // The pictures exist at once (empty until decoded); nothing reads them before AwaitSystemPictures.
    pendingPictures = std::make_shared<PendingPictures>();
    pendingPictures->left = static_cast<int>(std::size(kSystemPictures));
    for (const auto& [slot, path] : kSystemPictures) {
      Picture* picture = *slot = new Picture();
      res::WorkerPool::Shared().Post([picture, path = std::string(path), pending = pendingPictures] {
        // A missing file leaves an empty picture, which draws nothing; so does a load that failed to allocate.
        res::RunCatchingAll([&] { picture->Load(path, 0); });
        std::lock_guard lock(pending->mutex);
        if (--pending->left == 0) pending->done.notify_all();
      });
    }
    // The screens and the story make and drop full-screen pictures: their memory is touched here, on a worker.
    res::WorkerPool::Shared().Post([] { WarmPixelBlocks(plat::kScreenWidth, plat::kScreenHeight, 16); });
    res::WorkerPool::Shared().Post(PrefaultRecordBuffers);
    res::WorkerPool::Shared().Post(slots::PrefaultQuickSavePanel);
    // The Shift-JIS code table is built on its first use: the first page's first glyph would pay its 256 x 256
    // conversions and the converter's loading.
    res::WorkerPool::Shared().Post([] { plat::Cp932CodeToUnicode(0x82A0); });
  }
  EnginePictures.windowComposite = new Picture();
  if (!pendingPictures) MakeWindowComposite();

  for (auto& face : FaceFrame) face = nullptr;
  BuildTrigTables();
  static const plat::Rect kIconRects[37] = {
      {},
      {476, 518, 502, 547},
      {507, 522, 551, 545},
      {565, 522, 599, 545},
      {620, 522, 654, 545},
      {684, 519, 712, 547},
      {733, 517, 765, 549},
      {461, 514, 499, 552},
      {500, 514, 543, 552},
      {544, 514, 600, 552},
      {601, 514, 659, 552},
      {660, 514, 739, 552},
      {733, 517, 765, 549},
      // 13-18: cells of the icon sheet as (x, y, w, h)
      {237, 0, 27, 29},
      {237, 29, 45, 23},
      {237, 52, 35, 23},
      {237, 75, 35, 23},
      {237, 98, 28, 28},
      {237, 155, 32, 32},
      {500, 443, 542, 472},
      {531, 447, 591, 470},
      {589, 447, 639, 470},
      {644, 447, 694, 470},
      {708, 444, 752, 472},
      {752, 441, 784, 462},
      // 25-30: cells of the icon sheet as (x, y, w, h)
      {0, 0, 58, 38},
      {0, 38, 63, 38},
      {0, 76, 76, 39},
      {0, 115, 76, 39},
      {0, 154, 79, 38},
      {237, 155, 32, 32},
      {485, 439, 539, 477},
      {524, 439, 583, 477},
      {568, 439, 640, 477},
      {625, 439, 699, 477},
      {684, 439, 779, 477},
      {752, 441, 784, 462},
  };
  std::copy(std::begin(kIconRects), std::end(kIconRects), IconRects);

  // Icon animation paths.
  {
    int n = 0;
    for (int v : {514, 514, 515, 515, 516, 517, 518, 518, 519, 520, 520, 520, 520, 520, 519}) iconPathX[n++] = v;
    for (int v = 519; v >= 508; --v) iconPathX[n++] = static_cast<int16_t>(v);
    for (int k = 0; k < 6; ++k) iconPathX[n++] = 508;
    for (int v = 509; v <= 514; ++v) iconPathX[n++] = static_cast<int16_t>(v);
  }
  {
    int n = 0;
    for (int v : {446, 445, 444, 443, 442, 442, 442, 442, 443, 444, 445, 446, 447, 448, 449, 449}) iconPathY[n++] = v;
    for (int k = 0; k < 7; ++k) iconPathY[n++] = 450;
    for (int v : {449, 448, 448, 447, 446, 445, 444, 443, 442, 441, 440, 439, 438, 437, 437, 436}) iconPathY[n++] = v;
  }
  {
    int n = 0;
    for (int k = 0; k < 4; ++k) iconPathY2[n++] = 444;
    for (int v : {443, 442, 441}) iconPathY2[n++] = static_cast<int16_t>(v);
    for (int k = 0; k < 4; ++k) iconPathY2[n++] = 440;
    for (int v = 441; v <= 448; ++v) iconPathY2[n++] = static_cast<int16_t>(v);
    for (int v : {448, 447, 446, 445}) iconPathY2[n++] = static_cast<int16_t>(v);
    for (int k = 0; k < 11; ++k) iconPathY2[n++] = 444;
  }
  {
    int n = 0;
    for (int v : {0, 32, 64, 96, 128, 160, 192, 224}) iconPathAlpha[n++] = static_cast<uint8_t>(v);
    for (int k = 0; k < 23; ++k) iconPathAlpha[n++] = 255;
    for (int v : {224, 196, 160, 98, 64, 32, 0, 0, 0}) iconPathAlpha[n++] = static_cast<uint8_t>(v);
  }
  static const SizedRect kChapterTitleRects[6][2] = {
      {{497, 34, 292, 59}, {632, 103, 158, 30}}, {{497, 34, 292, 59}, {632, 103, 158, 30}},
      {{497, 34, 292, 59}, {646, 99, 146, 41}},  {{497, 34, 294, 59}, {651, 103, 139, 31}},
      {{564, 34, 225, 60}, {611, 103, 178, 37}}, {{538, 47, 252, 46}, {282, 103, 510, 53}},
  };
  std::memcpy(chapterTitleRects, kChapterTitleRects, sizeof chapterTitleRects);

  // Snow: every value takes a fresh rand() times the time.
  plat::Clock* clock = plat::host().clock;
  auto fresh = [clock]() { return static_cast<uint32_t>(plat::CrtRandom::Next()) * (clock ? clock->NowMs() : 0u); };
  for (int g = 0; g < 3; ++g) {
    SnowFlakeGroup& group = snowFlakes.groups[g];
    for (uint32_t i = 0; i < 64; ++i) {
      group.x[i] = static_cast<int32_t>((fresh() * i) % uint32_t(plat::kScreenWidth));
      group.y[i] = static_cast<int32_t>((fresh() * i) % uint32_t(plat::kScreenHeight));
      group.drift[i] = static_cast<int32_t>(fresh() % 3u) - 1;
      const uint32_t r = fresh();
      group.speed[i] = static_cast<int32_t>(g == 0 ? (r & 1u) + 2u : (r % 3u) + (g == 1 ? 2u : 3u));
      group.cell[i] = 0;
    }
  }

  snowArea = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  for (auto& layer : OverlayLayers) layer = nullptr;
  quickRects[0] = {303, 356, 382, 384};
  quickRects[1] = {418, 356, 497, 384};
  quickRects[2] = {225, 324, 577, 344};
  pixelBlender = new PixelBlender();
}

void ScriptEngine::AwaitSystemPictures() {
  if (!pendingPictures) return;
  std::unique_lock lock(pendingPictures->mutex);
  pendingPictures->done.wait(lock, [this] { return pendingPictures->left == 0; });
  lock.unlock();
  pendingPictures.reset();
  MakeWindowComposite();
}

ScriptEngine::~ScriptEngine() {
  AwaitSystemPictures();  // no decode may still be writing a picture deleted below
  AwaitQuickLoadRead();   // nor a read of slot 00 using the files of a host about to go
  workerRunning = 0;      // nothing ever starts the worker thread
  // The pictures read ahead of this story go with it; no decode outlives the files it reads from.
  PictureCache::Shared().Clear();
  MovieAhead::Shared().Clear();
  DeletePicture(ScreenSnapshot);
  DeletePicture(EnginePictures.windowSkin);
  DeletePicture(EnginePictures.windowComposite);
  DeletePicture(EnginePictures.choiceBars);
  DeletePicture(EnginePictures.selectBase);
  DeletePicture(EnginePictures.black);
  DeletePicture(EnginePictures.systemIcons);
  DeletePicture(PictureTable[PictureSlot::BackUp]);
  DeletePicture(PictureTable[PictureSlot::BackgroundWithCharacters]);
  DeletePicture(EnginePictures.workCopy);
  DeletePicture(TransitionMask);
  DeletePicture(EnginePictures.snow);
  DeletePicture(EnginePictures.emoteIcons);
  DeletePicture(EnginePictures.clickWait);
  for (auto& layer : OverlayLayers) DeletePicture(layer);
  DeletePicture(EnginePictures.band);
  DeletePicture(EnginePictures.dayLabels);
  DeletePicture(EnginePictures.dayStrips);
  for (auto& face : FaceFrame) DeletePicture(face);
  delete pixelBlender;
  pixelBlender = nullptr;
}
