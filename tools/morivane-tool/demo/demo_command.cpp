// morivane-tool demo: generates the demo game folder (archives, movies) that `make run` starts on.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "command.h"
#include "demo/demo.h"
#include "demo/output_checks.h"
#include "engine/resource/pack_builder.h"
#include "engine/resource/pack_stages.h"
#include "platform/memory.h"
#include "platform/posix/host_output.h"
#include "platform/threads.h"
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

// Takes the archives' files as the areas make them and checks and packs them on worker threads while the areas go on
// drawing. Of a picture it keeps only what the rest of the run needs: its packed bytes, a digest of its bytes, its
// height, how the gallery's viewer shows it when it shares a slot, and what its checks found; the queue holds a bounded
// amount of pictures not yet packed, so memory follows the packed game, not the drawn one. Identical files are packed
// once. The archives are put together afterwards in their own order, so their bytes do not depend on which work
// finished first. What a worker throws (std::bad_alloc) stops the work and is thrown on to the next caller of Take,
// Read or Finish.
class FilePacker {
 public:
  FilePacker(size_t workers, size_t mostQueued) : mostQueued_(mostQueued) {
    try {
      for (size_t w = 0; w < workers; ++w) threads_.push_back(plat::StartSystemThread([this] { Work(); }));
    } catch (...) {
      Join();  // a worker refused for want of memory: std::bad_alloc, once the workers started have ended
      throw;
    }
  }
  // What is still queued is dropped: a run that ends early, by a throw, does not wait for it.
  ~FilePacker() { Join(); }

