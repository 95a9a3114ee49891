// Shared set-up of the story-effect tests: the real program on the headless host with a manual clock, and pictures
// whose colours name them: pixel (x, y) of picture `id` is id << 21 | x << 10 | y, never the green key.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "scenario/script_engine.h"
#include "support/bmp_bytes.h"
#include "support/script_text.h"
#include "support/shell_harness.h"

namespace storyfx {

enum PictureId { kStageId = 1, kFrameId = 2, kBackUpId = 3, kPanId = 4, kScreenId = 5, kSkinId = 6 };

constexpr uint32_t Named(int id, int x, int y) { return uint32_t(id) << 21 | uint32_t(x) << 10 | uint32_t(y); }

struct Decoded {
  int id, x, y;
  bool operator==(const Decoded&) const = default;
};
inline Decoded Decode(uint32_t c) { return {int((c >> 21) & 7), int((c >> 10) & 0x7FF), int(c & 0x3FF)}; }
inline std::ostream& operator<<(std::ostream& os, const Decoded& d) {
  return os << "picture " << d.id << " at (" << d.x << ", " << d.y << ")";
}

inline void FillNamed(Picture* p, int id) {
  for (int y = 0; y < p->Height(); ++y)
    for (int x = 0; x < p->Width(); ++x) *p->image->PixelAddress(x, y) = Named(id, x, y);
}

inline Picture* NamedPicture(int id, int w = 800, int h = 600) {
  auto* p = new Picture();
  p->CreateKeyed(w, h);
  FillNamed(p, id);
  return p;
}

inline uint32_t Pixel(Picture* p, int x, int y) { return *p->image->PixelAddress(x, y) & 0x00FFFFFFu; }
inline Decoded At(Picture* p, int x, int y) { return Decode(Pixel(p, x, y)); }

// Both pictures 800x600 with the same colour bytes (the alpha byte is ignored).
inline bool SameStage(Picture* a, Picture* b) {
  if (a == nullptr || b == nullptr || a->Width() != 800 || b->Width() != 800) return false;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (Pixel(a, x, y) != Pixel(b, x, y)) return false;
  return true;
}

// The picture is the named picture `id` everywhere.
inline bool IsNamed(Picture* p, int id) {
  if (p == nullptr || p->Width() < 800) return false;
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 5)
      if (Pixel(p, x, y) != Named(id, x, y)) return false;
  return true;
}

inline std::unique_ptr<Picture> CopyOf(Picture* p) {
  auto c = std::make_unique<Picture>();
  c->image->Create(p->Width(), p->Height());
  std::memcpy(c->image->pixels, p->image->pixels, size_t(p->Width()) * p->Height() * 4);
  return c;
}

inline void Replace(Picture*& slot, Picture* picture) {
  delete slot;
  slot = picture;
}

class StoryEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    // A mask that only mask06 carries: a horizontal ramp.
    h.WriteGameFile("bmp/mask06.bmp",
                    bmptest::MakeBmp24(800, 600, [](int x, int) { return uint32_t(x * 255 / 799) * 0x010101u; }));
    h.WriteGameFile("script/fx.s", testsupport::StoredScript(R"(
        Transition code=39 time=1000
        SetVar var=1 value=7
      hold:
        Jump target=hold
    )"));
    h.WriteGameFile("script/idle.s", testsupport::StoredScript("hold:\nJump target=hold"));
    ASSERT_EQ(h.Start(), StartResult::Running);
    engine = theScriptEngine;
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->LoadScript("idle.s"), nullptr);  // the interpreter idles between the modes
    theSettings.skipWaits = theSettings.skipScreenEffects = theSettings.skipLayerAnimations = 0;
    engine->skipWaits = 0;
    FillNamed(PictureTable[PictureSlot::Stage], kStageId);
    FillNamed(PictureTable[PictureSlot::Screen], kScreenId);
    Replace(PictureTable[PictureSlot::BaseFrame], NamedPicture(kFrameId));
    Replace(PictureTable[PictureSlot::BackUp], NamedPicture(kBackUpId));
  }

  Picture* Stage() { return PictureTable[PictureSlot::Stage]; }
  Picture* Screen() { return PictureTable[PictureSlot::Screen]; }
  Picture* Frame() { return PictureTable[PictureSlot::BaseFrame]; }
  uint32_t Now() { return h.host().clock.NowMs(); }
  AppMode Mode() { return theApp->mode; }

  // The mode entered as its opcode leaves it.
  void Enter(AppMode mode) {
    engine->modeStep = 0;
    theApp->mode = mode;
  }
  // Passes until the interpreter has the frame again; the count of passes, or -1 after `max`.
  int FramesToScript(int max, uint32_t advance) {
    for (int n = 1; n <= max; ++n) {
      h.Frame(advance);
      if (Mode() == AppMode::Script) return n;
    }
    return -1;
  }

  mvtest::ShellHarness h;
  ScriptEngine* engine = nullptr;
};

}  // namespace storyfx
