// The story's screen rebuilt between frames: the changed area restored from the stage (or the whole screen as a
// ripple), the overlay layers and the snow over it, then the message window with its icons and click-wait mark.
#include <algorithm>

#include "engine/graphics/row_split.h"
#include "engine/graphics/sine_table.h"
#include "platform/crt_random.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

namespace {

using namespace modes;

// layerMotion rows of the drawn geometry and level.
constexpr int kX = 9, kY = 10, kW = 11, kH = 12, kSx = 13, kSy = 14, kSw = 15, kSh = 16, kLevel = 17;
constexpr int kWindowX = 9, kWindowTop = 429;
constexpr int kCellW = 70, kCellH = 73, kCells = 8;

Rect LayerRect(const ScriptEngine& e, int k) {
  const int x = e.layerMotion[kX][k], y = e.layerMotion[kY][k];
  return Rect{x, y, x + e.layerMotion[kW][k], y + e.layerMotion[kH][k]};
}

Rect Union(const Rect& a, const Rect& b) {
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

uint32_t Faded(int level) { return uint32_t(level) * 0x010101u; }

// One overlay layer by its level onto `screen`, its tween already taken to this frame; a 32-bit picture is drawn by
// its own alpha and one level lower.
void DrawTweenedLayer(ScriptEngine& e, int k, Picture* screen) {
  Picture* layer = OverlayLayers[k];
  const int v = e.layerMotion[kLevel][k];
  const int x = e.layerMotion[kX][k], y = e.layerMotion[kY][k];
  const int sx = e.layerMotion[kSx][k], sy = e.layerMotion[kSy][k];
  const Rect source{sx, sy, sx + e.layerMotion[kSw][k], sy + e.layerMotion[kSh][k]};
  const Size size{e.layerMotion[kW][k], e.layerMotion[kH][k]};
  const bool byAlpha = k != 0 && layer->image->bitDepth == 32;
  if (v >= 256) {
    screen->BlitKeyed(layer, x, y, &source, nullptr, nullptr);
  } else if (!byAlpha) {
    if (v >= 1) screen->BlitBlend(layer, x, y, 0xFFFFFFu - Faded(v), Faded(v), &source, &size, nullptr);
  } else if (v >= 2) {
    screen->BlitAlphaFaded(layer, x, y, 0xFFFFFFu - Faded(v - 1), Faded(v - 1), &source, &size, nullptr);
  }
}

void DrawLayerOnto(ScriptEngine& e, int k, Picture* screen) {
  if (OverlayLayers[k] == nullptr || screen == nullptr || e.layerActive[k] == 0) return;
  e.UpdateLayerTween(k);
  DrawTweenedLayer(e, k, screen);
}

void DrawLayer(ScriptEngine& e, int k) { DrawLayerOnto(e, k, Slot(PictureSlot::Screen)); }

// Every row of the stage shifted by a sine of its row and the phase; the uncovered end of a row keeps the screen.
void DrawRipple(ScriptEngine& e) {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  for (int y = 0; y < 600; ++y) {
    const int o = static_cast<int>(32 * SinDeg(static_cast<int32_t>(int64_t(e.duration) + y)));
    if (o > 0) {
      CopyRect(screen, o, y, stage, 0, y, 800 - o, 1);
    } else {
      CopyRect(screen, 0, y, stage, -o, y, 800 + o, 1);
    }
  }
  e.duration = static_cast<int32_t>(static_cast<uint32_t>(e.duration) + 2u);  // two degrees a frame
}

// The screen's areas to be restored from the stage this frame, as (x, y, w, h) keyed copies of the same place.
struct Restores {
  Rect areas[3];
  int count = 0;
  void Add(int x, int y, int w, int h) {
    if (w > 0 && h > 0 && count < 3) areas[count++] = Rect{x, y, x + w, y + h};
  }
};

// The layers that will be drawn this frame, where they were and where their tween puts them, put back from the stage:
// a blended layer drawn again over last frame's copy of itself would thicken frame by frame until it is opaque.
void RestoreLayerArea(ScriptEngine& e, Restores& out) {
  Rect box{800, 600, 0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < 5; ++k) {
      if (OverlayLayers[k] == nullptr || e.layerActive[k] == 0) continue;
      if (pass == 1) e.UpdateLayerTween(k);
      box = Union(box, LayerRect(e, k));
    }
  }
  box = Rect{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, 800), std::min(box.bottom, 600)};
  if (box.right <= box.left || box.bottom <= box.top) return;
  out.Add(box.left, box.top, box.right - box.left, box.bottom - box.top);
}

