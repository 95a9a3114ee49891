// The story's sounds: the 24 music files (short distinct tunes that loop cleanly; the prologue and staff-roll pieces
// at their own lengths), the four story effects and the demo voices. Every note starts and ends silent, so a loop
// has no seam; the files are encoded on a few threads, as Vorbis encoding is the slow part.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "platform/threads.h"
#include "scenario/character_tables.h"

namespace demo {
namespace {

struct Note {
  double hz;       // 0: a rest
  double seconds;  // how long it lasts
};

// Notes one after another, each with a short attack and release, the partials of a soft organ; `channels` copies,
// the second a little delayed in phase so stereo files are really two channels.
std::vector<float> Render(const std::vector<Note>& notes, int rate, int channels, double gain) {
  std::vector<float> out;
  for (const Note& n : notes) {
    const long count = std::lround(n.seconds * rate);
    const long ramp = std::min<long>(count / 4, rate / 50);
    for (long t = 0; t < count; ++t) {
      const double env = ramp == 0 ? 1.0 : std::min({1.0, double(t) / ramp, double(count - 1 - t) / ramp});
      for (int ch = 0; ch < channels; ++ch) {
        double v = 0;
        if (n.hz > 0) {
          const double ph = 2.0 * M_PI * n.hz * double(t) / rate + ch * 0.4;
          v = std::sin(ph) + 0.35 * std::sin(2 * ph) + 0.15 * std::sin(3 * ph);
        }
        out.push_back(float(gain * env * v / 1.5));
      }
    }
  }
  return out;
}

double Pitch(int semitonesFromA3) { return 220.0 * std::pow(2.0, semitonesFromA3 / 12.0); }

// Track k's tune: its own key, tempo and melody from a fixed seed, `seconds` long.
std::vector<Note> Tune(int k, double seconds) {
  static const int kScale[] = {0, 2, 4, 7, 9, 12, 14, 16};
  const double beat = 0.2 + 0.05 * (k % 5);
  const int key = (k * 5) % 12 - 5;
  uint32_t seed = 0x9E3779B9u * uint32_t(k + 1);
  std::vector<Note> notes;
  double total = 0;
  while (total + beat / 2 <= seconds + 1e-9) {
    seed = seed * 1664525u + 1013904223u;
    const int step = int(seed >> 24) % 8;
    const double length = std::min(seed >> 23 & 1 ? beat : beat / 2, seconds - total);
    notes.push_back({step == 7 && k % 3 == 0 ? 0.0 : Pitch(key + kScale[step]), length});
    total += length;
  }
  return notes;
}

// A voice: a few syllables around the speaker's own pitch.
std::vector<Note> Syllables(int k, double seconds) {
  std::vector<Note> notes;
  const int count = 3 + k % 3;
  for (int i = 0; i < count; ++i) notes.push_back({Pitch(12 + k % 12 + (i * 5 + k) % 4), seconds / count});
  return notes;
}

struct SoundJob {
  Folder folder;
  std::string name;
  std::function<std::vector<float>()> samples;
  int rate, channels;
};

}  // namespace

void AddStorySounds(DemoGame& game) {
  std::vector<SoundJob> jobs;
  // Music: list order ama01..ama21, ama23, ama22, then ama06a; each its own tune.
  for (int k = 1; k <= 23; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "ama%02d.ogg", k);
    const double seconds = k == 22 ? 105.0 : 4.0 + (k % 5);
    jobs.push_back({Folder::Bgm, name, [k, seconds] { return Render(Tune(k, seconds), 44100, 2, 0.3); }, 44100, 2});
  }
  jobs.push_back({Folder::Bgm, "ama06a.ogg", [] { return Render(Tune(40, 85.0), 44100, 2, 0.3); }, 44100, 2});

  // Story effects: a door's low knock, a bell, and the two ambient loops of whole notes.
  jobs.push_back({Folder::Se, "se_door.ogg",
                  [] {
                    return Render({{98, 0.15}, {0, 0.05}, {87, 0.2}}, 22050, 1, 0.5);
                  },
                  22050, 1});
  jobs.push_back({Folder::Se, "se_bell.ogg", [] { return Render({{1318.5, 0.5}}, 22050, 1, 0.4); }, 22050, 1});
  jobs.push_back({Folder::Se, "amb_rain.ogg",
                  [] {
                    return Render({{1500, 0.5}, {1750, 0.5}, {1625, 0.5}, {1875, 0.5}}, 22050, 1, 0.15);
                  },
                  22050, 1});
  jobs.push_back({Folder::Se, "amb_wind.ogg",
                  [] {
                    return Render({{180, 1.0}, {150, 1.0}}, 22050, 1, 0.25);
                  },
                  22050, 1});

  // Demo voices: each first-table code, two of the second table, one unknown code, and the chained second line.
  std::vector<std::string> voices;
  for (const char* code : VoiceCharacterCodes::first) voices.push_back(std::string(code) + "_0001.ogg");
  for (const char* name : {"oba_0001.ogg", "cod_0001.ogg", "xyz_0001.ogg", "kad_0002.ogg"}) voices.push_back(name);
  for (size_t k = 0; k < voices.size(); ++k) {
    const double seconds = 0.5 + 0.05 * double(k);
    jobs.push_back({Folder::Voice, voices[k],
                    [k, seconds] { return Render(Syllables(int(k), seconds), 22050, 1, 0.4); }, 22050, 1});
  }

  std::vector<std::vector<uint8_t>> encoded(jobs.size());
  std::vector<std::string> failures(jobs.size());
  size_t next = 0;
  std::mutex lock;
  auto work = [&] {
    for (;;) {
      size_t k;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (next == jobs.size()) return;
        k = next++;
      }
      try {
        encoded[k] = EncodeVorbis(jobs[k].samples(), jobs[k].rate, jobs[k].channels);
      } catch (const std::bad_alloc&) {
        throw;  // the tool's out-of-memory ending, not a sound's failure
      } catch (const std::exception& e) {
        failures[k] = e.what();
      }
    }
  };
  plat::RunAlongside(3, work);
  for (size_t k = 0; k < jobs.size(); ++k) {
    if (!failures[k].empty()) throw std::runtime_error(jobs[k].name + ": " + failures[k]);
    game.Add(jobs[k].folder, jobs[k].name, std::move(encoded[k]));
  }
}

}  // namespace demo
