// Runs the events of an events file on a started ProgramHarness: frames of 1000/fps ms of the program's own clock
// (fractions carried, so 60 frames are 1000 ms; the program's sleeps fall inside a frame), the mixer rendered for the
// same time after every frame, input queued for the next frame, boxes answered and reported, shots and state lines
// written.
//
// Standard output lines: `state` gives `frame=F ms=T mode=NAME script=NAME pc=N message=N bgm=NAME` ("-" for none;
// mode=ScriptCheck while the script check screen runs);
// every message box gives `box CAPTION: TEXT -> OK|Cancel`; a program that ends while events remain gives
// `ended at line N`; a save that could not be written or a refused load gives `save N: ...` or `load N: refused: ...`.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/coverage.h"
#include "harness/events.h"
#include "harness/program_harness.h"

namespace harness {

struct PlayOptions {
  int fps = 60;
  std::filesystem::path outDir = ".";  // where shots are written
  bool captureAudio = false;           // keep the mixer's output for Audio()
  // Called after every loop pass with the mode it began in and its wall time (the tour benchmark's hook).
  std::function<void(AppMode mode, std::chrono::nanoseconds pass)> onPass;
};

// Exit codes of a play: the events ran or the program ended; a shot or the output stream could not be written; an
// until-mode not reached.
inline constexpr int kPlayDone = 0, kPlayOutputFailed = 1, kPlayUntilNotReached = 3;

// How a file of the play's output ended: written whole, refused (with why), or dropped because the session ended
// while it was written (plat::SessionEndSignal), nothing of it left.
enum class FileWrite { Whole, Failed, Dropped };

class Player {
 public:
  // Before every frame the player looks for the session's end (plat::SessionEndSignal, once a play catches the
  // signals): the program then gets it as the game gets it, and ends in that frame, its settings written.
  // Takes over the harness's message boxes (answered Yes/OK until an `answer` event says otherwise, reported on
  // `out`); construct it before h.Start() so boxes of the start are reported too.
  Player(ProgramHarness& h, PlayOptions options, std::ostream& out, std::ostream& err);
  ~Player();

  // One of the exit codes above. A stream `out` that fails stops the play at once with kPlayOutputFailed (its lines
  // would be lost), unless the session has ended: the lines it drops then are no loss, and the next frame ends the
  // program.
  int Run(const std::vector<PlayEvent>& events);

  uint64_t FramesRun() const { return frame_; }
  uint64_t ElapsedMs() const { return ms_; }
  int Line() const { return line_; }  // the events file's line being played
  // 44,100 Hz 16-bit stereo, interleaved: what the mixer rendered over the frames run (with captureAudio).
  const std::vector<int16_t>& Audio() const { return audio_; }
  // The modes entered and the opcodes run since this player was made.
  Coverage GetCoverage() const;

 private:
  bool Step();  // one frame; false once the program has ended
  void WriteState();
  FileWrite WriteShot(const std::string& relative, std::string& failure);
  bool OutputLost() const;

  ProgramHarness& h_;
  PlayOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  uint64_t frame_ = 0, ms_ = 0, audioFrames_ = 0;  // ms_: the program's clock since the play began
  uint32_t clockSeen_ = 0;                         // the clock's reading that ms_ counts from
  std::vector<int16_t> audio_;
  std::array<uint64_t, kAppModeCount> modeFrames_{};
  int line_ = 0;
  bool answerYes_ = true;
  bool menuHeld_ = false;
  bool quitSent_ = false;
};

// Writes 44,100 Hz 16-bit stereo samples as a WAV file, whole or not at all; `failure` says why one failed
// ("cannot write PATH: reason").
FileWrite WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& stereo, std::string& failure);

}  // namespace harness
