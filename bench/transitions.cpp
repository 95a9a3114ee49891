// Benchmark: one step of every transition code over 800x600 at level 128, as a ratio to one memcpy of the 1.9 MB
// frame measured in the same run. Goal: every code within 8x of memcpy. Prints the slowest five last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr double kGoal = 8.0;

std::unique_ptr<Picture> Make(uint32_t seed) {
  auto p = std::make_unique<Picture>();
  p->image->Create(kW, kH);
  std::mt19937 rng(seed);
  for (int i = 0; i < kW * kH; ++i) p->image->pixels[i] = rng() & 0x00FFFFFF;
  return p;
}

// Best of several rounds of `reps` calls, in nanoseconds per call.
double Time(const std::function<void()>& body, int reps = 10, int rounds = 7) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) body();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / reps);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // Optional arguments: the codes to time (all when none are given).
  std::vector<int> codes;
  for (int i = 1; i < argc; ++i) codes.push_back(std::atoi(argv[i]));
  if (codes.empty())
    for (int code = 0; code < kTransitionCodeCount; ++code) codes.push_back(code);
  const size_t bytes = size_t(kW) * kH * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  volatile uint8_t sink = 0;
  const double memcpyNs = Time(
      [&] {
        std::memcpy(b.data(), a.data(), bytes);
        sink = sink + b[bytes / 2];
      },
      20);

  auto dst = Make(1), fresh = Make(2), old = Make(3), mask = Make(4);
  TransitionMask = mask.get();
  EnsureTransitionTables();

  struct Result {
    int code;
    double ratio;
  };
  std::vector<Result> results;
  std::printf("memcpy of %zu bytes: %.0f us\n", bytes, memcpyNs / 1000);
  std::printf("%-6s %10s %8s\n", "code", "us", "x memcpy");
  bool allWithinGoal = true;
  for (int code : codes) {
    const double ns = Time([&] {
      RunTransition(static_cast<TransitionEffect>(code), dst.get(), fresh.get(), old.get(), 0, 0, 0, 0, kW, kH, 128, 0);
    });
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
  std::printf("\n%s: every code within %.0fx of memcpy\n", allWithinGoal ? "met" : "NOT met", kGoal);
  return 0;
}
