// The story's screen composition with a manual clock and pictures whose colours name them: the area restored per
// mode, the overlay layers by level and depth, the ripple, the click-wait mark over time, the flat snow, the window
// fade-in and the text backdrop.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/crt_random.h"
#include "story_effects_support.h"

namespace plat {
// Rectangles compared and printed for the tests' tables.
inline bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace plat

namespace {

using namespace storyfx;

// A picture of one colour with its alpha byte, and the depth a bitmap of that kind would give it.
Picture* Solid(int w, int h, uint32_t argb, uint32_t depth = 24) {
  auto* p = new Picture();
  p->CreateKeyed(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *p->image->PixelAddress(x, y) = argb;
  p->image->bitDepth = depth;
  return p;
}

class Composition : public StoryEffects {
 protected:
  void SetUp() override {
    StoryEffects::SetUp();
    for (auto& layer : OverlayLayers) Replace(layer, nullptr);
    std::fill(std::begin(engine->layerActive), std::end(engine->layerActive), uint8_t{0});
    std::fill(std::begin(engine->fading), std::end(engine->fading), uint8_t{0});
    std::fill(std::begin(engine->tweenTime), std::end(engine->tweenTime), 0u);
    engine->screenEffect = 0;
    engine->shake.active = 0;
  }
  // Layer k drawn at (x, y) at w x h from the source (0, 0, sw, sh), at a level.
  void Place(int k, int x, int y, int w, int h, int sw, int sh, int level) {
    auto& m = engine->layerMotion;
    m[9][k] = int16_t(x), m[10][k] = int16_t(y), m[11][k] = int16_t(w), m[12][k] = int16_t(h);
    m[13][k] = m[14][k] = 0, m[15][k] = int16_t(sw), m[16][k] = int16_t(sh);
    m[17][k] = int16_t(level);
  }
  void Composite(int w, int h) {
    Replace(EnginePictures.windowComposite, Solid(w, h, 0));
    Replace(EnginePictures.windowSkin, Solid(w, h, 0));
  }
  bool FromStage(int x, int y) { return At(Screen(), x, y) == (Decoded{kStageId, x, y}); }
  bool Kept(int x, int y) { return At(Screen(), x, y) == (Decoded{kScreenId, x, y}); }
  int Red(int x, int y) { return int(Pixel(Screen(), x, y) >> 16); }
};

TEST_F(Composition, EachModeRestoresItsOwnArea) {
  struct Case {
    const char* name;
    AppMode mode;
    uint8_t style, hidden;
    Rect restored;  // empty: nothing
    Rect dirty;     // left -1: not set
    Rect snow;      // left -1: not set
  };
  const Rect none{-1, -1, -1, -1};
  const Case cases[] = {
      {"message", AppMode::Message, 0, 0, {9, 429, 792, 600}, {9, 429, 792, 600}, none},
      {"vertical", AppMode::Message, 1, 0, {22, 19, 800, 600}, none, none},
      {"vertical hidden", AppMode::Message, 1, 1, {0, 0, 0, 0}, none, none},
      // Layer 0 (100, 50)-(300, 250) and the running layer 2 (250, 200)-(400, 300); layer 3 is not running.
      {"layer wait", AppMode::LayerWait, 0, 0, {100, 50, 500, 350}, {100, 50, 500, 350}, {100, 50, 300, 250}},
      {"balloon", AppMode::Balloon, 0, 0, {100, 50, 380, 250}, {100, 50, 380, 250}, none},
      {"wait", AppMode::Wait, 0, 0, {0, 0, 800, 600}, {0, 0, 800, 600}, {100, 50, 300, 250}},
  };
  Composite(783, 171);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.style != 0) Composite(756, 562);
    FillNamed(Screen(), kScreenId);
    Place(0, 100, 50, 200, 200, 200, 200, 0);
    Place(2, 250, 200, 150, 100, 150, 100, 0);
    Place(3, 0, 0, 800, 600, 800, 600, 0);
    engine->layerActive[2] = 1;
    engine->balloonX = 120, engine->balloonY = 60, engine->balloonWidth = 230, engine->balloonHeight = 100;
    engine->windowStyle = c.style;
    engine->windowHidden = c.hidden;
    engine->snowArea = none;
    theApp->dirtyRect = none;
    theApp->mode = c.mode;
    engine->ComposeScreen();
    const Rect r = c.restored;
    if (r.right > r.left) {
      EXPECT_TRUE(FromStage(r.left, r.top));
      EXPECT_TRUE(FromStage(r.right - 1, r.bottom - 1));
      if (r.left > 0) {
        EXPECT_TRUE(Kept(r.left - 1, r.top));
      }
      if (r.top > 0) {
        EXPECT_TRUE(Kept(r.left, r.top - 1));
      }
      if (r.right < 800) {
        EXPECT_TRUE(Kept(r.right, r.bottom - 1));
      }
      if (r.bottom < 600) {
        EXPECT_TRUE(Kept(r.right - 1, r.bottom));
      }
    } else {
      EXPECT_TRUE(IsNamed(Screen(), kScreenId));
    }
    EXPECT_EQ(theApp->dirtyRect, c.dirty);
    EXPECT_EQ(engine->snowArea, c.snow);
    engine->windowHidden = 0;
  }
  // A running shake marks the whole screen whatever the mode restored.
  engine->windowStyle = 0;
  Composite(783, 171);
  engine->shake.active = 1;
  theApp->mode = AppMode::Message;
  engine->ComposeScreen();
  EXPECT_EQ(theApp->dirtyRect, (Rect{0, 0, 800, 600}));
}

// A white layer over a grey (128) stage, source 100 x 100 drawn at (100, 100) at 200 x 200: the red at the source's
// own size (150, 150) and in the scaled part only (250, 250) tells how it was drawn. Even a weight of 1 shows, as
// the stage's part drops to 127.
TEST_F(Composition, LayersByLevelAndDepth) {
  struct Case {
    int layer, depth, level;
    int nearLow, nearHigh;  // red at (150, 150)
    bool scaledPart;        // (250, 250) drawn like (150, 150)
  };
  const Case cases[] = {
      {0, 24, 0, 128, 128, false},  {0, 24, 1, 126, 127, true},    {0, 24, 2, 126, 127, true},
      {0, 24, 255, 253, 255, true}, {0, 24, 256, 255, 255, false}, {0, 32, 1, 126, 127, true},
      {1, 24, 1, 126, 127, true},   {1, 32, 0, 128, 128, false},   {1, 32, 1, 128, 128, false},
      {1, 32, 2, 126, 127, true},   {1, 32, 255, 252, 255, true},  {1, 32, 256, 255, 255, false},
      {4, 32, 128, 185, 195, true}, {3, 24, 128, 185, 195, true},
  };
  PictureTable[PictureSlot::Stage]->FillRect(0, 0, 800, 600, 0x808080);
  theApp->mode = AppMode::Wait;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layer " << c.layer << ", " << c.depth << " bits, level " << c.level);
    for (auto& layer : OverlayLayers) Replace(layer, nullptr);
    std::fill(std::begin(engine->layerActive), std::end(engine->layerActive), uint8_t{0});
    Replace(OverlayLayers[c.layer], Solid(100, 100, 0xFFFFFFFFu, uint32_t(c.depth)));
    engine->layerActive[c.layer] = 1;
    Place(c.layer, 100, 100, 200, 200, 100, 100, c.level);
    engine->ComposeScreen();
    const int near = Red(150, 150);
    EXPECT_GE(near, c.nearLow);
    EXPECT_LE(near, c.nearHigh);
    EXPECT_EQ(Red(250, 250), c.scaledPart ? near : 128);
    EXPECT_EQ(Red(99, 150), 128);
  }
  // A layer that is not running, or has no picture, is not drawn.
  engine->layerActive[3] = 0;
  engine->ComposeScreen();
  EXPECT_EQ(Red(150, 150), 128);
  Replace(OverlayLayers[3], nullptr);
  engine->layerActive[3] = 1;
  engine->ComposeScreen();
  EXPECT_EQ(Red(150, 150), 128);
}

