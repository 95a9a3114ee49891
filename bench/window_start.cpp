// Benchmark: exec to window mapped. The program on the demo against a bare SDL program that only shows a window, in
// pairs of runs (which of the two goes first alternates), timed from fork to the X server's MapNotify of the new
// top-level window. Prints both medians and their ratio, measured in the same run. Goal: the program at most 1.3x.
//
//   bench_window_start [GAMEDIR] [--pairs N]
//
// GAMEDIR defaults to the demo the tests generate. Without DISPLAY an Xvfb of its own is started (and ended).
// Both sides run with SDL's dummy sound driver and a lock folder of their own.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.3;

// The bare side: one window shown, then nothing until it is ended.
int BareWindow() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600, SDL_WINDOW_SHOWN);
  if (window == nullptr) return 1;
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_Delay(5);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Starts argv in dir and returns the seconds until a top-level window is mapped, or -1 (the child is ended either way).
double TimeToMap(Display* display, const std::vector<std::string>& argv, const fs::path& dir) {
  while (XPending(display)) {  // whatever the previous run left
    XEvent stale;
    XNextEvent(display, &stale);
  }
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) return -1;
  double seconds = -1;
  const int fd = ConnectionNumber(display);
  while (seconds < 0) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == MapNotify && seconds < 0) seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (seconds >= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;  // nothing mapped within 20 s
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return BareWindow();
  fs::path game = MV_BENCH_DEMO_DIR;
  int pairs = 12;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc) {
      pairs = std::max(1, std::atoi(argv[++i]));
    } else {
      game = argv[i];
    }
  }
  if (!fs::exists(game)) {
    std::fprintf(stderr, "no game folder %s (ctest -R DemoGameGenerated makes it)\n", game.c_str());
    return 1;
  }

  pid_t xvfb = -1;
  const char* shown = std::getenv("DISPLAY");
  if (shown == nullptr || shown[0] == '\0') {
    const std::string name = ":" + std::to_string(70 + getpid() % 200);
    xvfb = fork();
    if (xvfb == 0) {
      execlp("Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    setenv("DISPLAY", name.c_str(), 1);
  }
  Display* display = nullptr;
  for (int tries = 0; tries < 100 && display == nullptr; ++tries) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) usleep(50000);
  }
  if (display == nullptr) {
    std::fprintf(stderr, "no X display (install Xvfb or set DISPLAY)\n");
    if (xvfb > 0) kill(xvfb, SIGTERM);
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const fs::path lockDir = fs::temp_directory_path() / ("bench-window-start-" + std::to_string(getpid()));
  fs::create_directories(lockDir);
  setenv("XDG_RUNTIME_DIR", lockDir.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::vector<std::string> program = {MV_PROGRAM_PATH}, bare = {self, "--bare"};

  std::vector<double> programTimes, bareTimes, ratios;
  bool failed = false;
  // One pair first, unrecorded: the files and libraries into the page cache.
  for (int i = -1; i < pairs && !failed; ++i) {
    double p, b;
    if (i % 2 == 0) {
      p = TimeToMap(display, program, game);
      b = TimeToMap(display, bare, game);
    } else {
      b = TimeToMap(display, bare, game);
      p = TimeToMap(display, program, game);
    }
    if (p < 0 || b < 0) {
      std::fprintf(stderr, "a window was not mapped (program %.3f s, bare %.3f s)\n", p, b);
      failed = true;
      break;
    }
    if (i < 0) continue;
    programTimes.push_back(p);
    bareTimes.push_back(b);
    ratios.push_back(p / b);
    std::printf("pair %2d: program %7.1f ms, bare SDL %7.1f ms, %5.2fx\n", i + 1, p * 1000, b * 1000, p / b);
  }
  XCloseDisplay(display);
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(lockDir, ec);
  if (failed) return 1;
  const double ratio = Median(programTimes) / Median(bareTimes);
  std::printf("median exec to window mapped: program %.1f ms, bare SDL %.1f ms\n", Median(programTimes) * 1000,
              Median(bareTimes) * 1000);
  std::printf("ratio of the medians %.2fx, median of the pairs' ratios %.2fx\n", ratio, Median(ratios));
  std::printf("%s: the program's window within %.1fx of a bare SDL program's\n", ratio <= kGoal ? "met" : "NOT met",
              kGoal);
  return 0;
}