// The area of the screen that may have changed since the last frame, to be restored from the stage, by mode.
void PlanRestore(ScriptEngine& e, Restores& out) {
  Picture* composite = EnginePictures.windowComposite;
  const int cw = composite != nullptr ? composite->Width() : 0;
  const int ch = composite != nullptr ? composite->Height() : 0;
  const AppMode mode = theApp->mode;
  if (mode == AppMode::Message && e.windowStyle == 0) {
    const Rect r{kWindowX, kWindowTop, kWindowX + cw, kWindowTop + ch};
    RestoreLayerArea(e, out);
    out.Add(r.left, r.top, cw, ch);
    theApp->dirtyRect = r;
  } else if (mode == AppMode::Message) {
    // The hidden full-screen page shows the scene without text, which the stage does not hold.
    if (e.windowHidden == 0) {
      RestoreLayerArea(e, out);
      out.Add(22, 19, cw + 44 - 22, ch + 38 - 19);
    }
  } else if (mode == AppMode::LayerWait) {
    Rect box = LayerRect(e, 0);
    for (int k = 1; k < 5; ++k) {
      if (e.layerActive[k] != 0) box = Union(box, LayerRect(e, k));
    }
    box = Rect{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, 800), std::min(box.bottom, 600)};
    // The far corner is the box's right and bottom taken as a size from its corner: more than the box, never less.
    const Rect r{box.left, box.top, box.right + box.left, box.bottom + box.top};
    out.Add(r.left, r.top, r.right - r.left, r.bottom - r.top);
    theApp->dirtyRect = r;
    e.snowArea = LayerRect(e, 0);
  } else if (mode == AppMode::Balloon) {
    const Rect balloon{e.balloonX, e.balloonY, e.balloonX + e.balloonWidth + 30, e.balloonY + e.balloonHeight};
    const Rect r = Union(LayerRect(e, 0), balloon);
    RestoreLayerArea(e, out);
    out.Add(r.left, r.top, r.right - r.left, r.bottom - r.top);
    theApp->dirtyRect = r;
  } else {
    out.Add(0, 0, 800, 600);
    FullDirty();
    e.snowArea = LayerRect(e, 0);
  }
}

// Where the first layer, already tweened for this frame, would be blended by its level onto the screen with nothing
// clipped or scaled, wholly inside one of the restored areas; empty when it is drawn otherwise.
Rect FusableFirstLayer(const ScriptEngine& e, const Restores& restores, const Picture& screen, const Picture& stage) {
  const Picture* layer = OverlayLayers[0];
  const int v = e.layerMotion[kLevel][0];
  const Rect d = LayerRect(e, 0);
  const int sx = e.layerMotion[kSx][0], sy = e.layerMotion[kSy][0];
  const int w = d.right - d.left, h = d.bottom - d.top;
  const bool plain = v >= 1 && v <= 255 && w > 0 && h > 0 && w == e.layerMotion[kSw][0] && h == e.layerMotion[kSh][0] &&
                     d.left >= 0 && d.top >= 0 && d.right <= screen.Width() && d.bottom <= screen.Height() &&
                     screen.Width() == stage.Width() && screen.Height() == stage.Height() && sx >= 0 && sy >= 0 &&
                     sx + w <= layer->Width() && sy + h <= layer->Height();
  if (!plain) return Rect{};
  for (int i = 0; i < restores.count; ++i) {
    const Rect& r = restores.areas[i];
    if (r.left <= d.left && r.top <= d.top && r.right >= d.right && r.bottom >= d.bottom) return d;
  }
  return Rect{};
}

// The keyed copy of `r` from the stage, but for what lies inside `hole`.
void RestoreAround(Picture* screen, Picture* stage, const Rect& r, const Rect& hole) {
  const int top = std::max(r.top, hole.top), bottom = std::min(r.bottom, hole.bottom);
  if (top >= bottom || std::max(r.left, hole.left) >= std::min(r.right, hole.right)) {
    CopyArea(screen, stage, r.left, r.top, r.right - r.left, r.bottom - r.top);
    return;
  }
  CopyArea(screen, stage, r.left, r.top, r.right - r.left, top - r.top);
  CopyArea(screen, stage, r.left, top, hole.left - r.left, bottom - top);
  CopyArea(screen, stage, hole.right, top, r.right - hole.right, bottom - top);
  CopyArea(screen, stage, r.left, bottom, r.right - r.left, r.bottom - bottom);
}

