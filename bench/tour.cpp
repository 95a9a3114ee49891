// Benchmark: the player tour of the demo, headless and without its shots, on the real fonts. Per AppMode the frames
// and the mean and worst loop pass (input, App::RunFrame, paint) as ratios to one memcpy of the 800x600 frame
// measured in the same run, and how many passes were above 8x. Goal: every mode's mean at most 8x memcpy (a 1 ms
// frame).
//
//   bench_tour [TOUR.txt [GAMEDIR]] [--rounds N]
//
// TOUR.txt defaults to the source tree's demo tour; GAMEDIR to the demo the tests generate (made here when missing).
// The tour plays on a copy of GAMEDIR without its save folder. With several rounds, each mode keeps its best round.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/runtime/app.h"
#include "harness/app_mode_names.h"
#include "harness/events.h"
#include "harness/player.h"
#include "harness/program_harness.h"
#include "platform/freetype/freetype_glyph_source.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMeanGoal = 8.0;

struct ModeTimes {
  uint64_t frames = 0;
  double totalNs = 0, worstNs = 0;
  std::vector<double> passNs;  // every pass, for the count of those over the goal
};
using Times = std::array<ModeTimes, kAppModeCount>;

// One play of the events on a fresh copy of the game; false with the reason printed when it did not run through.
bool PlayOnce(const fs::path& game, const fs::path& work, const std::vector<harness::PlayEvent>& events, Times* times) {
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::copy(game, work, fs::copy_options::recursive, ec);
  if (ec) {
    std::fprintf(stderr, "cannot copy %s: %s\n", game.c_str(), ec.message().c_str());
    return false;
  }
  fs::remove_all(work / "save", ec);
  *times = {};
  std::ostringstream out, err;
  int code = 0;
  {
    harness::ProgramHarness h{work};
    h.host().glyphs = plat::MakeFreeTypeGlyphSource();
    h.host().Install();
    harness::PlayOptions options;
    options.outDir = work / "shots";
    options.onPass = [times](AppMode mode, std::chrono::nanoseconds pass) {
      ModeTimes& t = (*times)[static_cast<size_t>(mode)];
      const double ns = double(pass.count());
      ++t.frames;
      t.totalNs += ns;
      t.worstNs = std::max(t.worstNs, ns);
      t.passNs.push_back(ns);
    };
    harness::Player player(h, options, out, err);
    if (h.Start() != StartResult::Running) {
      std::fprintf(stderr, "the program did not start on %s\n", work.c_str());
      return false;
    }
    code = player.Run(events);
  }
  fs::remove_all(work, ec);
  if (code != harness::kPlayDone) {
    std::fprintf(stderr, "the tour stopped (code %d): %s\n", code, err.str().c_str());
    return false;
  }
  return true;
}

fs::path DemoGame() {
  const fs::path shared = MV_BENCH_DEMO_DIR;
  std::error_code ec;
  if (fs::exists(shared.string() + ".done", ec)) return shared;
  const fs::path made = fs::temp_directory_path() / ("mv-bench-demo-" + std::to_string(std::random_device{}()));
  const std::string cmd = std::string(MV_TOOL_PATH) + " demo '" + made.string() + "' >/dev/null";
  std::printf("making the demo in %s\n", made.c_str());
  if (std::system(cmd.c_str()) != 0) return {};
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  int rounds = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() > 2) {
    std::fprintf(stderr, "usage: bench_tour [TOUR.txt [GAMEDIR]] [--rounds N]\n");
    return 1;
  }
  const fs::path tourPath = positional.size() > 0 ? fs::path(positional[0]) : fs::path(MV_TOUR_PATH);
  const fs::path game = positional.size() > 1 ? fs::path(positional[1]) : DemoGame();
  if (game.empty() || !fs::is_directory(game)) {
    std::fprintf(stderr, "no demo game (morivane-tool demo DIR makes one)\n");
    return 1;
  }
  std::ifstream file(tourPath, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot read the tour %s\n", tourPath.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string error;
  auto parsed = harness::ParseEvents(text, &error);
  if (!parsed) {
    std::fprintf(stderr, "%s: %s\n", tourPath.c_str(), error.c_str());
    return 1;
  }
  // The shots are left out: writing pictures is the player's work, not the program's.
  std::vector<harness::PlayEvent> events;
  for (const harness::PlayEvent& e : *parsed) {
    if (e.kind != harness::EventKind::Shot) events.push_back(e);
  }

  const fs::path work = fs::temp_directory_path() / ("mv-bench-tour-" + std::to_string(std::random_device{}()));
  Times best{};
  for (int r = 0; r < rounds; ++r) {
    Times times;
    if (!PlayOnce(game, work, events, &times)) return 1;
    for (int m = 0; m < kAppModeCount; ++m) {
      ModeTimes& b = best[size_t(m)];
      const ModeTimes& t = times[size_t(m)];
      if (r == 0 || t.totalNs < b.totalNs) b.totalNs = t.totalNs, b.frames = t.frames, b.passNs = t.passNs;
      if (r == 0 || t.worstNs < b.worstNs) b.worstNs = t.worstNs;
    }
  }

  const double memcpyNs = bench::MemcpyNs(size_t(800) * 600 * 4);
  std::printf("tour: %s, %d round%s\n", tourPath.c_str(), rounds, rounds == 1 ? "" : "s");
  std::printf("memcpy of the 800x600 frame: %.0f us\n", memcpyNs / 1000);
  std::printf("%-16s %8s %10s %10s %8s\n", "mode", "frames", "mean", "worst", "over 8");
  bool met = true;
  uint64_t frames = 0;
  for (int m = 0; m < kAppModeCount; ++m) {
    const ModeTimes& t = best[size_t(m)];
    if (t.frames == 0) continue;
    frames += t.frames;
    const double mean = t.totalNs / double(t.frames) / memcpyNs;
    met = met && mean <= kMeanGoal;
    const auto over =
        std::count_if(t.passNs.begin(), t.passNs.end(), [&](double ns) { return ns > kMeanGoal * memcpyNs; });
    std::printf("%-16s %8llu %10.2f %10.2f %8lld%s\n", std::string(harness::AppModeName(AppMode(m))).c_str(),
                static_cast<unsigned long long>(t.frames), mean, t.worstNs / memcpyNs, static_cast<long long>(over),
                mean <= kMeanGoal ? "" : "  over goal");
  }
  std::printf("%llu frames; %s: every mode's mean at most %.0fx memcpy\n", static_cast<unsigned long long>(frames),
              met ? "met" : "NOT met", kMeanGoal);
  return 0;
}
