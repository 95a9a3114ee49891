// The message window's busiest work: a whole page shown at once (speaker, three full lines with a ruby and a size
// run) with the real fonts, glyph cache cold and warm; then whole frames (App::RunFrame and the paint into the window
// image) over two running overlay layers with an icon hovered: a glyph typed, a page at once, and an idle click
// wait. All against one memcpy of the 800x600 frame in the same run; goal for a frame at most 10.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/window_proc.h"
#include "bench/bench_util.h"
#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/cp932.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/glyph_source.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "scenario/script_engine.h"

namespace {

std::string Sjis(const char* utf8) { return plat::Utf8ToCp932(utf8).value_or(std::string{}); }

}  // namespace

int main() {
  auto host = plat::MakeHeadlessHost();
  host->dialogs.quiet = true;
  host->glyphs = plat::MakeFreeTypeGlyphSource();
  host->files = plat::MakePosixFiles("/nonexistent");  // no game data: the system pictures stay empty
  host->Install();
  theApp = new App(nullptr, nullptr);
  theTextFont = new TextFont();
  if (!theTextFont->Create(26, FontKind::Mincho)) return 1;
  theScriptEngine = new ScriptEngine(nullptr);
  ScriptEngine& engine = *theScriptEngine;
  for (Picture** p : {&EnginePictures.windowSkin, &EnginePictures.windowComposite}) {
    delete *p;
    *p = new Picture();
    (*p)->CreateKeyed(783, 171);
    (*p)->FillRect(0, 0, 783, 171, 0x1C2440);
  }
  theSettings.textSpeed = 100;

  // Three lines of 46 bytes: a ruby on the first, a "#s" run on the second.
  const std::string speaker = Sjis("カド");
  const std::string text = Sjis("今日も<雪<ゆき>が降っていて、窓の外は白い景色ばかりだ。") +
                           Sjis("#s20#小さな声で#s26#、そっと呟いた言葉は白い息になって消えた。") +
                           Sjis("遠くの山まで続く雪原を見つめながら、彼女は静かに笑った。");
  auto page = [&] {
    engine.speakerName = speaker;
    engine.modeStep = 0;
    theApp->mode = AppMode::Message;
    for (int i = 0; i < 3; ++i) engine.RunMessageWindow(text.c_str());
  };
  page();
  if (engine.modeStep != 3) {
    std::printf("the page did not complete\n");
    return 1;
  }

  const double frame = bench::MemcpyNs(800 * 600 * 4);
  const double warm = bench::Time(page, 20, 7);
  // Cold: a new glyph source and font before every page (made outside the timing), so every glyph is rasterised.
  std::unique_ptr<plat::GlyphSource> fresh;
  double cold = 1e300;
  for (int round = 0; round < 7; ++round) {
    delete theTextFont;
    fresh = plat::MakeFreeTypeGlyphSource();
    plat::host().glyphs = fresh.get();
    theTextFont = new TextFont();
    theTextFont->Create(26, FontKind::Mincho);
    const auto t0 = std::chrono::steady_clock::now();
    page();
    const auto t1 = std::chrono::steady_clock::now();
    cold = std::min(cold, std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  std::printf("memcpy of an 800x600 frame: %.1f us\n", frame / 1000);
  std::printf("whole page, warm cache: %.1f us = %.2f x the frame copy (goal at most 4)\n", warm / 1000, warm / frame);
  std::printf("whole page, cold cache: %.1f us = %.2f x the frame copy\n", cold / 1000, cold / frame);

  // Whole frames: the stage under layer 0 (800x600, 24 bits, level 96) and layer 1 (400x300, 32 bits, fading in),
  // generated icon and click-wait sheets, the pointer on Skip, the frame painted into the window image.
  theApp->window = &host->window;
  theMouseState = new MouseState();
  theKeyState = new KeyState();
  theMouseState->x = 535, theMouseState->y = 450;
  auto put = [](Picture*& slot, std::unique_ptr<Picture> p) {
    delete slot;
    slot = p.release();
  };
  put(PictureTable[PictureSlot::Stage], bench::NoisePicture(800, 600, 1));
  put(PictureTable[PictureSlot::Screen], bench::NoisePicture(800, 600, 2));
  put(OverlayLayers[0], bench::NoisePicture(800, 600, 3));
  put(OverlayLayers[1], bench::NoisePicture(400, 300, 4, 0, true));
  OverlayLayers[1]->image->bitDepth = 32;
  put(EnginePictures.systemIcons, bench::NoisePicture(333, 192, 5, 0, true));
  put(EnginePictures.clickWait, bench::NoisePicture(560, 73, 6, 0, true));
  const int16_t geometry[2][4] = {{0, 0, 800, 600}, {100, 100, 400, 300}};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 4; ++i) engine.layerMotion[9 + i][k] = geometry[k][i];
    engine.layerMotion[13][k] = engine.layerMotion[14][k] = 0;
    engine.layerMotion[15][k] = geometry[k][2], engine.layerMotion[16][k] = geometry[k][3];
    engine.layerActive[k] = 1;
  }
  engine.layerMotion[17][0] = 96;
  engine.layerMotion[17][1] = 1;
  engine.fading[1] = 1;
  engine.fadeStart[1] = host->clock.NowMs();
  engine.fadeTime[1] = 1000000;  // half-way levels for the whole run
  host->clock.Set(host->clock.NowMs() + 500000);
  auto frameFrom = [&](uint8_t step) {
    engine.modeStep = step;
    if (step == 2) {
      engine.textIndex = 0, engine.lineBytes = 0, engine.penX = 62, engine.penY = 480;
    }
    theApp->mode = AppMode::Message;
    theApp->RunFrame();
    WindowProc(&host->window, WindowMessage::Paint);
  };
  engine.speakerName.clear();
  theSettings.textSpeed = 50;
  const double typed = bench::Time([&] { frameFrom(2); });
  theSettings.textSpeed = 100;
  const double whole = bench::Time([&] { frameFrom(2); });
  frameFrom(2);
  const double idle = bench::Time([&] { frameFrom(3); });
  std::printf("frame, a glyph typed: %.1f us = %.2f x the frame copy (goal at most 10)\n", typed / 1000, typed / frame);
  std::printf("frame, a page at once: %.1f us = %.2f x the frame copy (goal at most 10)\n", whole / 1000,
              whole / frame);
  std::printf("frame, idle click wait: %.1f us = %.2f x the frame copy (goal at most 10)\n", idle / 1000, idle / frame);
  std::printf("(hovered icon %d)\n", engine.hoveredButton);

  delete theScriptEngine;
  theScriptEngine = nullptr;
  delete theMouseState;
  theMouseState = nullptr;
  delete theKeyState;
  theKeyState = nullptr;
  delete theTextFont;
  theTextFont = nullptr;
  delete theApp;
  theApp = nullptr;
  return 0;
}
