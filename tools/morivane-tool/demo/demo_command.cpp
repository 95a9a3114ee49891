// morivane-tool demo: generates the demo game folder (archives, movies) that `make run` starts on.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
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
  if (!report(CheckOutput(game.Files()))) return 1;
  if (!report(CheckDrawnTexts(game.Files(), DrawnTexts()))) return 1;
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
    std::vector<PackInput> inputs;
    for (const auto& [name, bytes] : found->second) inputs.push_back(PackInput{name, bytes, kind.flags});
    auto archive = BuildPackArchive(inputs, [&](const PackProgress& p) {
      progress.Show(packed + p.done, entries, bytesIn + p.bytesIn, bytesOut + p.bytesOut, StageSetName(p.lastFlags));
      if (p.done == p.count) packed += p.count, bytesIn += p.bytesIn, bytesOut += p.bytesOut;
    });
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
