// Decode throughput of each archive stage and of the BWT + LZSS + range pipeline, against bzip2 -d and memcpy.
//
// The baselines run in the same process run: memcpy of the payload, and the bzip2 program decompressing the same
// payload to /dev/null (a process per run, so its figure includes one process start). Figures are MB/s of
// decoded output and ratios to the baselines; the best of several runs counts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/resource/pack_stages.h"
#include "tests/support/script_like_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 1024-pixel-wide 32-bit picture: gradients, a flat sky, soft noise.
Bytes PictureLike(size_t n) {
  std::mt19937 rng(2);
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) {
    size_t px = i / 4, x = px % 1024, y = px / 1024;
    int channel = static_cast<int>(i % 4);
    int v =
        channel == 3 ? 0 : (y < 256 ? 200 - static_cast<int>(y / 4) : static_cast<int>((x * (channel + 1) + y) / 9));
    if (rng() % 8 == 0) v += static_cast<int>(rng() % 4);
    out[i] = static_cast<uint8_t>(v);
  }
  return out;
}

// The best of `runs` single calls, in seconds.
double BestSeconds(int runs, const std::function<void()>& f) { return bench::Time(f, 1, runs) / 1e9; }

double MBps(size_t bytes, double seconds) { return bytes / 1e6 / seconds; }

double BzipSeconds(const Bytes& payload, const std::filesystem::path& dir) {
  auto raw = dir / "payload.bin";
  {
    std::ofstream o(raw, std::ios::binary);
    o.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  }
  std::string compress = "bzip2 -kf9 '" + raw.string() + "'";
  if (std::system(compress.c_str()) != 0) return -1;
  std::string decompress = "bzip2 -dc '" + raw.string() + ".bz2' >/dev/null";
  return BestSeconds(5, [&] {
    if (std::system(decompress.c_str()) != 0) std::abort();
  });
}

void Report(const char* data, const Bytes& payload, const std::filesystem::path& dir) {
  double copy = BestSeconds(20, [&] {
    Bytes dst(payload.size());
    std::memcpy(dst.data(), payload.data(), payload.size());
    asm volatile("" ::"r"(dst.data()) : "memory");
  });
  double bz = BzipSeconds(payload, dir);
  std::printf("\n%s, %.1f MB: memcpy %.0f MB/s, bzip2 -d %.1f MB/s\n", data, payload.size() / 1e6,
              MBps(payload.size(), copy), bz > 0 ? MBps(payload.size(), bz) : 0.0);
  std::printf("  %-24s %9s %8s %10s %10s\n", "stage", "MB/s", "stored%", "x bzip2", "x memcpy");
  struct Row {
    const char* name;
    uint32_t flags;
  } rows[] = {
      {"scramble", 0x10000}, {"recency code", 0x1},  {"range code", 0x2},
      {"lzss", 0x200},       {"inverse bwt", 0x100}, {"bwt+lzss+range", 0x302},
  };
  for (const auto& row : rows) {
    Bytes stored = ApplyPackStages(row.flags, payload);
    ByteBlock work;
    double t = BestSeconds(5, [&] {
      if (!work.Allocate(stored.size())) std::abort();
      std::memcpy(work.data(), stored.data(), stored.size());
      if (UndoPackStages(row.flags, work) != StageResult::Ok || work.size() != payload.size()) std::abort();
    });
    if (std::memcmp(work.data(), payload.data(), payload.size()) != 0) std::abort();
    std::printf("  %-24s %9.1f %7.1f%% %10.2f %10.4f\n", row.name, MBps(payload.size(), t),
                100.0 * stored.size() / payload.size(), bz > 0 ? bz / t : 0.0, copy / t);
  }
}

}  // namespace

int main() {
  auto dir = std::filesystem::temp_directory_path() / ("mv-bench-resource-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  std::printf("archive stage decode throughput (bzip2 baseline: the bzip2 program, one process per run)\n");
  Report("picture-like", PictureLike(4 * 1024 * 1024), dir);
  Report("script-like", testsupport::ScriptLikeBytes(2 * 1024 * 1024, 1), dir);
  std::filesystem::remove_all(dir);
  return 0;
}