  // A file of an archive folder. Pictures and sounds are moved out of `bytes`; scripts are copied, as the script
  // checks read them at the end.
  void Take(Folder folder, const std::string& name, std::vector<uint8_t>& bytes) {
    const uint32_t flags = FlagsOf(folder);
    const bool picture = folder == Folder::System || folder == Folder::Bmp || folder == Folder::Chara;
    const FileDigest digest = DigestOf(bytes);
    std::unique_lock lock(mutex_);
    // The main thread waits here while the workers are behind, rather than holding every picture drawn.
    drained_.wait(lock, [&] { return queuedBytes_ <= mostQueued_ || pending_.empty() || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    const size_t file = files_.size();
    size_t content = contents_.size();
    if (auto same = byContent_.find({digest.a, digest.b, digest.size, flags}); same != byContent_.end()) {
      content = same->second;
    } else {
      byContent_.emplace(std::tuple{digest.a, digest.b, digest.size, flags}, content);
      contents_.push_back({flags, {}, false});
    }
    files_.push_back({folder, name, content, digest, {}, std::nullopt, std::nullopt});
    byName_.emplace(std::pair{folder, name}, file);
    const bool pack = !contents_[content].queued;
    contents_[content].queued = true;
    if (!picture && !pack) return;  // nothing to check, nothing to pack
    Item item{file, pack, picture, {}};
    if (picture || folder != Folder::Script) {
      item.bytes = std::move(bytes);
      bytes = {};
    } else {
      item.bytes = bytes;
    }
    queuedBytes_ += item.bytes.size();
    pending_.push_back(std::move(item));
    wake_.notify_one();
  }

  // A file's bytes back, decoded from its packed bytes once they are ready; empty when they cannot be had.
  std::vector<uint8_t> Read(Folder folder, const std::string& name) {
    std::unique_lock lock(mutex_);
    auto found = byName_.find({folder, name});
    if (found == byName_.end()) return {};
    const Content& content = contents_[files_[found->second].content];
    drained_.wait(lock, [&] { return content.done || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    if (!content.packed) return {};
    const PackedBytes& packed = *content.packed;
    lock.unlock();
    if (packed.flags == 0) return packed.stored;
    ByteBlock block;
    if (!block.Allocate(std::max<size_t>(packed.stored.size(), 1))) throw std::bad_alloc();
    std::memcpy(block.data(), packed.stored.data(), packed.stored.size());
    block.Shrink(packed.stored.size());
    const StageResult result = UndoPackStages(packed.flags, block);
    if (result == StageResult::NoMemory) throw std::bad_alloc();
    if (result != StageResult::Ok) return {};
    return std::vector<uint8_t>(block.data(), block.data() + block.size());
  }

  // Waits until every file taken is checked and packed.
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    if (failure_) std::rethrow_exception(failure_);
  }

  // After Finish: what the pictures' checks found, by folder and name.
  std::vector<std::string> PictureFailures() const {
    std::vector<std::string> all;
    for (Folder folder : {Folder::System, Folder::Bmp, Folder::Chara}) {
      for (auto it = byName_.lower_bound({folder, ""}); it != byName_.end() && it->first.first == folder; ++it) {
        const auto& failures = files_[it->second].failures;
        all.insert(all.end(), failures.begin(), failures.end());
      }
    }
    return all;
  }
  std::optional<int> SystemPictureHeight(const std::string& name) const {
    auto found = byName_.find({Folder::System, name});
    return found == byName_.end() ? std::nullopt : files_[found->second].height;
  }
  std::optional<ViewerLook> GalleryLook(const std::string& name) const {
    auto found = byName_.find({Folder::Bmp, name});
    return found == byName_.end() ? std::nullopt : files_[found->second].look;
  }
  // After Finish: a file's packed bytes (null when its packing failed) and the digest of its own bytes.
  const PackedBytes* Packed(Folder folder, const std::string& name) const {
    auto found = byName_.find({folder, name});
    if (found == byName_.end()) return nullptr;
    const auto& packed = contents_[files_[found->second].content].packed;
    return packed ? &*packed : nullptr;
  }
  FileDigest Digest(Folder folder, const std::string& name) const {
    auto found = byName_.find({folder, name});
    return found == byName_.end() ? FileDigest{} : files_[found->second].digest;
  }

 private:
  struct Content {
    uint32_t flags;
    std::optional<PackedBytes> packed;
    bool queued = false, done = false;
  };
  struct File {
    Folder folder;
    std::string name;
    size_t content;
    FileDigest digest;
    std::vector<std::string> failures;
    std::optional<int> height;
    std::optional<ViewerLook> look;  // of a picture that shares its gallery slot
  };
  struct Item {
    size_t file;
    bool pack, picture;
    std::vector<uint8_t> bytes;
  };

  // Ends the workers, dropping what is queued.
  void Join() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      pending_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return closed_ || !pending_.empty() || failure_; });
      if (pending_.empty() || failure_) return;
      Item item = std::move(pending_.front());
      pending_.pop_front();
      const File& file = files_[item.file];  // a deque: no later file moves it
      Content& content = contents_[file.content];
      const Folder folder = file.folder;
      const std::string& name = file.name;
      lock.unlock();
      std::vector<std::string> failures;
      std::optional<int> height;
      std::optional<ViewerLook> look;
      std::optional<PackedBytes> packed;
      try {
        if (item.picture) {
          failures = CheckPicture(folder, name, item.bytes);
          height = PictureHeight(item.bytes);
          if (folder == Folder::Bmp && SharesAGallerySlot(name)) look = LookInViewer(item.bytes);
        }
        if (item.pack) {
          packed = content.flags == 0 ? PackedBytes{0, item.bytes}
                                      : PackEntryBytes(item.bytes, content.flags, PackEffort::Quick);
        }
      } catch (...) {
        lock.lock();
        if (!failure_) failure_ = std::current_exception();
        drained_.notify_all();
        wake_.notify_all();
        return;
      }
      const size_t size = item.bytes.size();
      item.bytes = {};
      lock.lock();
      File& done = files_[item.file];
      done.failures = std::move(failures);
      done.height = height;
      done.look = std::move(look);
      if (item.pack) {
        content.packed = std::move(packed);
        content.done = true;
      }
      queuedBytes_ -= size;
      drained_.notify_all();
    }
  }

  const size_t mostQueued_;
  std::mutex mutex_;
  std::condition_variable wake_, drained_;
  std::deque<Item> pending_;
  size_t queuedBytes_ = 0;
  bool closed_ = false;
  std::exception_ptr failure_;    // the first thing a worker threw
  std::deque<Content> contents_;  // deques: an element stays where it is while workers fill it in
  std::deque<File> files_;
  std::map<std::tuple<uint64_t, uint64_t, uint64_t, uint32_t>, size_t> byContent_;
  std::map<std::pair<Folder, std::string>, size_t> byName_;
  std::vector<std::thread> threads_;
};

// An archive assembled in memory.
class MemorySink final : public PackSink {
 public:
  bool Write(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (bytes.empty()) return true;
    if (bytes_.size() < offset + bytes.size()) bytes_.resize(offset + bytes.size());
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
    return true;
  }
  bool Read(uint64_t offset, std::span<uint8_t> bytes) override {
    if (offset + bytes.size() > bytes_.size()) return false;
    if (!bytes.empty()) std::memcpy(bytes.data(), bytes_.data() + offset, bytes.size());
    return true;
  }
  std::vector<uint8_t> bytes_;
};

