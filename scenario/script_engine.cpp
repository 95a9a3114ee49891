// The script engine object: construction with its system pictures and tables, and destruction.
#include "scenario/script_engine.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/sine_table.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "platform/host.h"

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

void DeletePicture(Picture*& picture) {
  delete picture;
  picture = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction and destruction

ScriptEngine::ScriptEngine(plat::Window* window) : hwnd(window) {
  EnginePictures.windowSkin = LoadSystemPicture("system\\window.bmp");
  EnginePictures.clickWait = LoadSystemPicture("system\\c_wait.bmp");
  EnginePictures.selectBase = LoadSystemPicture("system\\select_base.bmp");
  EnginePictures.windowComposite = new Picture();
  EnginePictures.windowComposite->CreateKeyed(EnginePictures.windowSkin->Width(), EnginePictures.windowSkin->Height());
  EnginePictures.windowComposite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
  EnginePictures.emoteIcons = LoadSystemPicture("system\\T_ICON.bmp");
  EnginePictures.snow = LoadSystemPicture("system\\snow.bmp");
  EnginePictures.band = LoadSystemPicture("system\\obi.bmp");
  EnginePictures.dayLabels = LoadSystemPicture("system\\day.bmp");
  EnginePictures.dayStrips = LoadSystemPicture("system\\day2.bmp");
  EnginePictures.systemIcons = LoadSystemPicture("system\\system_icons.bmp");
  EnginePictures.choiceBars = LoadSystemPicture("system\\select_p.bmp");
  EnginePictures.black = LoadSystemPicture("system\\black.bmp");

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

ScriptEngine::~ScriptEngine() {
  workerRunning = 0;  // nothing ever starts the worker thread
  // The pictures read ahead of this story go with it; no decode outlives the files it reads from.
  PictureCache::Shared().Clear();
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
