// Events played on the real program: the frame clock, the mixer kept in step, input, boxes, shots and state lines.
#include "harness/player.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>

#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/sound/sound_device.h"
#include "harness/app_mode_names.h"
#include "harness/png_writer.h"
#include "harness/sound_render.h"
#include "platform/cp932.h"
#include "platform/ending.h"
#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/posix/host_output.h"
#include "scenario/opcode_runs.h"
#include "scenario/save_load.h"
#include "scenario/script_engine.h"

namespace harness {
namespace {

constexpr uint64_t kMixRate = 44100;

std::string OneLine(std::string s) {
  for (size_t i = 0; (i = s.find('\n', i)) != std::string::npos; i += 2) s.replace(i, 1, "\\n");
  return s;
}

std::string NameOrDash(const char* cp932) { return cp932[0] == 0 ? std::string("-") : plat::ShownName(cp932); }

// A head and `size` bytes of data written whole or not at all, through a temporary file of its own
// (plat::HostOutput), in a folder made as needed. The data is made and written a piece at a time (`fill` puts the
// bytes from `at` into the piece), with the session's end looked for between the pieces: a large file (the audio of a
// long play) is dropped, not finished, once the session has ended.
FileWrite WriteWhole(const std::filesystem::path& path, const std::string& head, size_t size,
                     const std::function<void(size_t at, std::span<uint8_t> piece)>& fill, std::string& failure) {
  constexpr size_t kPiece = size_t{1} << 20;
  if (plat::SessionEndSignal() != 0) return FileWrite::Dropped;
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      failure = "cannot make the folder " + path.parent_path().string() + ": " + ec.message();
      return FileWrite::Failed;
    }
  }
  std::unique_ptr<plat::HostOutput> out = plat::HostOutput::Create(path.string(), failure);
  if (!out) return FileWrite::Failed;
  bool written = out->Write({reinterpret_cast<const uint8_t*>(head.data()), head.size()});
  std::vector<uint8_t> piece(std::min(kPiece, size));
  for (size_t at = 0; written && at < size; at += kPiece) {
    if (plat::SessionEndSignal() != 0) return FileWrite::Dropped;  // the temporary file goes with `out`
    const std::span<uint8_t> part(piece.data(), std::min(kPiece, size - at));
    fill(at, part);
    written = out->Write(part);
  }
  return out->Commit(failure) ? FileWrite::Whole : FileWrite::Failed;
}

FileWrite WriteWhole(const std::filesystem::path& path, const std::string& head, std::span<const uint8_t> data,
                     std::string& failure) {
  return WriteWhole(
      path, head, data.size(),
      [data](size_t at, std::span<uint8_t> piece) { std::memcpy(piece.data(), data.data() + at, piece.size()); },
      failure);
}

}  // namespace

Player::Player(ProgramHarness& h, PlayOptions options, std::ostream& out, std::ostream& err)
    : h_(h), options_(std::move(options)), out_(out), err_(err) {
  opcodeRuns.fill(0);
  // The real movie player on the headless host, waiting for its decoder so that every run gives the same shots.
  plat::HeadlessHost& host = h_.host();
  host.openMovie = [&host](std::string_view path) {
    return plat::OpenFfmpegMovie(path, {host.files.get(), &host.clock, &host.window, soundDevice.device.get(), true});
  };
  host.openMovieAhead = [&host](std::string_view path) {
    return plat::OpenFfmpegMovieAhead(path,
                                      {host.files.get(), &host.clock, &host.window, soundDevice.device.get(), true});
  };
  host.prepareMovies = plat::PrepareFfmpegMovies;
  host.Install();
  clockSeen_ = host.clock.NowMs();
  plat::RecordingDialogs& dialogs = h_.host().dialogs;
  dialogs.quiet = true;
  dialogs.onShow = [this](const plat::RecordingDialogs::Box& box) {
    const bool ok = box.kind == plat::BoxKind::Ok || answerYes_;
    h_.host().dialogs.QueueAnswer(ok ? plat::BoxAnswer::Ok : plat::BoxAnswer::Cancel);
    out_ << "box " << OneLine(box.captionUtf8) << ": " << OneLine(box.textUtf8) << " -> " << (ok ? "OK" : "Cancel")
         << std::endl;
  };
}

Player::~Player() { h_.host().dialogs.onShow = nullptr; }

Coverage Player::GetCoverage() const { return Coverage{modeFrames_, opcodeRuns}; }

