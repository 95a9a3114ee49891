// Sample files for the archive packer: photo-like and flat 24-bit BMPs, text, and Ogg-looking (already compressed)
// bytes, all from a seed. Header-only, so that the tests and the packing benchmark make the same kinds of folder.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

namespace testsupport {

// A bottom-up 24-bit BMP of w x h pixels whose colour at (x, y) is pixel(x, y, rgb[3]).
template <class Pixel>
std::vector<uint8_t> Bmp24(int w, int h, Pixel pixel) {
  const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(h);
  std::vector<uint8_t> f;
  f.reserve(54 + imageBytes);
  auto put = [&f](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  f.push_back('B');
  f.push_back('M');
  put(54 + imageBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<uint32_t>(w), 4);
  put(static_cast<uint32_t>(h), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(imageBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      uint8_t rgb[3];
      pixel(x, y, rgb);
      f.push_back(rgb[2]);
      f.push_back(rgb[1]);
      f.push_back(rgb[0]);
    }
    for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < rowBytes; ++pad) f.push_back(0);
  }
  return f;
}

// A photograph's statistics: smooth shapes and shading in every channel, and sensor noise of a few levels on every
// sample, so that no two neighbouring bytes repeat exactly.
inline std::vector<uint8_t> PhotoLikeBmp(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Wave {
    double fx, fy, phase, amp;
  };
  Wave waves[3][4];
  for (auto& channel : waves) {
    for (auto& wave : channel) wave = {unit(rng) * 0.02, unit(rng) * 0.02, unit(rng) * 6.28, 20 + unit(rng) * 30};
  }
  double base[3] = {60 + unit(rng) * 100, 60 + unit(rng) * 100, 60 + unit(rng) * 100};
  std::uniform_int_distribution<int> noise(-7, 7);
  return Bmp24(w, h, [&](int x, int y, uint8_t rgb[3]) {
    for (int c = 0; c < 3; ++c) {
      double v = base[c];
      for (const Wave& wave : waves[c]) v += wave.amp * std::sin(wave.fx * x + wave.fy * y + wave.phase);
      int s = static_cast<int>(v) + noise(rng);
      rgb[c] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
    }
  });
}

// Drawn art: large areas of one colour with hard edges (backgrounds, sprites on a key colour).
inline std::vector<uint8_t> FlatBmp(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  uint8_t colours[4][3];
  for (auto& c : colours) {
    for (auto& v : c) v = static_cast<uint8_t>(rng());
  }
  const int cx = static_cast<int>(rng() % static_cast<uint32_t>(w)),
            cy = static_cast<int>(rng() % static_cast<uint32_t>(h));
  return Bmp24(w, h, [&](int x, int y, uint8_t rgb[3]) {
    int area = (x < cx ? 0 : 1) + ((x - cx) * (x - cx) + (y - cy) * (y - cy) < h * h / 9 ? 2 : 0);
    for (int c = 0; c < 3; ++c) rgb[c] = colours[area][c];
  });
}

// Prose: words of a small vocabulary drawn with a skewed distribution, in sentences and lines.
inline std::vector<uint8_t> TextLike(size_t n, uint32_t seed) {
  static const std::string_view kWords[] = {
      "the",     "of",         "and",      "a",        "to",       "in",      "is",      "you",    "that",   "it",
      "he",      "was",        "for",      "on",       "are",      "as",      "with",    "his",    "they",   "I",
      "at",      "be",         "this",     "have",     "from",     "or",      "one",     "had",    "by",     "word",
      "but",     "not",        "what",     "all",      "were",     "we",      "when",    "your",   "can",    "said",
      "there",   "use",        "an",       "each",     "which",    "she",     "do",      "how",    "their",  "if",
      "will",    "up",         "other",    "about",    "out",      "many",    "then",    "them",   "these",  "so",
      "window",  "evening",    "school",   "train",    "morning",  "letter",  "station", "garden", "rain",   "summer",
      "quietly", "remembered", "answered", "corridor", "festival", "lantern", "promise", "river",  "bridge", "door"};
  std::mt19937 rng(seed);
  std::geometric_distribution<int> pick(0.06);
  std::vector<uint8_t> out;
  out.reserve(n + 16);
  int inSentence = 0, inLine = 0;
  while (out.size() < n) {
    std::string_view w = kWords[static_cast<size_t>(pick(rng)) % std::size(kWords)];
    if (inSentence == 0 && w[0] >= 'a') {
      out.push_back(static_cast<uint8_t>(w[0] - 'a' + 'A'));
      out.insert(out.end(), w.begin() + 1, w.end());
    } else {
      out.insert(out.end(), w.begin(), w.end());
    }
    inLine += static_cast<int>(w.size()) + 1;
    if (++inSentence > 6 && rng() % 5 == 0) {
      out.push_back(rng() % 4 == 0 ? ',' : '.');
      inSentence = rng() % 3 == 0 ? 1 : 0;
    }
    if (inLine > 70) {
      out.push_back('\n');
      inLine = 0;
    } else {
      out.push_back(' ');
    }
  }
  out.resize(n);
  return out;
}

// Bytes that no stage can shrink, framed like an Ogg stream: an already compressed sound.
inline std::vector<uint8_t> OggLike(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  for (size_t page = 0; page + 4 <= n; page += 4096) {
    out[page] = 'O', out[page + 1] = 'g', out[page + 2] = 'g', out[page + 3] = 'S';
  }
  return out;
}

}  // namespace testsupport