int RunDemo(const std::vector<std::string>& args) {
  plat::TuneHeapsForBatch(tool::kBatchHeaps);
  const bool allSeen = args.size() == 2 && args[1] == "--all-seen";
  if (args.size() != 1 && !allSeen) {
    std::fprintf(stderr, "usage: morivane-tool demo OUTDIR [--all-seen]\n");
    return 2;
  }
  const std::filesystem::path out = args[0];
  DemoGame game;
  // The pictures drawn but not yet packed are held up to this many bytes.
  constexpr size_t kMostQueued = size_t{16} << 20;
  FilePacker packer(DefaultPackWorkers(), kMostQueued);
  game.KeepWith({[&packer](Folder folder, const std::string& name, std::vector<uint8_t>& bytes) {
                   if (folder != Folder::Game) packer.Take(folder, name, bytes);
                 },
                 [&packer](Folder folder, const std::string& name) { return packer.Read(folder, name); }});
  try {
    for (AreaFn area : kAreas) area(game);
  } catch (const std::bad_alloc&) {
    throw;  // the tool's out-of-memory ending
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: %s\n", e.what());
    return 1;
  }
  packer.Finish();
  auto report = [](const std::vector<std::string>& failures) {
    for (const std::string& f : failures) std::fprintf(stderr, "demo: %s\n", f.c_str());
    return failures.empty();
  };
  const auto& files = game.Files();
  // The pictures were checked as they came; the rest of the checks read names and scripts, which the game holds.
  std::vector<std::string> failures = CheckNames(files);
  for (auto part : {packer.PictureFailures(),
                    CheckStacks([&packer](const std::string& name) { return packer.SystemPictureHeight(name); }),
                    CheckGallery([&packer](const std::string& name) { return packer.GalleryLook(name); }),
                    CheckScripts(files), CheckProgramScripts(files), CheckInventory(files)}) {
    failures.insert(failures.end(), part.begin(), part.end());
  }
  const bool checked = report(failures);
  const bool clean = report(CheckDrawnTexts(files, DrawnTexts()));
  if (!checked || !clean) return 1;
  // Everything is built and measured first, so a demo over the size limit writes nothing.
  std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> archives;
  uint64_t total = 0;
  failures.clear();  // archives that do not read back
  size_t entries = 0, done = 0;
  for (const ArchiveKind& kind : kArchives) {
    auto found = files.find(kind.folder);
    if (found != files.end()) entries += found->second.size();
  }
  tool::ProgressLine progress("demo");
  uint64_t bytesIn = 0, bytesOut = 0;
  for (const ArchiveKind& kind : kArchives) {
    auto found = files.find(kind.folder);
    if (found == files.end()) continue;
    // The entries in name order, each the bytes packed as it came; the writer stores identical ones once.
    MemorySink sink;
    PackArchiveWriter writer(sink, found->second.size());
    std::map<std::string, FileDigest> digests;
    for (const auto& [name, unused] : found->second) {
      const PackedBytes* packed = packer.Packed(kind.folder, name);
      const FileDigest digest = packer.Digest(kind.folder, name);
      if (packed == nullptr || !writer.Add(name, digest.size, *packed)) {
        std::fprintf(stderr, "demo: %s cannot be built: %s cannot be stored\n", kind.archive, name.c_str());
        return 1;
      }
      digests.emplace(name, digest);
      bytesIn += digest.size;
      bytesOut += packed->stored.size();
      progress.Show(++done, entries, bytesIn, bytesOut, StageSetName(packed->flags));
    }
    if (!writer.Finish()) {
      std::fprintf(stderr, "demo: %s cannot be built\n", kind.archive);
      return 1;
    }
    const bool sounds = kind.folder == Folder::Bgm || kind.folder == Folder::Se || kind.folder == Folder::Voice;
    for (std::string& f : CheckArchive(kind.archive, digests, sink.bytes_, sounds)) failures.push_back(std::move(f));
    total += sink.bytes_.size();
    archives.emplace_back(out / kind.archive, std::move(sink.bytes_));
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
  // All the files or none: a write that fails takes back what the generation made, folders included, and names
  // what it could not. The game ships no save\ folder: the program makes it at its first start.
  std::vector<plat::HostFile> outputs;
  for (const auto& [path, bytes] : archives) outputs.push_back({path.string(), bytes});
  if (loose != files.end()) {
    for (const auto& [name, bytes] : loose->second) outputs.push_back({(out / name).string(), bytes});
  }
  const std::vector<uint8_t> settings = allSeen ? AllSeenSettings() : std::vector<uint8_t>();
  if (allSeen) outputs.push_back({(out / "save" / "Config.dat").string(), settings});
  std::string failure;
  std::vector<std::string> left;
  if (!plat::WriteHostFiles(outputs, failure, left)) {
    std::fprintf(stderr, "demo: %s\n", failure.c_str());
    for (const std::string& l : left) std::fprintf(stderr, "demo: left: %s\n", l.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace demo

const tool::Command tool::kDemo{"demo", "OUTDIR [--all-seen]",
                                "generate the demo game (--all-seen: settings with every flag set)", demo::RunDemo};