bool Player::Step() {
  ++frame_;
  plat::ManualClock& clock = h_.host().clock;
  const uint64_t frameEnd = frame_ * 1000 / uint64_t(options_.fps);
  const AppMode began = theApp != nullptr ? theApp->mode : AppMode{};
  if (!quitSent_ && plat::SessionEndSignal() != 0) {
    h_.Quit();
    quitSent_ = true;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const bool alive = h_.Frame();
  if (options_.onPass) options_.onPass(began, std::chrono::steady_clock::now() - t0);
  // The program's own sleeps during the pass are part of this frame: the clock moves on only by what remains to the
  // frame's end. Sleeps that reach past it leave the clock where they ended, and the frames after run without the
  // clock moving until the schedule has caught up, so frame F never ends before F*1000/fps ms.
  ms_ += uint32_t(clock.NowMs() - clockSeen_);
  if (ms_ < frameEnd) {
    clock.Advance(static_cast<uint32_t>(frameEnd - ms_));
    ms_ = frameEnd;
  }
  clockSeen_ = clock.NowMs();
  if (theApp != nullptr && static_cast<int>(theApp->mode) < kAppModeCount) {
    ++modeFrames_[static_cast<size_t>(theApp->mode)];
  }
  const uint64_t audioTarget = ms_ * kMixRate / 1000;
  RenderSoundFrames(audioTarget - audioFrames_, options_.captureAudio ? &audio_ : nullptr);
  audioFrames_ = audioTarget;
  return alive;
}

void Player::WriteState() {
  out_ << "frame=" << frame_ << " ms=" << ms_;
  if (theApp == nullptr) {
    out_ << " mode=- script=- pc=- message=- bgm=-" << std::endl;
    return;
  }
  // The script check runs outside the modes; its name stands for the mode while it lasts.
  out_ << " mode=" << (theApp->scriptCheck != nullptr ? "ScriptCheck" : AppModeName(theApp->mode))
       << " script=" << NameOrDash(theApp->scriptName);
  if (theScriptEngine != nullptr && theApp->scriptName[0] != 0) {
    out_ << " pc=" << theScriptEngine->ProgramOffset();
  } else {
    out_ << " pc=-";
  }
  if (theScriptEngine != nullptr) {
    out_ << " message=" << theScriptEngine->messageId;
  } else {
    out_ << " message=-";
  }
  out_ << " bgm=" << (theScriptEngine != nullptr ? NameOrDash(theScriptEngine->currentBgmName.c_str()) : "-")
       << std::endl;
}

bool Player::OutputLost() const { return !out_ && plat::SessionEndSignal() == 0; }

FileWrite Player::WriteShot(const std::string& relative, std::string& failure) {
  const std::filesystem::path path = options_.outDir / relative;
  const std::vector<uint32_t>& image = h_.host().window.Image();
  constexpr int kW = plat::HeadlessWindow::kWidth, kH = plat::HeadlessWindow::kHeight;
  std::string ext = path.extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") {
    const std::vector<uint8_t> png = harness::EncodePng(image, kW, kH);
    if (png.empty()) {
      failure = "cannot encode " + path.string() + " as PNG";
      return FileWrite::Failed;
    }
    return WriteWhole(path, {}, png, failure);
  }
  std::vector<uint8_t> rgb;
  rgb.reserve(image.size() * 3);
  for (uint32_t p : image) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  const std::string head = "P7\nWIDTH " + std::to_string(kW) + "\nHEIGHT " + std::to_string(kH) +
                           "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
  return WriteWhole(path, head, rgb, failure);
}

