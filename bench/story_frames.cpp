// Benchmark: whole story frames (the mode's handler and App::Redraw) of the transition mode with codes 18 (Twist) and
// 36 (Ripple), of the layer wait with five layers moving and fading, and of the quake's double raster wave (kind 9),
// as ratios to one memcpy of the 800x600 frame measured in the same run. Goal: a transition frame adds at most 1x
// memcpy to its bare RunTransition step, and no frame is above 10x.
#include <cstdio>
#include <functional>

#include "bench/frame_bench.h"

namespace {

using bench::Put;
constexpr int kW = bench::kFrameW, kH = bench::kFrameH;
constexpr double kFrameGoal = 10.0, kOverheadGoal = 1.0;

}  // namespace

int main() {
  auto host = bench::StartProgram();  // no system pictures: they draw nothing
  ScriptEngine& engine = *theScriptEngine;

  const double memcpyNs = bench::MemcpyNs(size_t(kW) * kH * 4);
  std::printf("memcpy of the 800x600 frame: %.0f us\n", memcpyNs / 1000);
  std::printf("%-34s %9s %9s\n", "frame", "x memcpy", "bare");
  bool met = true;
  auto report = [&](const char* name, double frameNs, double bareNs) {
    const double ratio = frameNs / memcpyNs;
    const double bare = bareNs / memcpyNs;
    const bool ok = ratio <= kFrameGoal && (bareNs <= 0 || ratio - bare <= kOverheadGoal);
    met = met && ok;
    if (bareNs > 0) {
      std::printf("%-34s %9.2f %9.2f%s\n", name, ratio, bare, ok ? "" : "  over goal");
    } else {
      std::printf("%-34s %9.2f %9s%s\n", name, ratio, "-", ok ? "" : "  over goal");
    }
  };
  const uint32_t start = host->clock.NowMs();

  // Transitions held at level 127 of a 1000 ms fade: the working step every call.
  for (int code : {18, 36}) {
    Put(PictureSlot::BaseFrame, bench::NoisePicture(kW, kH, 3));
    engine.type = uint8_t(code);
    engine.duration = 1000;
    engine.modeStep = 0;
    theApp->mode = AppMode::Transition;
    host->clock.Set(start);
    engine.RunTransitionEffect(engine.type, engine.duration);
    host->clock.Set(start + 500);
    const double frame = bench::Time([&] {
      engine.RunTransitionEffect(engine.type, engine.duration);
      theApp->Redraw();
    });
    const double bare = bench::Time([&] {
      RunTransition(static_cast<TransitionEffect>(code), PictureTable[PictureSlot::Screen],
                    PictureTable[PictureSlot::BaseFrame], PictureTable[PictureSlot::Stage], 0, 0, 0, 0, kW, kH, 127, 0);
    });
    char name[64];
    std::snprintf(name, sizeof name, "Transition %d", code);
    report(name, frame, bare);
  }

  // Five layers half-way through their motions and fades.
  for (int l = 0; l < 5; ++l) {
    auto layer = bench::NoisePicture(200, 150, 20 + l);
    delete OverlayLayers[l];
    OverlayLayers[l] = layer.release();
    for (int i = 0; i < 8; ++i) {
      engine.layerMotion[i][l] = int16_t(i < 2 ? 20 * l : 150);
      engine.layerMotion[18 + i][l] = int16_t(i < 2 ? 300 + 20 * l : 150);
    }
    engine.timerStart[l] = engine.fadeStart[l] = start;
    engine.tweenTime[l] = engine.fadeTime[l] = 2000;
    engine.timerLength[l] = 2000;
    engine.fading[l] = 1;
    engine.layerActive[l] = 1;
  }
  engine.type = 1;
  engine.waitLayer = 0;
  engine.modeStep = 0;
  theApp->mode = AppMode::LayerWait;
  host->clock.Set(start + 1000);
  report("LayerWait, five layers", bench::Time([&] {
           engine.RunLayerWait();
           for (int l = 0; l < 5; ++l) engine.UpdateLayerTween(l);
           theApp->Redraw();
         }),
         0);

  // The double raster wave at full amplitude.
  engine.type = 9;
  engine.duration = 100000;
  engine.modeStep = 0;
  theApp->mode = AppMode::Quake;
  host->clock.Set(start);
  engine.RunQuake(engine.type, engine.duration);
  host->clock.Set(start + 50000);
  report("Quake 9 (both waves)", bench::Time([&] {
           engine.RunQuake(engine.type, engine.duration);
           theApp->Redraw();
           host->clock.Set(start + 50000);  // the frame's 1 ms sleep moves the manual clock
         }),
         0);

  std::printf("%s: no frame above %.0fx memcpy, a transition frame within %.0fx of its bare step\n",
              met ? "met" : "NOT met", kFrameGoal, kOverheadGoal);
  bench::EndProgram(PictureSlot::BaseFrame);
  return 0;
}
