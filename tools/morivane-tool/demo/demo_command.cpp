// morivane-tool demo: generates the demo game folder (archives, movies) that `make run` starts on.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "command.h"
#include "demo/demo.h"
#include "demo/output_checks.h"
#include "engine/resource/pack_builder.h"
#include "engine/resource/pack_stages.h"
#include "output_file.h"
#include "progress_line.h"

namespace demo {
namespace {

using AreaFn = void (*)(DemoGame&);
// The areas, one a line.
// clang-format off
constexpr AreaFn kAreas[] = {
    AddSystemPictures,
    AddSounds,
    AddStoryScripts,
    AddMovies,
    AddWindowIcons,
    AddTitleScreens,
    AddMenuAndBacklog,
    AddInterfaceSounds,
    AddSetPieces,
    AddStoryPictures,
    AddCharacters,
    AddStorySounds,
    AddSettingsPages,
    AddExtras,
    AddSaveLoadPictures,
    AddChoiceAndBalloons,
    AddEndingAndScriptCheck,  // last: it makes only what no other area made
};
// clang-format on

struct ArchiveKind {
  Folder folder;
  const char* archive;
  uint32_t flags;  // PackStage bits or kChooseStages for every entry; sounds are read raw and never staged
};
const ArchiveKind kArchives[] = {
    {Folder::Script, "script.dat", kChooseStages | PackStage::Scrambled},
    {Folder::System, "system.dat", kChooseStages},
    {Folder::Bmp, "bmp.dat", kChooseStages},
    {Folder::Chara, "chara.dat", kChooseStages},
    {Folder::Bgm, "bgm.dat", 0},
    {Folder::Se, "se.dat", 0},
    {Folder::Voice, "voice.dat", 0},
};

uint32_t FlagsOf(Folder folder) {
  for (const ArchiveKind& kind : kArchives) {
    if (kind.folder == folder) return kind.flags;
  }
  return 0;
}

// Packs the archives' files on worker threads while the areas are still drawing, so that both run at once. Each file
// is packed by itself (identical files once), and the archives are put together from the results in their own
// order afterwards: the bytes do not depend on which work finished first.
class EarlyPacker {
 public:
  explicit EarlyPacker(size_t workers) {
    for (size_t w = 0; w < workers; ++w) threads_.emplace_back([this] { Work(); });
  }
  ~EarlyPacker() { Finish(); }

  // `bytes` must stay where it is, unchanged, until Finish.
  void Add(const std::vector<uint8_t>& bytes, uint32_t flags) {
    const uint64_t key = KeyOf(bytes, flags);
    std::lock_guard lock(mutex_);
    auto [from, to] = byContent_.equal_range(key);
    for (auto it = from; it != to; ++it) {
      const Job& earlier = jobs_[it->second];
      if (earlier.flags == flags && *earlier.bytes == bytes) {
        slots_.emplace(&bytes, it->second);
        return;
      }
    }
    byContent_.emplace(key, jobs_.size());
    slots_.emplace(&bytes, jobs_.size());
    jobs_.push_back({&bytes, flags, {}});
    wake_.notify_one();
  }

  // Waits until every file added is packed.
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  // After Finish: the packed bytes of a file added, or null.
  const PackedBytes* Result(const std::vector<uint8_t>& bytes) const {
    auto found = slots_.find(&bytes);
    return found == slots_.end() || !jobs_[found->second].packed ? nullptr : &*jobs_[found->second].packed;
  }

 private:
  struct Job {
    const std::vector<uint8_t>* bytes;
    uint32_t flags;
    std::optional<PackedBytes> packed;
  };

