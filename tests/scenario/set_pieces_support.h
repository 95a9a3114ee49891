// Shared set-up of the set-piece tests (date card, eyecatch, prologue, curtain, ann sequence, game over): the running
// program with a manual clock, picture files of one colour each (so a pixel names the picture that drew it), the
// files the program opened, and the per-channel rules of the fade and blend blits to state expected pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/input.h"
#include "engine/sound/sound_channel.h"
#include "platform/files.h"
#include "platform/host.h"
#include "story_effects_support.h"
#include "support/forwarding_files.h"
#include "support/tone_file.h"

namespace setpieces {

using namespace storyfx;

// Every file the program asked to open, as its path below the game directory ("system\0206.bmp").
class RecordingFiles : public testsupport::ForwardingFiles {
 public:
  explicit RecordingFiles(plat::Files* inner) : ForwardingFiles(inner) {}
  std::unique_ptr<plat::File> OpenRead(std::string_view p) override {
    Note(p);
    return Inner().OpenRead(p);
  }
  std::optional<std::vector<uint8_t>> ReadWhole(std::string_view p, size_t maxBytes) override {
    Note(p);
    return Inner().ReadWhole(p, maxBytes);
  }

  std::vector<std::string> opened;
  std::mutex mutex;  // the picture cache's decodes open files from the worker pool

 private:
  void Note(std::string_view p) {
    std::string s(p);
    const std::string root = Inner().CurrentDirectory() + "\\";
    if (s.size() > root.size() && std::equal(root.begin(), root.end(), s.begin(), [](char a, char b) {
          return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
        }))
      s = s.substr(root.size());
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
    std::lock_guard lock(mutex);
    opened.push_back(s);
  }
};

// An opaque 24-bit picture, colour(x, y) as 0xRRGGBB.
inline constexpr auto& Opaque = bmptest::MakeBmp24;
inline constexpr auto& Solid = bmptest::Solid24;

// A 32-bit picture with straight alpha: argb(x, y) as 0xAARRGGBB; alpha 0 is written as the bytes 00 FF 00 00.
inline constexpr auto& WithAlpha = bmptest::MakeKeyedBmp32;
inline std::vector<uint8_t> SolidAlpha(int w, int h, uint32_t rgb) {
  return WithAlpha(w, h, [rgb](int, int) { return 0xFF000000u | rgb; });
}

// The blits' rules per channel, for an opaque source pixel s over a destination pixel d.
inline uint32_t PerChannel(uint32_t d, uint32_t s, const std::function<uint32_t(uint32_t, uint32_t)>& f) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) out |= std::min<uint32_t>(255, f(d >> (8 * c) & 0xFF, s >> (8 * c) & 0xFF)) << (8 * c);
  return out;
}
// Blended at L (weights 255 - L and L); for an opaque source the faded alpha blit gives the same.
inline uint32_t BlendOver(uint32_t d, uint32_t s, int level) {
  return PerChannel(
      d, s, [&](uint32_t dc, uint32_t sc) { return (sc * uint32_t(level) >> 8) + (dc * uint32_t(255 - level) >> 8); });
}
inline uint32_t FadedOver(uint32_t d, uint32_t s, int level) { return BlendOver(d, s, level); }

using mvtest::Strength;
using mvtest::WriteTone;

class SetPieces : public StoryEffects {
 protected:
  void SetUp() override {
    StoryEffects::SetUp();
    recorder = std::make_unique<RecordingFiles>(h.host().files.get());
    plat::host().files = recorder.get();
    theSettings.progress = 0;
    theSettings.bgmOff = 0;
    if (theMouseState != nullptr) theMouseState->ctrl = 0;
  }
  void TearDown() override {
    if (theMouseState != nullptr) theMouseState->ctrl = 0;
    plat::host().files = h.host().files.get();
  }

  void Put(const std::string& relative, std::vector<uint8_t> bytes) { h.WriteGameFile(relative, bytes); }

  // The .bmp and .ogg files asked for since the last call, in order, each once.
  std::vector<std::string> Opened() {
    std::vector<std::string> names;
    std::lock_guard lock(recorder->mutex);
    for (const std::string& s : recorder->opened) {
      if (s.size() < 4 || (s.substr(s.size() - 4) != ".bmp" && s.substr(s.size() - 4) != ".ogg")) continue;
      if (std::find(names.begin(), names.end(), s) == names.end()) names.push_back(s);
    }
    recorder->opened.clear();
    return names;
  }

  // One pass whose handler sees the clock at `ms`.
  void FrameAt(uint32_t ms) {
    if (ms > Now()) h.host().clock.Advance(ms - Now());
    h.Frame(0);
  }

  void Ctrl(bool down) { theMouseState->ctrl = down ? 1 : 0; }

  // Passes of `advance` ms until the interpreter has the frame again; the clock time that took, or -1.
  int64_t RunToScript(uint32_t advance, int maxFrames = 20000) {
    const uint32_t start = Now();
    return FramesToScript(maxFrames, advance) < 0 ? -1 : int64_t(Now() - start);
  }

  // Every pixel of the 800x600 picture is `rgb`.
  static bool AllOf(Picture* p, uint32_t rgb) {
    if (p == nullptr || p->Width() != 800 || p->Height() != 600) return false;
    for (int y = 0; y < 600; y += 3)
      for (int x = 0; x < 800; x += 3)
        if (Pixel(p, x, y) != rgb) return false;
    return true;
  }

  std::unique_ptr<RecordingFiles> recorder;
};

}  // namespace setpieces
