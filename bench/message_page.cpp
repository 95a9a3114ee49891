// The message window's busiest work: a whole page shown at once (speaker, three full lines with a ruby and a size
// run) with the real fonts, glyph cache cold and warm, against one memcpy of the 800x600 frame in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_util.h"
#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "app/window_proc.h"
#include "engine/text/text_font.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/cp932.h"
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
  delete theScriptEngine;
  theScriptEngine = nullptr;
  delete theTextFont;
  theTextFont = nullptr;
  delete theApp;
  theApp = nullptr;
  return 0;
}
