// Benchmark: one step of every transition code over 800x600 at level 128, as a ratio to one memcpy of the 1.9 MB
// frame measured in the same run. Goal: every code's median step within 8x of memcpy. Prints the slowest five last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/bench_util.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/row_split.h"
#include "engine/graphics/transition.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr double kGoal = 8.0;
constexpr int kWarmSteps = 5, kSteps = 101;

// The median of kSteps steps timed one by one, in nanoseconds: a frame is as slow as its own step, so a slow step
// counts in full, where the best of several rounds would hide it.
// With `spaced`, each step follows 16 ms after the one before, as a frame's does: the pool's threads are asleep when
// it starts, where steps back to back find them still awake.
bool spaced = false;

template <typename Step>
double MedianStepNs(const Step& step) {
  for (int i = 0; i < kWarmSteps; ++i) step();
  std::vector<double> times(kSteps);
  for (double& t : times) {
    if (spaced) std::this_thread::sleep_for(std::chrono::milliseconds(16));
    const auto t0 = std::chrono::steady_clock::now();
    step();
    t = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  std::nth_element(times.begin(), times.begin() + kSteps / 2, times.end());
  return times[kSteps / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Optional arguments: --one-thread (every step on the caller), --spaced (steps 16 ms apart), then the codes to time
  // (all when none are given).
  std::vector<int> codes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--one-thread") == 0) {
      gfx::SetSingleThread(true);
    } else if (std::strcmp(argv[i], "--spaced") == 0) {
      spaced = true;
    } else {
      codes.push_back(std::atoi(argv[i]));
    }
  }
  if (codes.empty())
    for (int code = 0; code < kTransitionCodeCount; ++code) codes.push_back(code);
  const size_t bytes = size_t(kW) * kH * 4;
  const double memcpyNs = bench::MemcpyNs(bytes);

  auto dst = bench::NoisePicture(kW, kH, 1), fresh = bench::NoisePicture(kW, kH, 2),
       old = bench::NoisePicture(kW, kH, 3), mask = bench::NoisePicture(kW, kH, 4);
  TransitionMask = mask.get();
  EnsureTransitionTables();

  struct Result {
    int code;
    double ratio;
  };
  std::vector<Result> results;
  std::printf("memcpy of %zu bytes: %.0f us\n", bytes, memcpyNs / 1000);
  std::printf("%-6s %10s %8s\n", "code", "median us", "x memcpy");
  bool allWithinGoal = true;
  for (int code : codes) {
    const auto step = [&] {
      RunTransition(static_cast<TransitionEffect>(code), dst.get(), fresh.get(), old.get(), 0, 0, 0, 0, kW, kH, 128, 0);
    };
    const double ns = MedianStepNs(step);
    const double ratio = ns / memcpyNs;
    results.push_back({code, ratio});
    allWithinGoal = allWithinGoal && ratio <= kGoal;
    std::printf("%-6d %10.0f %8.2f%s\n", code, ns / 1000, ratio, ratio > kGoal ? "  over goal" : "");
  }
  TransitionMask = nullptr;
  std::sort(results.begin(), results.end(), [](const Result& x, const Result& y) { return x.ratio > y.ratio; });
  std::printf("slowest five:");
  for (size_t i = 0; i < std::min<size_t>(5, results.size()); ++i)
    std::printf(" %d (%.2fx)", results[i].code, results[i].ratio);
  std::printf("\n%s: every code's median step within %.0fx of memcpy\n", allWithinGoal ? "met" : "NOT met", kGoal);
  return 0;
}