int Player::Run(const std::vector<PlayEvent>& events) {
  plat::HeadlessWindow& window = h_.host().window;
  for (const PlayEvent& e : events) {
    line_ = e.line;
    if (OutputLost()) return kPlayOutputFailed;
    if (!h_.Running()) {
      out_ << "ended at line " << e.line << std::endl;
      return kPlayDone;
    }
    bool alive = true;
    switch (e.kind) {
      case EventKind::Frames:
        for (int i = 0; i < e.a && alive && !OutputLost(); ++i) alive = Step();
        break;
      case EventKind::Ms: {
        const uint64_t until = ms_ + uint64_t(e.a);
        while (ms_ < until && alive && !OutputLost()) alive = Step();
        break;
      }
      case EventKind::UntilMode: {
        const auto target = static_cast<AppMode>(e.a);
        int run = 0;
        while (alive && !OutputLost() && !(theApp != nullptr && theApp->mode == target)) {
          if (run == e.b) {
            err_ << "line " << e.line << ": mode " << AppModeName(target) << " not reached in " << e.b
                 << " frames (mode is " << (theApp != nullptr ? AppModeName(theApp->mode) : "-") << ")" << std::endl;
            return kPlayUntilNotReached;
          }
          alive = Step();
          ++run;
        }
        break;
      }
      case EventKind::Move:
        h_.MouseMove(e.a, e.b);
        break;
      case EventKind::Click:
        h_.Click(e.a, e.b, vk::LButton, e.c);
        break;
      case EventKind::RightClick:
        h_.Click(e.a, e.b, vk::RButton);
        break;
      case EventKind::MiddleClick:
        h_.Click(e.a, e.b, vk::MButton);
        break;
      case EventKind::Down:
        h_.MouseMove(e.a, e.b);
        h_.ButtonDown(e.a, e.b, vk::LButton);
        break;
      case EventKind::Up:
        h_.MouseMove(e.a, e.b);
        h_.ButtonUp(e.a, e.b, vk::LButton);
        break;
      case EventKind::Wheel:
        for (int i = 0; i < std::abs(e.a); ++i) {
          if (i > 0) window.QueuePassBreak();  // one notch a frame, as a hand turns it
          h_.Wheel(e.a < 0 ? 1 : -1);
        }
        break;
      case EventKind::Key:
        if (menuHeld_) {
          h_.AltKey(e.a);  // Alt+Enter, Alt+F4
        } else {
          h_.KeyDown(e.a);
          window.QueuePassBreak();  // a frame sees the key down before it is released
          h_.KeyUp(e.a);
        }
        break;
      case EventKind::Hold:
        h_.KeyDown(e.a);
        if (e.a == vk::Menu) menuHeld_ = true;
        break;
      case EventKind::Release:
        h_.KeyUp(e.a);
        if (e.a == vk::Menu) menuHeld_ = false;
        break;
      case EventKind::Script:
        // As the title's new game starts its first script.
        if (theScriptEngine != nullptr && theApp != nullptr && theScriptEngine->LoadScript(e.text) != nullptr) {
          theApp->mode = AppMode::Script;
        }
        break;
      case EventKind::Type:
        h_.host().prompt.QueueAnswer(plat::PromptResult::Ok, e.text);
        break;
      case EventKind::Answer:
        answerYes_ = e.a != 0;
        break;
      case EventKind::Close:
        h_.Close();
        break;
      case EventKind::Quit:
        h_.Quit();
        break;
      case EventKind::Shot: {
        std::string failure;
        switch (WriteShot(e.text, failure)) {
          case FileWrite::Whole:
            break;
          case FileWrite::Failed:
            err_ << "line " << e.line << ": " << failure << std::endl;
            return kPlayOutputFailed;
          case FileWrite::Dropped:
            err_ << "line " << e.line << ": the shot " << (options_.outDir / e.text).string()
                 << " was not written: the session ended" << std::endl;
            break;  // the next frame ends the program
        }
        break;
      }
      case EventKind::State:
        WriteState();
        break;
      case EventKind::Save:
        // Stamped where the save screen's slot click stamps it.
        if (theScriptEngine != nullptr) StampSaveDate(theScriptEngine->saveDate);
        if (!SaveToSlot(e.a, e.text)) out_ << "save " << e.a << ": the slot file could not be written" << std::endl;
        break;
      case EventKind::Load: {
        // As the load panels' Yes: a refusal shows its box, then the line says why.
        std::string why;
        if (BeginChosenLoad(e.a, &why)) {
          FinishLoad();
        } else {
          out_ << "load " << e.a << ": refused: " << plat::ShownName(why) << std::endl;
        }
        break;
      }
    }
    if (OutputLost()) return kPlayOutputFailed;
    if (!alive) {
      out_ << "ended at line " << e.line << std::endl;
      return kPlayDone;
    }
  }
  return OutputLost() ? kPlayOutputFailed : kPlayDone;
}

FileWrite WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& stereo, std::string& failure) {
  const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * 2);
  std::string head;
  auto put = [&head](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) head.push_back(char(v >> (8 * i)));
  };
  head += "RIFF";
  put(36 + dataBytes, 4);
  head += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(2, 2);  // stereo
  put(kMixRate, 4);
  put(kMixRate * 4, 4);
  put(4, 2);
  put(16, 2);
  head += "data";
  put(dataBytes, 4);
  // Little-endian samples, made a piece at a time: a long play's audio is not held twice.
  const auto fill = [&stereo](size_t at, std::span<uint8_t> piece) {
    for (size_t i = 0; i < piece.size(); ++i)
      piece[i] = uint8_t(uint16_t(stereo[(at + i) / 2]) >> (8 * ((at + i) % 2)));
  };
  return WriteWhole(path, head, dataBytes, fill, failure);
}

}  // namespace harness