// A blended layer over a grey stage looks the same in every frame of the modes that restore only part of the screen:
// what the layer covers is put back before it is drawn again, so it does not thicken towards opaque.
TEST_F(Composition, BlendedLayersKeepTheirLevelFrameAfterFrame) {
  struct Case {
    const char* name;
    AppMode mode;
    uint8_t style;
    int layer;
  };
  const Case cases[] = {{"message", AppMode::Message, 0, 0},
                        {"message, layer 2", AppMode::Message, 0, 2},
                        {"vertical", AppMode::Message, 1, 4},
                        {"balloon, layer 1", AppMode::Balloon, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Composite(c.style == 0 ? 783 : 300, c.style == 0 ? 171 : 200);
    Stage()->FillRect(0, 0, 800, 600, 0x808080);
    Screen()->FillRect(0, 0, 800, 600, 0x808080);
    for (auto& layer : OverlayLayers) Replace(layer, nullptr);
    std::fill(std::begin(engine->layerActive), std::end(engine->layerActive), uint8_t{0});
    Replace(OverlayLayers[c.layer], Solid(100, 100, 0xFFFFFFFFu));
    engine->layerActive[c.layer] = 1;
    Place(c.layer, 500, 50, 100, 100, 100, 100, 96);
    engine->windowStyle = c.style;
    engine->windowHidden = 0;
    engine->balloonX = 10, engine->balloonY = 300, engine->balloonWidth = 100, engine->balloonHeight = 50;
    theApp->mode = c.mode;
    engine->ComposeScreen();
    const int once = Red(550, 100);
    EXPECT_GT(once, 128);
    EXPECT_LT(once, 200);
    for (int frame = 0; frame < 30; ++frame) engine->ComposeScreen();
    EXPECT_EQ(Red(550, 100), once);
    EXPECT_EQ(Red(499, 100), 128);
  }
}

// The first layer blended over the area restored from the stage gives the same screen whether the restore and the
// blend run in one pass (the vector form) or one after the other (the plain form): where the stage holds the key the
// layer goes over what the screen kept. Layers over the whole screen and over parts, from elsewhere in their
// pictures, inside the mode's areas, across their edges, over no area, past the screen and scaled.
TEST_F(Composition, TheFirstLayerOverTheRestoredSceneIsTheRestoreThenTheBlend) {
  struct Case {
    const char* name;
    AppMode mode;
    uint8_t style, hidden;
    int x, y, w, h, sx, sy, sw, sh, level;
    int toX = -1, toY = -1;  // where its finished motion takes it (-1: it does not move)
  };
  const Case cases[] = {
      {"wait, a tint", AppMode::Wait, 0, 0, 0, 0, 800, 600, 0, 0, 800, 600, 96},
      {"wait, a tint at level 1", AppMode::Wait, 0, 0, 0, 0, 800, 600, 0, 0, 800, 600, 1},
      {"wait, a tint at level 255", AppMode::Wait, 0, 0, 0, 0, 800, 600, 0, 0, 800, 600, 255},
      {"wait, a part from elsewhere", AppMode::Wait, 0, 0, 120, 80, 301, 203, 40, 30, 301, 203, 96},
      {"wait, past the screen's right", AppMode::Wait, 0, 0, 700, 10, 200, 100, 0, 0, 200, 100, 96},
      {"wait, scaled", AppMode::Wait, 0, 0, 10, 10, 400, 300, 0, 0, 200, 150, 96},
      {"layer wait, a part", AppMode::LayerWait, 0, 0, 120, 80, 300, 200, 40, 30, 300, 200, 160},
      {"layer wait, moved off the area", AppMode::LayerWait, 0, 0, 0, 0, 200, 150, 0, 0, 200, 150, 160, 400, 300},
      {"message, a tint", AppMode::Message, 0, 0, 0, 0, 800, 600, 0, 0, 800, 600, 128},
      {"message, across the window's top", AppMode::Message, 0, 0, 100, 380, 200, 100, 0, 0, 200, 100, 96},
      {"vertical, a tint", AppMode::Message, 1, 0, 0, 0, 800, 600, 0, 0, 800, 600, 96},
      {"vertical hidden, nothing restored", AppMode::Message, 1, 1, 0, 0, 800, 600, 0, 0, 800, 600, 96},
      {"balloon, a part", AppMode::Balloon, 0, 0, 50, 60, 200, 150, 0, 0, 200, 150, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> screens[2];
    for (const ImageForm form : {ImageForm::Plain, ImageForm::Mmx}) {
      auto fresh = [form](int id) {
        auto p = std::make_unique<Picture>(form);
        p->CreateKeyed(800, 600);
        FillNamed(p.get(), id);
        return p;
      };
      auto stage = fresh(kStageId), screen = fresh(kScreenId);
      for (int y = 0; y < 600; ++y)
        for (int x = (y * 3) % 5; x < 800; x += 5) *stage->image->PixelAddress(x, y) = 0x00FF00u;
      std::swap(Stage()->image, stage->image);
      std::swap(Screen()->image, screen->image);
      Replace(OverlayLayers[0], fresh(kSkinId).release());
      engine->layerActive[0] = 1;
      Place(0, c.x, c.y, c.w, c.h, c.sw, c.sh, c.level);
      engine->layerMotion[13][0] = int16_t(c.sx), engine->layerMotion[14][0] = int16_t(c.sy);
      engine->tweenTime[0] = 0;
      if (c.toX >= 0) {
        // The area restored is where the layer was; it is drawn where the motion ends.
        for (int i = 0; i < 8; ++i)
          engine->layerMotion[i][0] = engine->layerMotion[18 + i][0] = engine->layerMotion[9 + i][0];
        engine->layerMotion[18][0] = int16_t(c.toX), engine->layerMotion[19][0] = int16_t(c.toY);
        engine->type = 0;
        engine->tweenTime[0] = 100;
        engine->timerStart[0] = Now() - 1000;
      }
      Composite(c.style == 0 ? 783 : 300, c.style == 0 ? 171 : 200);
      engine->windowStyle = c.style;
      engine->windowHidden = c.hidden;
      engine->balloonX = 30, engine->balloonY = 100, engine->balloonWidth = 150, engine->balloonHeight = 80;
      theApp->mode = c.mode;
      engine->ComposeScreen();
      auto& shot = screens[form == ImageForm::Mmx];
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) shot.push_back(Pixel(Screen(), x, y));
    }
    EXPECT_TRUE(screens[0] == screens[1]);
  }
}

TEST_F(Composition, RippleShiftsRowsBySineOfRowAndPhase) {
  engine->screenEffect = 100;
  engine->duration = 0;
  Replace(OverlayLayers[0], Solid(800, 600, 0xFFFFFFFFu));
  engine->layerActive[0] = 1;
  Place(0, 0, 0, 800, 600, 800, 600, 256);
  theApp->mode = AppMode::Wait;
  engine->ComposeScreen();
  // Row 90: 32 to the right, its first 32 pixels keep the screen; row 270: 32 to the left, its last 32 kept.
  EXPECT_EQ(At(Screen(), 32, 90), (Decoded{kStageId, 0, 90}));
  EXPECT_EQ(At(Screen(), 799, 90), (Decoded{kStageId, 767, 90}));
  EXPECT_TRUE(Kept(31, 90));
  EXPECT_EQ(At(Screen(), 0, 270), (Decoded{kStageId, 32, 270}));
  EXPECT_TRUE(Kept(768, 270));
  EXPECT_EQ(At(Screen(), 5, 0), (Decoded{kStageId, 5, 0}));
  EXPECT_EQ(engine->duration, 2);  // no layer is drawn over the ripple
}

// The mark's picture: cell i opaque grey 64 only in its own band of columns 8i to 8i + 8, so each cell's level reads
// from the band's middle: 63 x L >> 8 (508 -> 125, 380 -> 93, 254 -> 62, 128 -> 31).
class ClickWait : public Composition {
 protected:
  void SetUp() override {
    Composition::SetUp();
    Picture* sheet = Solid(560, 73, 0x0000FF00u);
    for (int i = 0; i < 8; ++i) sheet->FillRect(70 * i + 8 * i, 0, 8, 73, 0x404040);
    for (int y = 0; y < 73; ++y)
      for (int x = 0; x < 560; ++x)
        if ((*sheet->image->PixelAddress(x, y) & 0xFFFFFF) == 0x404040)
          *sheet->image->PixelAddress(x, y) |= 0xFF000000u;
    Replace(EnginePictures.clickWait, sheet);
    engine->modeStep = 3;
    engine->autoOn = 0;
    engine->ResetClickWait();
  }
  // The frame's mark at (720, 525) on a black screen: the red of each band, by cell.
  std::vector<int> Draw(uint32_t advance) {
    h.host().clock.Set(Now() + advance);
    Screen()->FillRect(0, 0, 800, 600, 0);
    engine->DrawClickWait(720, 525);
    std::vector<int> bands;
    for (int i = 0; i < 8; ++i) bands.push_back(Red(720 + 8 * i + 4, 525 + 36));
    return bands;
  }
};

TEST_F(ClickWait, CellsBuildUpEnlargedThenFadeOverOneSecond) {
  using Bands = std::vector<int>;
  EXPECT_EQ(Draw(80), (Bands{0, 0, 0, 0, 0, 0, 0, 0}));  // not more than 80 ms yet
  EXPECT_EQ(Draw(1), (Bands{125, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_GT(Red(720 - 2, 525 - 3 + 40), 0) << "the first showing is enlarged to 74 x 76 from (718, 522)";
  EXPECT_EQ(Draw(1), (Bands{93, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Red(718, 562), 0);
  EXPECT_EQ(Draw(80), (Bands{62, 125, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Draw(1), (Bands{62, 93, 0, 0, 0, 0, 0, 0}));
  for (int i = 0; i < 6; ++i) Draw(81);
  // The eighth cell settling starts the fade at once; it never shows at 254 before the fade.
  EXPECT_EQ(Draw(1), (Bands{62, 62, 62, 62, 62, 62, 62, 93}));
  EXPECT_EQ(engine->clickWaitFading, 1);
  // The fade: level 255 - elapsed x 255 / 1000, all eight cells.
  EXPECT_EQ(Draw(1), (Bands{62, 62, 62, 62, 62, 62, 62, 62}));
  EXPECT_EQ(Draw(500), (Bands{31, 31, 31, 31, 31, 31, 31, 31}));
  EXPECT_EQ(Draw(498), (Bands{0, 0, 0, 0, 0, 0, 0, 0}));  // level 1 adds nothing visible
  EXPECT_EQ(engine->clickWaitFading, 1);
  EXPECT_EQ(Draw(1), (Bands{0, 0, 0, 0, 0, 0, 0, 0}));  // the end: nothing, and the build starts again
  EXPECT_EQ(engine->clickWaitFading, 0);
  EXPECT_EQ(engine->clickWaitCells, 0u);
  EXPECT_EQ(Draw(81), (Bands{125, 0, 0, 0, 0, 0, 0, 0}));
  // A frame after a stall of days still ends the fade instead of wrapping its level.
  for (int i = 0; i < 9; ++i) Draw(81);
  ASSERT_EQ(engine->clickWaitFading, 1);
  EXPECT_EQ(Draw(0x7FFFFFFFu), (Bands{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(engine->clickWaitFading, 0);
}

TEST_F(ClickWait, NothingWithAutoOnWhileTypingOrWithoutThePicture) {
  struct Case {
    const char* name;
    uint8_t autoOn, step;
    bool sheet;
  };
  for (const Case c : {Case{"auto", 1, 3, true}, Case{"typing", 0, 2, true}, Case{"no picture", 0, 3, false}}) {
    SCOPED_TRACE(c.name);
    engine->autoOn = c.autoOn;
    engine->modeStep = c.step;
    if (!c.sheet) Replace(EnginePictures.clickWait, new Picture());
    engine->ResetClickWait();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Draw(81), (std::vector<int>(8, 0)));
  }
  // A sheet narrower than eight cells draws only the cells inside it.
  engine->autoOn = 0;
  engine->modeStep = 3;
  Replace(EnginePictures.clickWait, Solid(140, 73, 0xFF404040u));
  engine->ResetClickWait();
  for (int i = 0; i < 3; ++i) Draw(81);
  EXPECT_GT(Red(725, 561), 0);
  Replace(EnginePictures.clickWait, Solid(100, 73, 0xFF404040u));
  engine->ResetClickWait();
  for (int i = 0; i < 3; ++i) Draw(81);
  EXPECT_EQ(Red(725, 561), 62) << "cell 0 only, cell 1 reaches past the picture";
}

// Flat snow over a black screen with a white flake picture.
TEST_F(Composition, FlatSnowMovesEvery20MsAndIsBornAgainAtTheTop) {
  Replace(EnginePictures.snow, Solid(16, 16, 0xFFFFFFFFu));
  engine->snowArea = Rect{0, 0, 800, 600};
  SnowFlakeGroup& c = engine->snowFlakes.groups[2];
  SnowFlakeGroup& a = engine->snowFlakes.groups[0];
  for (int i = 0; i < 4; ++i) c.x[i] = 100 + 100 * i, c.y[i] = 200, c.speed[i] = 2, c.drift[i] = i % 3 - 1;
  a.x[0] = 50, a.y[0] = 600 - 8, a.speed[0] = 1;  // about to leave the area
  engine->snowTick = Now();
  auto frame = [&](uint32_t advance) {
    h.host().clock.Set(Now() + advance);
    Screen()->FillRect(0, 0, 800, 600, 0);
    engine->DrawSnow(1);
  };
  frame(20);
  EXPECT_EQ(c.y[0], 200) << "not more than 20 ms";
  EXPECT_GT(Red(108, 208), 200);  // group C at 16 x 16, level 240
  frame(1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.y[i], 202);
    EXPECT_EQ(c.x[i], 100 + 100 * i + i % 3 - 1) << "group C drifts";
  }
  EXPECT_EQ(a.y[0], 0) << "group A reborn at the top";
  EXPECT_GE(a.speed[0], 1);
  EXPECT_LE(a.speed[0], 2);
  EXPECT_GE(a.x[0], 0);
  EXPECT_LE(a.x[0], 800);
  // Seeded, the rebirths repeat exactly.
  auto reborn = [&, flakes = engine->snowFlakes, at = Now()] {
    engine->snowFlakes = flakes;
    engine->snowTick = at;
    h.host().clock.Set(at);
    plat::CrtRandom::Seed(7);
    a.x[0] = 50, a.y[0] = 592, a.speed[0] = 1;
    c.y[3] = 600 - 16;
    frame(21);
    return std::vector<int>{a.x[0], a.y[0], a.speed[0], a.drift[0], c.x[3], c.y[3], c.speed[3]};
  };
  const std::vector<int> first = reborn();
  EXPECT_EQ(first[1], 0);
  EXPECT_EQ(first[5], 16) << "group C is born 16 below the top";
  EXPECT_EQ(reborn(), first);
}

TEST_F(Composition, SnowZeroDrawsNothing) {
  Replace(EnginePictures.snow, Solid(16, 16, 0xFFFFFFFFu));
  const std::vector<int> before{engine->snowFlakes.groups[0].y[0], engine->snowFlakes.groups[2].y[0]};
  for (int i = 0; i < 5; ++i) {
    h.host().clock.Set(Now() + 30);
    engine->DrawSnow(0);
  }
  EXPECT_TRUE(IsNamed(Screen(), kScreenId));
  EXPECT_EQ(before, (std::vector<int>{engine->snowFlakes.groups[0].y[0], engine->snowFlakes.groups[2].y[0]}));
}

// The backdrop (black, opaque) with the empty vertical window (white) at (22, 19) fades in over the screen.
TEST_F(Composition, WindowFadeInLevelsAndEnd) {
  Replace(EnginePictures.selectBase, Solid(800, 600, 0xFF000000u, 32));
  Replace(EnginePictures.windowComposite, Solid(100, 50, 0xFFFFFFFFu, 32));
  Screen()->FillRect(0, 0, 800, 600, 0xC80000);
  engine->screenEffect = 1;
  Enter(AppMode::WindowFadeIn);
  const uint32_t start = Now();
  struct Row {
    uint32_t at;
    int level;
  };
  for (const Row r : {Row{0, 0}, Row{250, 127}, Row{499, 254}}) {
    SCOPED_TRACE(r.at);
    h.host().clock.Set(start + r.at);
    engine->RunWindowFadeIn();
    EXPECT_EQ(engine->level, r.level);
    EXPECT_EQ(engine->modeStep, 1);
    EXPECT_NEAR(Red(5, 5), 200 * (255 - r.level) / 255, 2);
  }
  EXPECT_EQ(engine->screenEffect, 0);
  h.host().clock.Set(start + 500);
  engine->RunWindowFadeIn();
  EXPECT_EQ(engine->level, 255);
  EXPECT_EQ(engine->modeStep, 2);
  engine->RunWindowFadeIn();
  EXPECT_EQ(Mode(), AppMode::Script);
  EXPECT_EQ(engine->modeStep, 0);
  EXPECT_EQ(engine->windowShown, 1);
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(Pixel(Stage(), 5, 5), 0u);
  EXPECT_EQ(Pixel(Stage(), 30, 30), 0xFFFFFFu);
  EXPECT_EQ(Pixel(Screen(), 30, 30), 0xFFFFFFu);
  EXPECT_EQ(Pixel(EnginePictures.workCopy, 5, 5), 0xC80000u) << "the work copy keeps the screen from before";

  // Ctrl ends it at once; a missing composite and backdrop leave the kept screen, and the mode goes on.
  Replace(EnginePictures.windowComposite, nullptr);
  Replace(EnginePictures.selectBase, nullptr);
  FillNamed(Screen(), kScreenId);
  Enter(AppMode::WindowFadeIn);
  theMouseState->ctrl = 1;
  engine->RunWindowFadeIn();
  theMouseState->ctrl = 0;
  EXPECT_EQ(engine->modeStep, 2);
  engine->RunWindowFadeIn();
  EXPECT_EQ(Mode(), AppMode::Script);
  EXPECT_TRUE(IsNamed(Stage(), kScreenId));
}

TEST_F(Composition, SelectBackdropPutsTheKeptSceneBack) {
  Replace(EnginePictures.selectBase, Solid(800, 600, 0x80000000u, 32));
  engine->windowShown = 1;
  // Without the kept scene the stage stays and the stage being built is the backdrop over black.
  Replace(EnginePictures.workCopy, nullptr);
  Enter(AppMode::SelectBackdrop);
  engine->RunSelectBackdrop();
  EXPECT_EQ(Mode(), AppMode::Script);
  EXPECT_EQ(engine->windowShown, 0);
  EXPECT_TRUE(IsNamed(Stage(), kStageId));
  ASSERT_NE(Frame(), nullptr);
  EXPECT_EQ(Pixel(Frame(), 400, 300), 0u);
  // With it, the stage is the scene and the stage being built is the scene darkened by the backdrop.
  Replace(EnginePictures.workCopy, NamedPicture(kBackUpId));
  Enter(AppMode::SelectBackdrop);
  engine->RunSelectBackdrop();
  EXPECT_TRUE(IsNamed(Stage(), kBackUpId));
  const uint32_t scene = Named(kBackUpId, 400, 300), built = Pixel(Frame(), 400, 300);
  EXPECT_LT(built >> 16 & 0xFF, (scene >> 16 & 0xFF) + 1);
  EXPECT_NE(built, scene);
  EXPECT_EQ(theApp->dirtyRect, (Rect{0, 0, 800, 600}));
  EXPECT_EQ(engine->modeStep, 0);
}

}  // namespace
