// morivane-tool play: the real program on the headless host with a game folder, driven by an events file.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/game_folder.h"
#include "command.h"
#include "harness/events.h"
#include "harness/fake_glyph_source.h"
#include "harness/player.h"
#include "harness/program_harness.h"
#include "platform/ending.h"
#include "platform/folder_lock.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/temp_folder.h"
#include "platform/process_setup.h"
#include "platform/standard_output.h"

namespace {

constexpr int kBadEvents = 1, kBadGameDir = 2;
constexpr int kEndedBySignal = 128;  // plus the signal's number, as a shell shows a process that a signal ended

// A fresh temporary folder, removed with everything in it at the end, the out-of-memory ending's included. An empty
// path, with why in `why`, when none could be made.
struct PrivateFolder {
  PrivateFolder() {
    path = plat::MakeOwnTemporaryFolder("mv-play", why);
    plat::RemoveAtOutOfMemoryExit(path);
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
    plat::CancelRemoveAtOutOfMemoryExit(path);
  }
  std::string path, why;
};

// The play's standard output as a stream: the player's lines, each flushed, through plat::StandardOutput, which a
// stalled reader never holds past the session's end.
class OutputBuffer final : public std::streambuf {
 public:
  OutputBuffer() { setp(piece_, piece_ + sizeof piece_); }
  const plat::StandardOutput& Output() const { return out_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  bool Flush() {
    const bool ok = out_.Write({pbase(), static_cast<size_t>(pptr() - pbase())});
    setp(piece_, piece_ + sizeof piece_);
    return ok;
  }

  plat::StandardOutput out_;
  char piece_[4096];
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

// What a play runs, from its command line.
struct PlaySetup {
  std::string gameDir;
  std::filesystem::path gamePath;  // gameDir made absolute
  std::string lockDir;             // the play's private folder
  std::vector<harness::PlayEvent> events;
  harness::PlayOptions options;
  StartOptions start;
  std::string audioPath;
  bool realGlyphs = true;
  bool coverage = false;
};

// The program started on the game folder and the events played, the coverage and the audio written: one of the exit
// codes. When it returns, the program has ended (its settings written, as at the game's end), whatever ended the play.
int PlayEvents(const PlaySetup& s, std::ostream& out) {
  harness::ProgramHarness h{s.gamePath};
  h.host().lockDirectory = s.lockDir;
  h.host().lockGameFolder = [dir = s.gameDir] { return plat::FolderLock::Acquire(dir); };
  // As the program itself: the IPA fonts.
  if (s.realGlyphs) h.host().glyphs = plat::MakeFreeTypeGlyphSource();
  h.host().Install();
  harness::Player player(h, s.options, out, std::cerr);
  // A failed allocation in the start or in the player's own steps (between frames) ends as one in a frame does: with
  // the box, while the program is still up to show it, not after the stack has taken the program down.
  const auto endingWithTheBox = [](auto step) {
    try {
      return step();
    } catch (const std::bad_alloc&) {
      plat::EndOutOfMemory();
    }
  };
  switch (endingWithTheBox([&] { return h.Start(s.start); })) {
    case StartResult::Running:
      break;
    case StartResult::SecondInstance:
      std::cerr << "play: another instance of the program is running\n";
      return kBadGameDir;
    case StartResult::NoWindow:
      std::cerr << "play: the program could not make its window\n";
      return kBadGameDir;
    case StartResult::FolderInUse:
      std::cerr << "play: the game folder " << s.gameDir << " is in use by the game or another play\n";
      return kBadGameDir;
  }
  int code = endingWithTheBox([&] { return player.Run(s.events); });
  if (s.coverage && !out.fail() && plat::SessionEndSignal() == 0) harness::WriteCoverage(out, player.GetCoverage());
  if (!s.audioPath.empty() && !out.fail()) {
    std::string failure;
    switch (harness::WriteWav(s.audioPath, player.Audio(), failure)) {
      case harness::FileWrite::Whole:
        break;
      case harness::FileWrite::Failed:
        std::cerr << "play: " << failure << "\n";
        code = kBadEvents;
        break;
      case harness::FileWrite::Dropped:
        plat::WriteErrorWithoutWaiting("play: " + s.audioPath + " was not written: the session ended\n");
        break;
    }
  }
  return code;
}

int RunPlay(const std::vector<std::string>& args) {
  // The session's end ends the play as it ends the game, through the program's own end (the player looks for it
  // before every frame): its settings written, this play's folder removed.
  plat::CatchSessionEndSignals();
  std::vector<std::string> positional;
  PlaySetup setup;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--out" && hasValue) {
      setup.options.outDir = args[++i];
    } else if (a == "--audio" && hasValue) {
      setup.audioPath = args[++i];
      setup.options.captureAudio = true;
    } else if (a == "--fps" && hasValue) {
      const std::string& v = args[++i];
      int fps = 0;
      std::istringstream in(v);
      if (!(in >> fps) || !in.eof() || fps < 1 || fps > 1000) {
        std::cerr << "play: --fps takes a whole number from 1 to 1000, not '" << v << "'\n";
        return kBadEvents;
      }
      setup.options.fps = fps;
    } else if (a == "--glyphs" && hasValue) {
      const std::string& v = args[++i];
      if (v != "fake" && v != "freetype") return Usage();
      setup.realGlyphs = v == "freetype";
    } else if (a == "--script-check") {
      setup.start.scriptCheck = true;
    } else if (a == "--coverage") {
      setup.coverage = true;
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Usage();
  setup.gameDir = positional[0];
  const std::string& eventsPath = positional[1];

  std::string why;
  const auto bytes = plat::ReadHostFile(eventsPath, &why);
  if (!bytes) {
    std::cerr << "play: cannot read the events file " << eventsPath << ": " << why << "\n";
    return kBadEvents;
  }
  const std::string text(bytes->begin(), bytes->end());
  std::string error;
  auto events = harness::ParseEvents(text, &error);
  if (!events) {
    std::cerr << eventsPath << ": " << error << "\n";
    return kBadEvents;
  }
  setup.events = std::move(*events);
  std::error_code ec;
  if (!std::filesystem::is_directory(setup.gameDir, ec)) {
    std::cerr << "play: the game folder " << setup.gameDir << " is not a folder\n";
    return kBadGameDir;
  }
  // Made absolute here, where a current folder that is gone can be said to be so.
  setup.gamePath = std::filesystem::absolute(setup.gameDir, ec);
  if (ec) {
    std::cerr << "play: the game folder " << setup.gameDir << " cannot be used: " << ec.message() << "\n";
    return kBadGameDir;
  }
  // A folder without the game is refused as the program refuses it, before anything is made there.
  if (const std::string noGame = NoGameIn(*plat::MakePosixFiles(setup.gamePath.string())); !noGame.empty()) {
    std::cerr << "play: " << noGame << "\n";
    return kBadGameDir;
  }
  // The program's own single-instance lock goes into a folder of this play's, so that a play beside the game on
  // another folder runs and never raises the game's window. The game folder's writer lock is the program's own, on
  // the folder itself: the game or another play on this folder refuses the start.
  PrivateFolder programLockDir;
  if (programLockDir.path.empty()) {
    std::cerr << "play: cannot make a temporary folder for the program's lock in " << programLockDir.why << "\n";
    return kBadGameDir;
  }
  setup.lockDir = programLockDir.path;

  OutputBuffer outBuffer;
  std::ostream out(&outBuffer);
  const int code = PlayEvents(setup, out);
  // Looked for once the program has ended, so that a signal met at any step of the play, its last writes included,
  // ends it so. What the session's end dropped on the way is no failure of the output.
  if (const int signal = plat::SessionEndSignal(); signal != 0) {
    plat::WriteErrorWithoutWaiting(std::string("play: ended by ") + SignalName(signal) + "\n");
    return kEndedBySignal + signal;
  }
  if (out.fail()) {
    const int err = outBuffer.Output().Error();
    std::cerr << "play: cannot write to standard output: " << std::strerror(err != 0 ? err : EIO) << "\n";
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
