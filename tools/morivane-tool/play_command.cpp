// morivane-tool play: the real program on the headless host with a game folder, driven by an events file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "harness/events.h"
#include "harness/fake_glyph_source.h"
#include "harness/player.h"
#include "harness/program_harness.h"
#include "platform/ending.h"
#include "platform/folder_lock.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/posix/posix_files.h"

namespace {

constexpr int kBadEvents = 1, kBadGameDir = 2;
constexpr int kEndedBySignal = 128;  // plus the signal's number, as a shell shows a process that a signal ended

// A fresh temporary folder, removed with everything in it at the end, the out-of-memory ending's included.
struct PrivateFolder {
  PrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mv-play-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    plat::RemoveAtOutOfMemoryExit(path);
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
    plat::CancelRemoveAtOutOfMemoryExit(path);
  }
  std::string path;
};

// The name of a signal that ends the session.
const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

int Usage() {
  std::cerr << "usage: morivane-tool play GAMEDIR EVENTS.txt [--out DIR] [--audio OUT.wav] [--fps N] "
               "[--glyphs fake|freetype] [--script-check] [--coverage]\n"
               "Refused (exit 2) while the game or another play runs on GAMEDIR: one process at a time writes its save "
               "folder.\n";
  return kBadEvents;
}

int RunPlay(const std::vector<std::string>& args) {
  // The session's end ends the play as it ends the game, through the program's own end (the player looks for it
  // before every frame): its settings written, this play's folder removed.
  plat::CatchSessionEndSignals();
  std::vector<std::string> positional;
  harness::PlayOptions options;
  std::string audioPath;
  bool realGlyphs = true;
  bool coverage = false;
  StartOptions start;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--out" && hasValue) {
      options.outDir = args[++i];
    } else if (a == "--audio" && hasValue) {
      audioPath = args[++i];
      options.captureAudio = true;
    } else if (a == "--fps" && hasValue) {
      const std::string& v = args[++i];
      int fps = 0;
      std::istringstream in(v);
      if (!(in >> fps) || !in.eof() || fps < 1 || fps > 1000) {
        std::cerr << "play: --fps takes a whole number from 1 to 1000, not '" << v << "'\n";
        return kBadEvents;
      }
      options.fps = fps;
    } else if (a == "--glyphs" && hasValue) {
      const std::string& v = args[++i];
      if (v != "fake" && v != "freetype") return Usage();
      realGlyphs = v == "freetype";
    } else if (a == "--script-check") {
      start.scriptCheck = true;
    } else if (a == "--coverage") {
      coverage = true;
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Usage();
  const std::string& gameDir = positional[0];
  const std::string& eventsPath = positional[1];

  const auto bytes = plat::ReadHostFile(eventsPath);
  if (!bytes) {
    std::cerr << "play: cannot read the events file " << eventsPath << "\n";
    return kBadEvents;
  }
  const std::string text(bytes->begin(), bytes->end());
  std::string error;
  auto events = harness::ParseEvents(text, &error);
  if (!events) {
    std::cerr << eventsPath << ": " << error << "\n";
    return kBadEvents;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(gameDir, ec)) {
    std::cerr << "play: the game folder " << gameDir << " is not a folder\n";
    return kBadGameDir;
  }

  // The program's own single-instance lock goes into a folder of this play's, so that a play beside the game on
  // another folder runs and never raises the game's window. The game folder's writer lock is the program's own, on
  // the folder itself: the game or another play on this folder refuses the start.
  PrivateFolder programLockDir;
  if (programLockDir.path.empty()) {
    std::cerr << "play: cannot make a temporary folder for the program's lock\n";
    return kBadGameDir;
  }

  harness::ProgramHarness h{std::filesystem::path(gameDir)};
  h.host().lockDirectory = programLockDir.path;
  h.host().lockGameFolder = [dir = gameDir] { return plat::FolderLock::Acquire(dir); };
  // As the program itself: the IPA fonts.
  if (realGlyphs) h.host().glyphs = plat::MakeFreeTypeGlyphSource();
  h.host().Install();
  harness::Player player(h, options, std::cout, std::cerr);
  // A failed allocation in the start or in the player's own steps (between frames) ends as one in a frame does: with
  // the box, while the program is still up to show it, not after the stack has taken the program down.
  const auto endingWithTheBox = [](auto step) {
    try {
      return step();
    } catch (const std::bad_alloc&) {
      plat::EndOutOfMemory();
    }
  };
  switch (endingWithTheBox([&] { return h.Start(start); })) {
    case StartResult::Running:
      break;
    case StartResult::SecondInstance:
      std::cerr << "play: another instance of the program is running\n";
      return kBadGameDir;
    case StartResult::NoWindow:
      std::cerr << "play: the program could not make its window\n";
      return kBadGameDir;
    case StartResult::FolderInUse:
      std::cerr << "play: the game folder " << gameDir << " is in use by the game or another play\n";
      return kBadGameDir;
  }
  const int code = endingWithTheBox([&] { return player.Run(*events); });
  if (const int signal = plat::SessionEndSignal(); signal != 0) {
    std::cerr << "play: ended by " << SignalName(signal) << "\n";
    return kEndedBySignal + signal;
  }
  if (coverage) harness::WriteCoverage(std::cout, player.GetCoverage());
  if (!audioPath.empty() && !harness::WriteWav(audioPath, player.Audio())) {
    std::cerr << "play: cannot write " << audioPath << "\n";
    return kBadEvents;
  }
  return code;
}

}  // namespace

const tool::Command tool::kPlay{
    "play",
    "GAMEDIR EVENTS.txt [--out DIR] [--audio OUT.wav] [--fps N] [--glyphs fake|freetype] [--script-check] [--coverage]",
    "run the program headless on a game folder from an events file (not while the game or another play runs on it)",
    RunPlay, true};
