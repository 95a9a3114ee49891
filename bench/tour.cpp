// Benchmark: the player tour of the demo, headless and without its shots, on the real fonts. Per AppMode the frames
// and the mean and worst loop pass (input, App::RunFrame, paint) as ratios to one memcpy of the 800x600 frame
// measured in the same run, and how many passes were above 8x. Goal: every mode's mean at most 8x memcpy (a 1 ms
// frame) and every mode's worst pass at most 100x (within one 60 Hz frame). Each pass above 100x is listed after the
// table: the modes it began and ended in, the tour's line and script, the process's CPU time over the pass (all
// threads, and the frames' thread alone) and what its picture loads met in the picture cache (taken, waited for, read
// by the load itself).
//
// Between passes the worker pool's work ahead (pictures and sounds decoded, files read and written) gets at most the
// rest of a 60 Hz frame, as it does while the real program waits for the display (the headless loop would otherwise
// run the next pass at once and leave the pool no time); the wait is not part of any pass. --back-to-back runs the
// passes without it, as the headless loop does. The process's first pass, which waits for the system pictures after the
// window comes up, is the start's and is shown on its own line, not as a mode's; so is the pass in which the program
// ends (the settings written for good, the window destroyed), which draws no frame.
//
//   bench_tour [TOUR.txt [GAMEDIR]] [--rounds N] [--back-to-back] [--list-over X]
//
// --list-over X lists the passes over X times memcpy instead (a look at the slower passes of a mode whose mean is
// over).
//
// TOUR.txt defaults to the source tree's demo tour; GAMEDIR to the demo the tests generate (made here when missing).
// The tour plays on a copy of GAMEDIR without its save folder. With several rounds, each mode keeps its best round.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/graphics/picture_cache.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "harness/app_mode_names.h"
#include "harness/events.h"
#include "harness/player.h"
#include "harness/program_harness.h"
#include "platform/freetype/freetype_glyph_source.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMeanGoal = 8.0, kWorstGoal = 100.0;

struct Hitch {
  AppMode began{}, ended{};
  int line = 0;
  std::string script;
  double ns = 0, cpuNs = 0;
  double mainCpuNs = 0;  // the thread of the frames alone: steadier than the process's on a busy machine
  double startS = 0;     // on the steady clock, to find the pass in a profile
  PictureCache::Tally tally;
  // The frames' thread's voluntary and involuntary context switches and its page faults over the pass.
  long waits = 0, preempted = 0, faults = 0;
};

// The calling thread's voluntary and involuntary context switches and page faults so far: a pass far longer than its
// thread's CPU time either waited (a lock, a file) or was put aside for other threads.
struct ThreadCounts {
  long waits = 0, preempted = 0, faults = 0;
};
ThreadCounts MainThreadCounts() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {u.ru_nvcsw, u.ru_nivcsw, u.ru_minflt + u.ru_majflt};
}

// The calling thread's CPU time.
double MainThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

constexpr auto kFramePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);

struct ModeTimes {
  uint64_t frames = 0;
  double totalNs = 0, worstNs = 0;
  std::vector<double> passNs;  // every pass, for the count of those over the goal
};
using Times = std::array<ModeTimes, kAppModeCount>;