  static uint64_t KeyOf(const std::vector<uint8_t>& bytes, uint32_t flags) {
    uint64_t h = bytes.size() * 0x9E3779B97F4A7C15ull ^ flags;
    size_t i = 0;
    for (uint64_t w; i + 8 <= bytes.size(); i += 8) {
      std::memcpy(&w, bytes.data() + i, 8);
      h = (h ^ w) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return closed_ || next_ < jobs_.size(); });
      if (next_ >= jobs_.size()) return;
      Job& job = jobs_[next_++];
      lock.unlock();
      std::optional<PackedBytes> packed;
      try {
        packed = PackEntryBytes(*job.bytes, job.flags, PackEffort::Quick);
      } catch (const std::bad_alloc&) {
        // Left to the archive's own packing, which reports what fails there.
      }
      lock.lock();
      job.packed = std::move(packed);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;  // a deque: a job stays where it is while workers fill it in
  size_t next_ = 0;
  bool closed_ = false;
  std::unordered_multimap<uint64_t, size_t> byContent_;
  std::unordered_map<const std::vector<uint8_t>*, size_t> slots_;
  std::vector<std::thread> threads_;
};

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::string failure;
  const bool ok = WriteWholeFile(
      path.string(),
      [&bytes](std::ostream& o) {
        o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      },
      failure);
  if (!ok) std::fprintf(stderr, "demo: %s\n", failure.c_str());
  return ok;
}

int RunDemo(const std::vector<std::string>& args) {
  const bool allSeen = args.size() == 2 && args[1] == "--all-seen";
  if (args.size() != 1 && !allSeen) {
    std::fprintf(stderr, "usage: morivane-tool demo OUTDIR [--all-seen]\n");
    return 2;
  }
  const std::filesystem::path out = args[0];
  DemoGame game;
  EarlyPacker early(DefaultPackWorkers());
  game.OnAdd([&early](Folder folder, const std::vector<uint8_t>& bytes) {
    if (const uint32_t flags = FlagsOf(folder); (flags & kChooseStages) != 0) early.Add(bytes, flags);
  });
  try {
    for (AreaFn area : kAreas) area(game);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: %s\n", e.what());
    return 1;
  }
  auto report = [](const std::vector<std::string>& failures) {
    for (const std::string& f : failures) std::fprintf(stderr, "demo: %s\n", f.c_str());
    return failures.empty();
  };
  const bool checked = report(CheckOutput(game.Files()));
  early.Finish();
  if (!checked) return 1;
  const auto& files = game.Files();
  // Everything is built and measured first, so a demo over the size limit writes nothing.
  std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> archives;
  uint64_t total = 0;
  std::vector<std::string> failures;  // archives that do not read back
  size_t entries = 0, packed = 0;
  for (const ArchiveKind& kind : kArchives) {
    auto found = files.find(kind.folder);
    if (found != files.end()) entries += found->second.size();
  }
  tool::ProgressLine progress("demo");
  uint64_t bytesIn = 0, bytesOut = 0;
  for (const ArchiveKind& kind : kArchives) {
    auto found = files.find(kind.folder);
    if (found == files.end()) continue;
    // The files are packed where the game holds them, and at the quick effort: the demo is made on every build.
    // Most are packed already.
    std::vector<PackSource> inputs;
    for (const auto& [name, bytes] : found->second)
      inputs.push_back(PackSource{name, bytes, kind.flags, early.Result(bytes)});
    auto archive = BuildPackArchive(
        inputs,
        [&](const PackProgress& p) {
          progress.Show(packed + p.done, entries, bytesIn + p.bytesIn, bytesOut + p.bytesOut,
                        StageSetName(p.lastFlags));
          if (p.done == p.count) packed += p.count, bytesIn += p.bytesIn, bytesOut += p.bytesOut;
        },
        PackEffort::Quick);
    if (!archive) {
      std::fprintf(stderr, "demo: %s cannot be built (a name over 31 bytes or a picture too large)\n", kind.archive);
      return 1;
    }
    const bool sounds = kind.folder == Folder::Bgm || kind.folder == Folder::Se || kind.folder == Folder::Voice;
    for (std::string& f : CheckArchive(kind.archive, found->second, *archive, sounds)) failures.push_back(std::move(f));
    total += archive->size();
    archives.emplace_back(out / kind.archive, std::move(*archive));
  }
  progress.Done();
  if (!report(failures)) return 1;
  auto loose = files.find(Folder::Game);
  if (loose != files.end()) {
    for (const auto& [name, bytes] : loose->second) total += bytes.size();
  }
  if (const std::string tooLarge = CheckSize(total); !tooLarge.empty()) {
    std::fprintf(stderr, "demo: %s\n", tooLarge.c_str());
    return 1;
  }
  std::error_code ec;
  // The game ships no save\ folder: the program makes it at its first start.
  std::filesystem::create_directories(allSeen ? out / "save" : out, ec);
  if (ec) {
    std::fprintf(stderr, "demo: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  for (const auto& [path, bytes] : archives) {
    if (!Write(path, bytes)) return 1;
  }
  if (loose != files.end()) {
    for (const auto& [name, bytes] : loose->second) {
      if (!Write(out / name, bytes)) return 1;
    }
  }
  if (allSeen && !Write(out / "save" / "Config.dat", AllSeenSettings())) return 1;
  return 0;
}

}  // namespace
}  // namespace demo

const tool::Command tool::kDemo{"demo", "OUTDIR [--all-seen]",
                                "generate the demo game (--all-seen: settings with every flag set)", demo::RunDemo};