// The planned areas restored, then the first layer drawn over them. A layer blended over the whole screen (a tint)
// is blended in the same pass as its area's copy from the stage, each row while it is still in the cache.
void RestoreThenFirstLayer(ScriptEngine& e, const Restores& restores) {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  Picture* layer = OverlayLayers[0];
  const bool drawn = layer != nullptr && screen != nullptr && e.layerActive[0] != 0;
  if (drawn) e.UpdateLayerTween(0);  // before its draw, as DrawLayerOnto does; the copies do not depend on it
  const Rect hole = drawn && stage != nullptr ? FusableFirstLayer(e, restores, *screen, *stage) : Rect{};
  auto* simd =
      hole.right > hole.left && screen->image != nullptr ? dynamic_cast<MmxImage*>(screen->image.get()) : nullptr;
  {
    // On this thread: the frame draws over the restored area and paints it next, and the stage's lines stay out of
    // the workers' caches, so the next write to the stage (text, a backdrop) need not take them back from there.
    const gfx::KeepOnCaller here;
    for (int i = 0; i < restores.count; ++i) {
      const Rect& r = restores.areas[i];
      if (simd != nullptr) {
        RestoreAround(screen, stage, r, hole);
      } else {
        CopyArea(screen, stage, r.left, r.top, r.right - r.left, r.bottom - r.top);
      }
    }
    if (simd != nullptr) {
      const int v = e.layerMotion[kLevel][0];
      const int sx = e.layerMotion[kSx][0], sy = e.layerMotion[kSy][0];
      const Rect source{sx, sy, sx + hole.right - hole.left, sy + hole.bottom - hole.top};
      if (simd->KeyedCopyThenBlendInOnePass(stage, layer, hole.left, hole.top, source, 0xFFFFFFu - Faded(v), Faded(v)))
        return;
      CopyArea(screen, stage, hole.left, hole.top, hole.right - hole.left, hole.bottom - hole.top);
    }
  }
  if (drawn) DrawTweenedLayer(e, 0, screen);
}

// One flake cell of the snow picture, faded in at its level and drawn at size x size.
void DrawFlake(Picture* screen, int x, int y, int size, int level) {
  const Rect cell{0, 0, 16, 16};
  const Size scaled{size, size};
  screen->BlitAlphaFaded(EnginePictures.snow, x, y, 0xFFFFFFu - Faded(level), Faded(level), &cell,
                         size == 16 ? nullptr : &scaled, nullptr);
}

// An additive cell of the click-wait picture, drawn only when it lies inside the picture.
bool CellInside(int sx, int sy, int w, int h) {
  Picture* p = EnginePictures.clickWait;
  return p != nullptr && sx >= 0 && sy >= 0 && sx + w <= p->Width() && sy + h <= p->Height();
}

}  // namespace

void ScriptEngine::DrawOverlayLayer(int layer, Picture* target) {
  if (layer >= 0 && layer < 5) DrawLayerOnto(*this, layer, target);
}

bool ScriptEngine::ComposeScreen() {
  if (screenEffect == 100) {
    DrawRipple(*this);
  } else {
    Restores restores;
    PlanRestore(*this, restores);
    RestoreThenFirstLayer(*this, restores);
    DrawSnow(0);
    for (int k = 1; k < 5; ++k) DrawLayer(*this, k);
  }
  if (shake.active != 0) FullDirty();
  return true;
}

bool ScriptEngine::DrawMessageWindow() {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* composite = EnginePictures.windowComposite;
  if (windowShown == 0 || screen == nullptr) return true;
  if (theApp->mode != AppMode::Message) {
    // The balloon: its own part of the composite at its place.
    const Rect r{0, 0, balloonWidth, balloonHeight};
    if (composite != nullptr) screen->BlitAlpha(composite, balloonX, balloonY, &r, nullptr, nullptr);
    return true;
  }
  if (windowStyle == 0) {
    if (composite != nullptr) screen->BlitAlpha(composite, kWindowX, kWindowTop, nullptr, nullptr, nullptr);
  } else {
    if (windowHidden != 0) return true;
    theApp->dirtyRect = Rect{220, 50, 768, 560};
  }
  DrawSystemIcons(hoveredButton, 0);
  if (iconBusy != 0) AnimateSystemIcons(hoveredButton);
  if (windowStyle == 0) {
    DrawClickWait(720, 525);
  } else {
    DrawClickWait(penX + 20, penY - 11);
  }
  return true;
}

