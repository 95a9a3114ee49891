// The tour tests' plays of the demo and the readers of their output.
#include "support/tour_play.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

#include "support/demo_game.h"

namespace testsupport {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so bytes come back unchanged; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Splits on newlines; a final newline adds no empty line, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string LastLine(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  return lines.empty() ? std::string() : lines.back();
}

void DemoPlay::SetUp() { ASSERT_FALSE(Demo().empty()) << "morivane-tool demo failed"; }

fs::path DemoPlay::Demo() { return GeneratedDemo(); }

fs::path DemoPlay::CopyDemo(const std::string& name) {
  const fs::path to = work_.Root() / name;
  // remove_all is a no-op when the demo has no save folder.
  fs::copy(Demo(), to, fs::copy_options::recursive);
  fs::remove_all(to / "save");
  return to;
}

// Each "kind/name" is read and decoded once: operator[] leaves an empty slot on first use, which
// is filled afterwards even when cat or decoding fails, and the returned reference stays valid
// while the fixture lives.
const Picture& DemoPlay::Decoded(const std::string& kind, const std::string& name) {
  std::unique_ptr<Picture>& slot = pictures_[kind + "/" + name];
  if (slot) return *slot;
  const fs::path file = work_.Root() / ("cat-" + kind + "-" + name);
  const std::string cmd =
      std::string(MV_TOOL_PATH) + " cat '" + Demo().string() + "' " + kind + " " + name + " >'" + file.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
  const std::string bytes = ReadFile(file);
  slot = std::make_unique<Picture>();
  BitmapHandle block = slot->image->ReadBitmapBytes(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(block) << name;
  if (block) {
    EXPECT_EQ(slot->image->DecodeBitmap(std::move(block), 0), 1) << name;
  }
  return *slot;
}

// Pixels inside keep only their low 24 bits, so 0xFF000000u, returned for a point such as (-1, 0)
// or (Width(), 0), never matches one.
uint32_t DemoPlay::Rgb(const Picture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.Width() || y >= p.Height()) return 0xFF000000u;
  return *p.image->PixelAddress(x, y) & 0xFFFFFFu;
}

// runs_ numbers the files so calls never overwrite each other: the first call uses events-0.txt,
// out-0 and out-0.err. `args` reaches the shell unquoted, and a run ended by a signal gives code
// -1.
DemoPlay::Run DemoPlay::PlayTool(const fs::path& game, const std::string& events, const std::string& args) {
  const fs::path eventsFile = work_.Root() / ("events-" + std::to_string(runs_) + ".txt");
  const fs::path out = work_.Root() / ("out-" + std::to_string(runs_)), err = out.string() + ".err";
  ++runs_;
  work_.Write(eventsFile.filename().string(), events);
  fs::create_directories(work_.Root() / "runtime");
  const std::string cmd = "XDG_RUNTIME_DIR='" + (work_.Root() / "runtime").string() + "' " + MV_TOOL_PATH + " play '" +
                          game.string() + "' '" + eventsFile.string() + "' " + args + " >'" + out.string() + "' 2>'" +
                          err.string() + "'";
  const int status = std::system(cmd.c_str());
  return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

// The "# expect box " test must come before the wider "# expect " one; a later "# expect" replaces
// a pending one, and a `state` without one expects nothing. So "# expect frame=3" then "state"
// adds "frame=3".
std::vector<std::string> CheckMilestones(const std::string& tour, const std::string& out) {
  std::vector<std::string> stateExpect, boxExpect;
  {
    std::istringstream in(tour);
    std::string pending;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# expect box ", 0) == 0) {
        boxExpect.push_back("box " + line.substr(13));
      } else if (line.rfind("# expect ", 0) == 0) {
        pending = line.substr(9);
      } else if (line == "state") {
        stateExpect.push_back(pending);
        pending.clear();
      }
    }
  }
  std::vector<std::string> states, boxes;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("frame=", 0) == 0) states.push_back(line);
    if (line.rfind("box ", 0) == 0) boxes.push_back(line);
  }
  EXPECT_EQ(states.size(), stateExpect.size()) << out;
  // Stops here on a count mismatch, since the loop below indexes both lists by the same i.
  if (states.size() != stateExpect.size()) return {};
  for (size_t i = 0; i < states.size(); ++i) {
    std::istringstream want(stateExpect[i]);
    // Spaces on both sides make a field match a whole token: "frame=3" is found in "frame=3
    // mode=x" but not in "frame=30 mode=x".
    const std::string fields = " " + states[i] + " ";
    for (std::string field; want >> field;) {
      EXPECT_NE(fields.find(" " + field + " "), std::string::npos) << states[i] << " (tour expects " << field << ")";
    }
  }
  EXPECT_EQ(boxes, boxExpect) << out;
  return states;
}

// Every line from the first "coverage modes=" on must be a count line or a mode or opcode with a
// nonzero count; an opcode outside 0 to 74 or equal to 31 or 32 falls to the failure branch.
Coverage ReadCoverage(const std::string& out) {
  Coverage c;
  c.at = out.find("coverage modes=");
  if (c.at == std::string::npos) return c;
  size_t modeCount = 0, opcodeCount = 0;
  for (const std::string& line : Lines(out.substr(c.at))) {
    if (std::sscanf(line.c_str(), "coverage modes=%zu", &modeCount) == 1) continue;
    if (std::sscanf(line.c_str(), "coverage opcodes=%zu", &opcodeCount) == 1) continue;
    char name[64];
    unsigned long long n = 0;
    int value = -1;
    if (std::sscanf(line.c_str(), "mode %63s frames=%llu", name, &n) == 2 && n > 0) {
      c.modes.push_back(name);
    } else if (std::sscanf(line.c_str(), "opcode %d %63s runs=%llu", &value, name, &n) == 3 && n > 0 && value >= 0 &&
               value < 75 && value != 31 && value != 32) {
      c.opcodes.push_back(value);
    } else {
      ADD_FAILURE() << "not a coverage line: " << line;
    }
  }
  EXPECT_EQ(c.modes.size(), modeCount);
  EXPECT_EQ(c.opcodes.size(), opcodeCount);
  return c;
}

}  // namespace testsupport