// One play of the events on a fresh copy of the game; false with the reason printed when it did not run through.
bool PlayOnce(const fs::path& game, const fs::path& work, const std::vector<harness::PlayEvent>& events, double hitchNs,
              bool paced, Times* times, std::vector<Hitch>* hitches, double* firstNs, double* lastNs) {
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
    const harness::Player* playing = nullptr;
    std::clock_t cpu = std::clock();
    double mainCpu = MainThreadCpuNs();
    ThreadCounts switches = MainThreadCounts();
    PictureCache::Shared().TakeTally();
    // A pass is counted when the next one begins: the one in which the program ends is its end's, not a frame.
    struct Pass {
      AppMode mode;
      double ns;
      Hitch hitch;
    };
    std::optional<Pass> held;
    auto count = [&](Pass& p) {
      ModeTimes& t = (*times)[static_cast<size_t>(p.mode)];
      ++t.frames;
      t.totalNs += p.ns;
      t.worstNs = std::max(t.worstNs, p.ns);
      t.passNs.push_back(p.ns);
      if (p.ns > hitchNs) hitches->push_back(std::move(p.hitch));
    };
    bool first = true;
    options.onPass = [&](AppMode mode, std::chrono::nanoseconds pass) {
      const auto passEnd = std::chrono::steady_clock::now();
      const std::clock_t cpuNow = std::clock();
      const double mainCpuNow = MainThreadCpuNs();
      const ThreadCounts switchesNow = MainThreadCounts();
      PictureCache::Tally tally = PictureCache::Shared().TakeTally();
      const double ns = double(pass.count());
      if (first) {
        first = false;
        *firstNs = ns;
      } else {
        if (held) count(*held);
        held = Pass{mode, ns,
                    Hitch{mode, theApp != nullptr ? theApp->mode : mode, playing != nullptr ? playing->Line() : 0,
                          theApp != nullptr ? std::string(theApp->scriptName) : std::string(), ns,
                          double(cpuNow - cpu) * 1e9 / CLOCKS_PER_SEC, mainCpuNow - mainCpu,
                          std::chrono::duration<double>(passEnd.time_since_epoch()).count() - ns / 1e9,
                          std::move(tally), switchesNow.waits - switches.waits,
                          switchesNow.preempted - switches.preempted, switchesNow.faults - switches.faults}};
      }
      if (paced) res::WorkerPool::Shared().WaitIdleUntil(passEnd - pass + kFramePeriod);
      cpu = std::clock();
      mainCpu = MainThreadCpuNs();
      switches = MainThreadCounts();
    };
    harness::Player player(h, options, out, err);
    playing = &player;
    if (h.Start() != StartResult::Running) {
      std::fprintf(stderr, "the program did not start on %s\n", work.c_str());
      return false;
    }
    code = player.Run(events);
    if (held && h.Running()) count(*held);
    if (held && !h.Running()) *lastNs = held->ns;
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
  bool paced = true;
  double listOver = kWorstGoal;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--back-to-back") {
      paced = false;
    } else if (a == "--list-over" && i + 1 < argc) {
      listOver = std::max(1.0, std::atof(argv[++i]));
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() > 2) {
    std::fprintf(stderr, "usage: bench_tour [TOUR.txt [GAMEDIR]] [--rounds N] [--back-to-back] [--list-over X]\n");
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
  const double memcpyNs = bench::MemcpyNs(size_t(800) * 600 * 4);
  Times best{};
  std::vector<std::vector<Hitch>> hitches(static_cast<size_t>(rounds));
  std::vector<double> firstNs(static_cast<size_t>(rounds));
  std::vector<double> lastNs(static_cast<size_t>(rounds));
  for (int r = 0; r < rounds; ++r) {
    Times times;
    if (!PlayOnce(game, work, events, listOver * memcpyNs, paced, &times, &hitches[size_t(r)], &firstNs[size_t(r)],
                  &lastNs[size_t(r)])) {
      return 1;
    }
    for (int m = 0; m < kAppModeCount; ++m) {
      ModeTimes& b = best[size_t(m)];
      const ModeTimes& t = times[size_t(m)];
      if (r == 0 || t.totalNs < b.totalNs) b.totalNs = t.totalNs, b.frames = t.frames, b.passNs = t.passNs;
      if (r == 0 || t.worstNs < b.worstNs) b.worstNs = t.worstNs;
    }
  }

  std::printf("tour: %s, %d round%s, %s\n", tourPath.c_str(), rounds, rounds == 1 ? "" : "s",
              paced ? "the pool given the rest of each 60 Hz frame" : "passes back to back");
  std::printf("memcpy of the 800x600 frame: %.0f us\n", memcpyNs / 1000);
  std::printf("%-16s %8s %10s %10s %8s\n", "mode", "frames", "mean", "worst", "over 8");
  bool met = true;
  uint64_t frames = 0;
  for (int m = 0; m < kAppModeCount; ++m) {
    const ModeTimes& t = best[size_t(m)];
    if (t.frames == 0) continue;
    frames += t.frames;
    const double mean = t.totalNs / double(t.frames) / memcpyNs;
    met = met && mean <= kMeanGoal && t.worstNs <= kWorstGoal * memcpyNs;
    const auto over =
        std::count_if(t.passNs.begin(), t.passNs.end(), [&](double ns) { return ns > kMeanGoal * memcpyNs; });
    std::printf("%-16s %8llu %10.2f %10.2f %8lld%s\n", std::string(harness::AppModeName(AppMode(m))).c_str(),
                static_cast<unsigned long long>(t.frames), mean, t.worstNs / memcpyNs, static_cast<long long>(over),
                mean <= kMeanGoal && t.worstNs <= kWorstGoal * memcpyNs ? "" : "  over goal");
  }
  std::printf("%llu frames; %s: every mode's mean at most %.0fx memcpy, its worst pass at most %.0fx\n",
              static_cast<unsigned long long>(frames), met ? "met" : "NOT met", kMeanGoal, kWorstGoal);
  for (int r = 0; r < rounds; ++r) {
    std::printf("round %d: the process's first pass (the start's, after the window): %.0fx\n", r + 1,
                firstNs[size_t(r)] / memcpyNs);
    if (lastNs[size_t(r)] > 0) {
      std::printf("round %d: the pass in which the program ends (settings written, the window gone): %.0fx\n", r + 1,
                  lastNs[size_t(r)] / memcpyNs);
    }
    for (const Hitch& h : hitches[size_t(r)]) {
      std::printf("over %.0fx: round %d line %d %s", listOver, r + 1, h.line,
                  std::string(harness::AppModeName(h.began)).c_str());
      if (h.ended != h.began) std::printf("->%s", std::string(harness::AppModeName(h.ended)).c_str());
      std::printf(
          " script %s at %.6f s: %.0fx, cpu %.1f ms (main thread %.1f ms, %ld waits, %ld times put aside, %ld page "
          "faults); pictures "
          "taken %llu, waited %llu (%.1f ms), "
          "read %llu",
          h.script.empty() ? "-" : h.script.c_str(), h.startS, h.ns / memcpyNs, h.cpuNs / 1e6, h.mainCpuNs / 1e6,
          h.waits, h.preempted, h.faults, static_cast<unsigned long long>(h.tally.taken),
          static_cast<unsigned long long>(h.tally.waited), double(h.tally.waitedFor.count()) / 1e6,
          static_cast<unsigned long long>(h.tally.read));
      for (const std::string& name : h.tally.readNames) std::printf(" %s", name.c_str());
      std::printf("\n");
    }
  }
  return 0;
}