void ScriptEngine::ResetClickWait() {
  clickWaitFading = 0;
  clickWaitCells = 0;
  std::fill(std::begin(clickWaitLevels), std::end(clickWaitLevels), int16_t{0});
  clickWaitStart = NowMs();
}

bool ScriptEngine::DrawClickWait(int x, int y) {
  if (modeStep != 3 || autoOn != 0) return true;
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* sheet = EnginePictures.clickWait;
  const uint32_t now = NowMs();
  if (clickWaitFading == 0) {
    if (now - clickWaitStart > 80) {
      clickWaitCells = std::min<uint32_t>(clickWaitCells + 1, kCells);
      clickWaitStart = now;
    }
    for (uint32_t i = 0; i < clickWaitCells && i < kCells; ++i) {
      int16_t& c = clickWaitLevels[i];
      const int sx = kCellW * int(i);
      // A new cell shows once enlarged, then settles at its place.
      if (c < 128) {
        if (CellInside(sx, 0, kCellW, 72))
          pixelBlender->AddAlphaScaled(screen, x - 2, y - 3, 74, 76, sheet, sx, 0, kCellW, 72, 508 - c);
      } else if (CellInside(sx, 0, kCellW, kCellH)) {
        pixelBlender->AddAlpha(screen, x, y, sheet, sx, 0, kCellW, kCellH, 508 - c);
      }
      c = static_cast<int16_t>(std::min(c + 128, 254));
    }
    if (clickWaitLevels[kCells - 1] >= 254) {
      clickWaitFading = 1;
      clickWaitStart = now;
    }
    return true;
  }
  const StepProgress fade = MeasureStep(now - clickWaitStart, 1000);
  if (fade.done) {
    ResetClickWait();
    return true;
  }
  for (int i = 0; i < kCells; ++i) {
    if (CellInside(kCellW * i, 0, kCellW, kCellH))
      pixelBlender->AddAlpha(screen, x, y, sheet, kCellW * i, 0, kCellW, kCellH, 255 - fade.stored);
  }
  return true;
}

bool ScriptEngine::DrawSnow(uint8_t flat) {
  // Only the flat snow of the logo and title exists; the projected kind is never switched on.
  if (flat != 1) return true;
  Picture* screen = Slot(PictureSlot::Screen);
  const uint32_t now = NowMs();
  constexpr int kUsed[3] = {32, 32, 4};
  constexpr int kMargin[3] = {8, 12, 16};
  constexpr int kSize[3] = {8, 12, 16};
  constexpr int kLevel[3] = {160, 200, 240};
  if (now - snowTick > 20) {
    snowTick = now;
    const Rect a = snowArea;
    auto fresh = [now] { return static_cast<uint32_t>(plat::CrtRandom::Next()) * now; };
    // An area narrower than a pixel still has one column to be born in.
    const auto span = static_cast<uint32_t>(std::max<int64_t>(1, int64_t(a.right) - a.left + 1));
    for (int g = 0; g < 3; ++g) {
      SnowFlakeGroup& group = snowFlakes.groups[g];
      for (int i = 0; i < kUsed[g]; ++i) {
        group.y[i] += group.speed[i];
        if (g == 2) group.x[i] += group.drift[i];
        const int m = kMargin[g];
        const bool inside =
            a.left <= group.x[i] && group.x[i] <= a.right - m && a.top <= group.y[i] && group.y[i] <= a.bottom - m;
        if (inside) continue;
        group.x[i] = a.left + static_cast<int32_t>(fresh() % span);
        group.y[i] = g == 2 ? a.top + 16 : a.top;
        group.drift[i] = static_cast<int32_t>(fresh() % 3u) - 1;
        group.speed[i] = static_cast<int32_t>(g == 0 ? 1 + (fresh() & 1u) : 1 + fresh() % 3u);
        group.cell[i] = 0;
      }
    }
  }
  if (screen == nullptr) return true;
  for (int g = 0; g < 3; ++g) {
    const SnowFlakeGroup& group = snowFlakes.groups[g];
    for (int i = 0; i < kUsed[g]; ++i) DrawFlake(screen, group.x[i], group.y[i], kSize[g], kLevel[g]);
  }
  return true;
}
