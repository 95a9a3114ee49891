// `pack`, `list` and `cat` on a folder of 70 photo-like 1024x768 BMPs and 80 text files (about 210 MB), against
// `tar | bzip2 -9` and `bzip2 -dc` of the same folder in the same run. Wall time and peak memory come from
// /usr/bin/time; sizes are of the files made.
//
//   bench_archive_folder [WORKDIR]   (default: a fresh folder below the temporary directory, removed afterwards)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/archive_samples.h"

namespace {

namespace fs = std::filesystem;

// The figures of one timed command: wall seconds and peak resident memory in KiB, each -1 until a
// report fills it.
struct Run {
  double seconds = -1;
  long maxKiB = -1;
};

// Runs a shell command under /usr/bin/time; its own output goes to /dev/null unless redirected in `cmd`.
Run Timed(const std::string& cmd, const fs::path& work) {
  const fs::path report = work / "time.txt";
  std::string line = "/usr/bin/time -f '%e %M' -o '" + report.string() + "' sh -c \"" + cmd + "\"";
  // A non-zero status from the command or from time ends the whole benchmark with status 1.
  if (std::system(line.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
  Run r;
  std::ifstream in(report);
  in >> r.seconds >> r.maxKiB;
  return r;
}

// Fastest of `runs` executions, in seconds of steady_clock wall time, with no memory figure; with
// `runs` at 0 the 1e9 start value is returned.
double Best(int runs, const std::string& cmd, const fs::path& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) std::exit(1);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  (void)work;
  return best;
}

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream o(p, std::ios::binary);
  o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Returns the bytes written, which the percentages below divide by; each file gets its own seed
// (100+i or 500+i), so no two share content.
uint64_t MakeFolder(const fs::path& src) {
  fs::create_directories(src / "bmp");
  fs::create_directories(src / "text");
  uint64_t total = 0;
  for (int i = 0; i < 70; ++i) {
    auto bytes = testsupport::PhotoLikeBmp(1024, 768, 100 + i);
    total += bytes.size();
    WriteFile(src / "bmp" / ("photo" + std::to_string(i) + ".bmp"), bytes);
  }
  for (int i = 0; i < 80; ++i) {
    auto bytes = testsupport::TextLike(560000 + 1000 * i, 500 + i);
    total += bytes.size();
    WriteFile(src / "text" / ("story" + std::to_string(i) + ".txt"), bytes);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path tool = fs::absolute(argv[0]).parent_path() / "morivane-tool";
  // With no argument the run makes a randomly named folder below the temporary directory and
  // removes it at the end; a given WORKDIR is kept.
  const bool own = argc < 2;
  const fs::path work = own ? fs::temp_directory_path() / ("mv-bench-folder-" + std::to_string(std::random_device{}()))
                            : fs::path(argv[1]);
  fs::create_directories(work / "game");
  const fs::path src = work / "src";
  // Clears files an earlier run left in a given WORKDIR, so they do not add to the folder or the
  // archive.
  fs::remove_all(src);
  const uint64_t input = MakeFolder(src);
  std::printf("folder: 70 photo-like 1024x768 BMPs, 80 text files, %.1f MB\n", input / 1e6);

  // Every path goes into the shell commands between single quotes.
  const std::string q = "'";
  Run bz = Timed(
      "tar -C " + q + work.string() + q + " -cf - src | bzip2 -9 > " + q + (work / "src.tar.bz2").string() + q, work);
  // The archive is written as script.dat in `game` because the cat scripts pass the game folder
  // and the name "script" to the tool.
  const fs::path archive = work / "game" / "script.dat";
  Run pack = Timed(q + tool.string() + q + " pack " + q + archive.string() + q + " " + q + src.string() + q, work);
  const double bzSize = static_cast<double>(fs::file_size(work / "src.tar.bz2"));
  const double packSize = static_cast<double>(fs::file_size(archive));
  std::printf("%-22s %10s %8s %9s %10s\n", "", "bytes", "% input", "seconds", "peak MiB");
  std::printf("%-22s %10.0f %7.1f%% %9.2f %10.1f\n", "tar | bzip2 -9", bzSize, 100 * bzSize / input, bz.seconds,
              bz.maxKiB / 1024.0);
  std::printf("%-22s %10.0f %7.1f%% %9.2f %10.1f\n", "pack (chosen stages)", packSize, 100 * packSize / input,
              pack.seconds, pack.maxKiB / 1024.0);
  std::printf("pack size %.3fx bzip2 -9, time %.2fx bzip2 -9 (largest entry %.1f MB)\n", packSize / bzSize,
              pack.seconds / bz.seconds, 2359350 / 1e6);

  const double list = Best(
      10, q + tool.string() + q + " list " + q + archive.string() + q + " > " + q + (work / "list.txt").string() + q,
      work);
  Run bzd = Timed("bzip2 -dc " + q + (work / "src.tar.bz2").string() + q + " > /dev/null", work);
  // Every entry through the engine's lookup and stages: one process for them all, and one per entry.
  {
    std::ofstream script(work / "cat-all.sh");
    // "\\\\" becomes `\\` in the script and one backslash inside the double-quoted word, so
    // bmp/photo0.bmp is passed as bmp\photo0.bmp; every entry is gathered into "$@" for a single
    // cat call.
    script << "cd '" << src.string() << "' || exit 1\n"
           << "set --\nfor f in bmp/* text/*; do set -- \"$@\" \"${f%%/*}\\\\${f#*/}\"; done\n"
           << "exec '" << tool.string() << "' cat '" << (work / "game").string() << "' script \"$@\" >/dev/null\n";
    std::ofstream each(work / "cat-each.sh");
    // One tool process per entry, stopping at the first failing cat.
    each << "cd '" << src.string() << "' || exit 1\n"
         << "for f in bmp/* text/*; do '" << tool.string() << "' cat '" << (work / "game").string()
         << "' script \"${f%%/*}\\\\${f#*/}\" >/dev/null || exit 1; done\n";
  }
  Run each = Timed("sh " + q + (work / "cat-each.sh").string() + q, work);
  std::string catAll = "sh " + q + (work / "cat-all.sh").string() + q;
  Run cat = Timed(catAll, work);
  // The tool with no arguments measures a bare process start; `; true` hides its exit status from
  // Best's check.
  const double start = Best(10, q + tool.string() + q + " >/dev/null 2>&1; true", work);
  std::printf("list %.1f ms (a process start of the tool alone: %.1f ms)\n", list * 1e3, start * 1e3);
  std::printf(
      "bzip2 -dc of the tar %.2f s; cat of every entry %.2f s in one process (%.2fx bzip2 -dc, peak %.1f MiB), "
      "%.2f s in one process each (%.2fx)\n",
      bzd.seconds, cat.seconds, cat.seconds / bzd.seconds, cat.maxKiB / 1024.0, each.seconds,
      each.seconds / bzd.seconds);
  // Only a folder this run created itself is removed.
  if (own) fs::remove_all(work);
  return 0;
}
