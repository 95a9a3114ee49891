// SDL2 window (renderer, streaming texture, letterboxed full screen), event mapping to Windows key numbers, paced
// presents, and message boxes that fall back to standard error when no display is there.
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp932.h"
#include "platform/ending.h"
#include "platform/folder_lock.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/geometry.h"
#include "platform/instance_lock.h"
#include "platform/memory.h"
#include "platform/movie.h"
#include "platform/posix/real_clock.h"
#include "platform/process_setup.h"
#include "platform/short_press.h"
#include "platform/threads.h"

namespace plat {

// The keypad follows NumLock as Windows does: digits with it on, Insert, arrows and page keys with it off.
int VirtualKeyOf(int scancode, int32_t keycode, bool numLock) {
  switch (scancode) {
    case SDL_SCANCODE_KP_0:
      return numLock ? 96 : 45;
    case SDL_SCANCODE_KP_2:
      return numLock ? 98 : 40;
    case SDL_SCANCODE_KP_4:
      return numLock ? 100 : 37;
    case SDL_SCANCODE_KP_6:
      return numLock ? 102 : 39;
    case SDL_SCANCODE_KP_8:
      return numLock ? 104 : 38;
    case SDL_SCANCODE_KP_9:
      return numLock ? 0 : 33;
    case SDL_SCANCODE_KP_3:
      return numLock ? 0 : 34;
    case SDL_SCANCODE_KP_ENTER:
      return 13;
    default:
      break;
  }
  switch (keycode) {
    case SDLK_RETURN:
      return 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_SPACE:
      return 32;
    case SDLK_PAGEUP:
      return 33;
    case SDLK_PAGEDOWN:
      return 34;
    case SDLK_LEFT:
      return 37;
    case SDLK_UP:
      return 38;
    case SDLK_RIGHT:
      return 39;
    case SDLK_DOWN:
      return 40;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return 17;
    case SDLK_LALT:
    case SDLK_RALT:
      return 18;
    case SDLK_F1:
      return 112;
    case SDLK_F2:
      return 113;
    case SDLK_F4:
      return 115;
    default:
      return 0;
  }
}

namespace {

constexpr int kWidth = kScreenWidth, kHeight = kScreenHeight;
constexpr uint64_t kFrameNs = 1000000000ull / 240;  // logic frames are capped at 240 per second
constexpr uint64_t kPresentAllowanceNs = 2000000ull;

uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void SleepUntilNs(uint64_t target) {
  timespec ts{time_t(target / 1000000000ull), long(target % 1000000000ull)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// The window icon: a 32x32 picture made at start (a dark disc with a light ring).
SDL_Surface* MakeIcon() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s == nullptr) return nullptr;
  auto* px = static_cast<uint32_t*>(s->pixels);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      int dx = 2 * x - 31, dy = 2 * y - 31, d = dx * dx + dy * dy;
      uint32_t c = 0;
      if (d <= 30 * 30) c = 0xFF302040u;
      if (d >= 22 * 22 && d <= 27 * 27) c = 0xFFE0C8F0u;
      px[y * (s->pitch / 4) + x] = c;
    }
  }
  return s;
}

int VirtualKey(const SDL_Keysym& k) { return VirtualKeyOf(k.scancode, k.sym, (k.mod & KMOD_NUM) != 0); }

// SDL could not make the window or its renderer. When its own allocations failed (its error says so), or when the
// window's pictures could not be had now (its error then names something else: "Couldn't find matching render
// driver" once the software renderer's surface was refused), memory is gone: the program's out-of-memory ending, not
// a window that cannot be made. SDL's error is cleared before each attempt.
void ThrowIfMemoryGone() {
  if (std::strcmp(SDL_GetError(), "Out of memory") == 0) throw std::bad_alloc();
  RequireHeadroom(size_t(kWidth) * kHeight * 4 * 2);
}

// The session's end (SIGINT, SIGTERM, and SIGHUP when the terminal that started the program goes), also while a
// message box is up. The box waits in SDL for its own process (X11 boxes are drawn by a forked child), where no signal
// reaches it; so the signal is caught here, and a thread of ours marks the session's end, which the window's next
// poll gives as the quit event, and, while a box is up, ends the box's process, which returns the box at once. The
// box is often up because memory ran out: nothing on that way allocates, reads a file or takes a lock. The handler
// wakes the thread through a semaphore, which takes no descriptor: a process at its descriptor limit still ends well.
std::atomic<bool> sessionEnding{false};
std::atomic<bool> boxUp{false};
sem_t sessionSignal;
pid_t programPid = 0;
// The box's process, written by the process itself as it starts (the fork handler), into a page shared with it.
std::atomic<pid_t>* boxPid = nullptr;

class SdlWindow : public Window {
 public:
  SdlWindow() = default;
  ~SdlWindow() override { Destroy(); }

  SDL_Window* Handle() const { return window_; }

  bool Create(std::string_view titleCp932) override {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // The software renderer draws through the window's own surface, never through a GL texture: a GL window needs the
    // GL driver loaded before it can even be made (130 ms under Mesa here, twice the rest of the start before it).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const std::string title = Cp932ToUtf8(titleCp932);
    SDL_ClearError();
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                               SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
      ThrowIfMemoryGone();
      return false;
    }
    if (SDL_Surface* icon = MakeIcon()) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
    // Shown before anything else is made: the player sees the window at once, and the first frame is presented once
    // the renderer below is there. The window picture is allocated after it too (its first touch faults 470 pages).
    SDL_ShowWindow(window_);
    image_.assign(size_t(kWidth) * kHeight, 0);
    // Windowed, the picture is copied one to one, which costs the software renderer little. Full screen scales it, and
    // SetFullScreen moves to the accelerated renderer then.
    if (!MakeRenderer(false)) {
      try {
        ThrowIfMemoryGone();
      } catch (const std::bad_alloc&) {
        Destroy();
        throw;
      }
      Destroy();
      return false;
    }
    // Text input is on after SDL_Init; only the comment dialog wants it.
    SDL_StopTextInput();
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    int hz = (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
                 ? mode.refresh_rate
                 : 60;
    refreshNs_ = 1000000000ull / uint64_t(hz);
    return true;
  }

  void Show() override {
    if (window_ != nullptr) SDL_ShowWindow(window_);
  }

  bool PollEvent(Event& e) override {
    if (sessionEnding && !quitGiven_) {
      quitGiven_ = true;
      e = Event{.type = EventType::Quit};
      return true;
    }
    if (held_) {
      // The release held back from the previous drain: a frame has seen its press.
      e = *held_;
      held_.reset();
      ApplyKey(e);
      return true;
    }
    if (!synthetic_.empty()) {
      e = synthetic_.front();
      synthetic_.pop_front();
      return true;
    }
    SDL_Event s;
    while (SDL_PollEvent(&s)) {
      if (!Translate(s, e)) continue;
      if (shortPress_.HoldsBack(e)) {
        held_ = e;
        return false;
      }
      ApplyKey(e);
      return true;
    }
    shortPress_.DrainEnded();
    return false;
  }

  bool IsKeyDown(int vk) const override { return vk >= 0 && vk < 256 && keys_[size_t(vk)]; }

  void Invalidate(const Rect& r) override {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (invalidated_.right <= invalidated_.left) {
      invalidated_ = r;
      return;
    }
    invalidated_ = Rect{std::min(invalidated_.left, r.left), std::min(invalidated_.top, r.top),
                        std::max(invalidated_.right, r.right), std::max(invalidated_.bottom, r.bottom)};
  }
  Rect Invalidated() const override { return invalidated_; }

  uint32_t* BeginPaint(Rect& update) override {
    update = Rect{0, 0, kWidth, kHeight};
    if (image_.empty()) image_.assign(size_t(kWidth) * kHeight, 0);
    return image_.data();
  }

  void EndPaint() override {
    invalidated_ = Rect{};
    if (renderer_ == nullptr) return;
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) return;
    uint64_t now = MonotonicNs();
    if (!PresentDue(now)) return;
    // The movie's frame goes over the picture only in what is presented; Screen never sees it.
    if (movie_ != nullptr) movie_->PaintOver(image_.data(), kWidth, kHeight);
    // An unchanged picture is not uploaded again: an idle screen then costs a compare, not a present.
    const bool unchanged = presented_ && std::memcmp(shown_.data(), image_.data(), image_.size() * 4) == 0;
    lastPresentNs_ = now;
    if (unchanged) return;
    presented_ = true;
    shown_ = image_;
    SDL_UpdateTexture(texture_, nullptr, image_.data(), kWidth * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  bool PaintDue() const override {
    return renderer_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) == 0 &&
           PresentDue(MonotonicNs());
  }

  bool SetFullScreen(bool on) override {
    if (window_ == nullptr) return false;
    if (on) {
      // SDL makes the window again for GL (it goes and comes back once, as it does for full screen anyway). Without an
      // accelerated renderer the software one scales, and the next switch does not try again.
      if (!accelerated_ && !noAccelerated_ && !MakeRenderer(true)) {
        noAccelerated_ = true;
        if (!MakeRenderer(false)) {
          ThrowIfMemoryGone();
          return false;
        }
      }
      if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    } else {
      if (SDL_SetWindowFullscreen(window_, 0) != 0) return false;
      SDL_SetWindowSize(window_, kWidth, kHeight);
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    fullScreen_ = on;
    presented_ = false;
    return true;
  }
  bool IsFullScreen() const override { return fullScreen_; }

  void WarpCursor(int x, int y) override {
    if (window_ != nullptr && renderer_ != nullptr) {
      int wx = x, wy = y;
      SDL_RenderLogicalToWindow(renderer_, float(x), float(y), &wx, &wy);
      SDL_WarpMouseInWindow(window_, wx, wy);
    }
    // SetCursorPos yields a mouse move; queue it ourselves in case the warp was refused.
    synthetic_.push_back({.type = EventType::MouseMove, .x = x, .y = y});
  }

  void SetCapture(bool on) override {
    SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
    capture_ = on;
  }
  bool HasCapture() const override { return capture_; }

  void RequestDestroy() override { destroyRequested_ = true; }
  bool DestroyRequested() const override { return destroyRequested_; }

  void Destroy() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  void PaceFrame() override {
    uint64_t now = MonotonicNs();
    if (frameStartNs_ != 0 && now < frameStartNs_ + kFrameNs) {
      SleepUntilNs(frameStartNs_ + kFrameNs);
      now = MonotonicNs();
    }
    frameStartNs_ = now;
  }

  void Raise() override {
    // MV_TRACE lets a test (or a person without a window manager) see that the request arrived.
    if (std::getenv("MV_TRACE") != nullptr) std::fprintf(stderr, "morivane: raise requested\n");
    if (window_ == nullptr) return;
    // A minimised window is brought back first: raising it alone would leave it in the task bar.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }

  void SetMovie(MoviePlayer* movie) override { movie_ = movie; }
  MoviePlayer* Movie() const override { return movie_; }

 private:
  // The renderer and its streaming texture, the accelerated ones or the software ones; false when either fails.
  bool MakeRenderer(bool accelerated) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    SDL_ClearError();
    renderer_ = SDL_CreateRenderer(
        window_, -1, accelerated ? SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC : SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return false;
    accelerated_ = accelerated;
    presented_ = false;
    SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    return texture_ != nullptr;
  }

  bool PresentDue(uint64_t now) const {
    return !presented_ || now - lastPresentNs_ + kPresentAllowanceNs >= refreshNs_;
  }

  void SetKey(int vk, bool down) {
    if (vk > 0 && vk < 256) keys_[size_t(vk)] = down;
  }

  // The key table changes as the event is delivered, so a held release leaves the key down until then.
  void ApplyKey(const Event& e) {
    switch (e.type) {
      case EventType::KeyDown:
      case EventType::SysKeyDown:
      case EventType::ButtonDown:
        SetKey(e.vk, true);
        break;
      case EventType::KeyUp:
      case EventType::ButtonUp:
        SetKey(e.vk, false);
        break;
      default:
        break;
    }
  }

  bool Translate(const SDL_Event& s, Event& e) {
    e = Event{};
    switch (s.type) {
      case SDL_QUIT:
        e.type = EventType::Quit;
        return true;
      case SDL_WINDOWEVENT:
        // The compositor may have dropped our last picture: show it again even if nothing changed.
        if (s.window.event == SDL_WINDOWEVENT_EXPOSED || s.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            s.window.event == SDL_WINDOWEVENT_RESTORED || s.window.event == SDL_WINDOWEVENT_SHOWN) {
          presented_ = false;
        }
        if (s.window.event != SDL_WINDOWEVENT_CLOSE) return false;
        e.type = EventType::Close;
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int vk = VirtualKey(s.key.keysym);
        bool down = s.type == SDL_KEYDOWN;
        if (vk == 0) return false;
        bool alt = (s.key.keysym.mod & KMOD_ALT) != 0;
        if (vk == 18 || (alt && !down)) {
          // Alt itself only changes the state of the next keys; WM_SYSKEYUP reaches no handler.
          SetKey(vk, down);
          return false;
        }
        if (alt) {
          e.type = EventType::SysKeyDown;
        } else {
          e.type = down ? EventType::KeyDown : EventType::KeyUp;
        }
        e.vk = vk;
        e.repeat = s.key.repeat != 0;
        return true;
      }
      case SDL_MOUSEMOTION:
        e.type = EventType::MouseMove;
        e.x = s.motion.x;
        e.y = s.motion.y;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int vk = s.button.button == SDL_BUTTON_LEFT     ? 1
                 : s.button.button == SDL_BUTTON_RIGHT  ? 2
                 : s.button.button == SDL_BUTTON_MIDDLE ? 4
                                                        : 0;
        if (vk == 0) return false;
        bool down = s.type == SDL_MOUSEBUTTONDOWN;
        e.type = down ? EventType::ButtonDown : EventType::ButtonUp;
        e.vk = vk;
        e.x = s.button.x;
        e.y = s.button.y;
        return true;
      }
      case SDL_MOUSEWHEEL: {
        int y = s.wheel.y;
        if (s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        if (y == 0) return false;
        e.type = EventType::Wheel;
        e.wheel = y > 0 ? 1 : -1;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        e.x = mx;
        e.y = my;
        return true;
      }
      default:
        return false;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint32_t> image_;
  std::vector<uint32_t> shown_;  // the picture last presented
  MoviePlayer* movie_ = nullptr;
  std::array<bool, 256> keys_{};
  std::deque<Event> synthetic_;
  std::optional<Event> held_;  // a release waiting for the next drain
  ShortPressGate shortPress_;
  Rect invalidated_{};
  uint64_t refreshNs_ = 1000000000ull / 60;
  uint64_t lastPresentNs_ = 0, frameStartNs_ = 0;
  bool presented_ = false, fullScreen_ = false, capture_ = false, destroyRequested_ = false, accelerated_ = false,
       noAccelerated_ = false, quitGiven_ = false;
};

void OnSessionSignal(int) {
  const int saved = errno;
  sem_post(&sessionSignal);
  errno = saved;
}

void WatchSessionEnd() {
  for (;;) {
    if (sem_wait(&sessionSignal) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    sessionEnding = true;
    // A box may be on its way up as the signal comes: keep ending its process until none is up. Under the
    // out-of-memory ending's box nothing is left to save, and the program ends here.
    ExitNowIfOutOfMemoryEnding();
    for (int round = 0; boxUp; ++round) {
      ExitNowIfOutOfMemoryEnding();
      const pid_t box = boxPid != nullptr ? boxPid->load() : 0;
      if (box > 0) kill(box, round < 10 ? SIGTERM : SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

// A box process dies with the program, even when the program is killed outright, and the session's signals end it
// as they end any process (the program's own catching is not for it). A fork made while a box is up is the box's.
void BoxDiesWithProgram() {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != programPid) _exit(1);
  if (boxUp && boxPid != nullptr) boxPid->store(getpid());
}

void CatchSessionEnd() {
  programPid = getpid();
  void* shared = mmap(nullptr, sizeof(std::atomic<pid_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared != MAP_FAILED) boxPid = new (shared) std::atomic<pid_t>(0);
  pthread_atfork(nullptr, nullptr, BoxDiesWithProgram);
  if (sem_init(&sessionSignal, 0, 0) != 0) return;  // fails only for one shared between processes
  CatchSignals({SIGINT, SIGTERM, SIGHUP}, OnSessionSignal);
  // A box forks: the watcher is let reach its wait first, so that no fork catches it halfway through starting, with
  // a lock of the allocator taken that the child would wait for for ever.
  static std::atomic<bool> watching{false};
  // Refused for want of memory: std::bad_alloc, the out-of-memory ending.
  StartSystemThread([] {
    watching = true;
    watching.notify_one();
    WatchSessionEnd();
  }).detach();
  watching.wait(false);
}

class SdlDialogs : public Dialogs {
 public:
  explicit SdlDialogs(SdlWindow* window) : window_(window) {}

  BoxAnswer Show(std::string_view textCp932, std::string_view captionCp932, BoxKind kind, bool owned) override {
    return ShowUtf8(Cp932ToUtf8(textCp932), Cp932ToUtf8(captionCp932), kind, owned, nullptr);
  }

  // onScreen: set to whether the box was shown (false: it went to standard error).
  BoxAnswer ShowUtf8(const std::string& text, const std::string& caption, BoxKind kind, bool owned, bool* onScreen) {
    if (onScreen != nullptr) *onScreen = false;
    // Once the session ends no box comes up: the program ends as it would without one. Cancel keeps a question's
    // action from happening; a start error (the one caller that asks whether it was on screen) still reaches
    // standard error.
    const auto ended = [&] {
      if (onScreen != nullptr) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
      return kind == BoxKind::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    };
    if (boxPid != nullptr) boxPid->store(0);
    boxUp = true;
    if (sessionEnding) {
      boxUp = false;
      return ended();
    }
    SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"};
    SDL_MessageBoxButtonData cancel{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"};
    std::vector<SDL_MessageBoxButtonData> buttons;
    if (kind == BoxKind::Ok) {
      ok.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons = {ok};
    } else {
      buttons = {ok, cancel};
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = owned && window_ != nullptr ? window_->Handle() : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int id = -1;
    const int failed = SDL_ShowMessageBox(&data, &id);
    boxUp = false;
    if (sessionEnding) return ended();
    if (failed != 0) {
      // No display to show it on: the text still reaches a person, and the box counts as answered OK. Not waited for:
      // the box may be the out-of-memory ending's, which must end.
      WriteErrorWithoutWaiting(caption + ": " + text + "\n");
      return BoxAnswer::Ok;
    }
    if (onScreen != nullptr) *onScreen = true;
    if (id == 1) return BoxAnswer::Ok;
    if (id == 2) return BoxAnswer::Cancel;
    return kind == BoxKind::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;  // closed from its title bar
  }

 private:
  SdlWindow* window_;
};

}  // namespace

void SdlHost::Install() {
  Host& h = host();
  h.clock = clock.get();
  h.timers = timers.get();
  h.window = window.get();
  h.files = files.get();
  h.dialogs = dialogs.get();
  h.glyphs = glyphs.get();
  h.prompt = prompt.get();
  h.openSound = openSound;
  h.openMovie = openMovie;
  h.prepareMovies = prepareMovies;
  h.openMovieAhead = openMovieAhead;
  h.lockDirectory = InstanceLock::DefaultDirectory();
  h.lockGameFolder = [] { return FolderLock::Acquire("."); };  // the program plays the current folder
  h.showStartError = [this](const std::string& caption, const std::string& text) {
    return ShowStartError(caption, text);
  };
}

SdlHost::~SdlHost() {
  Host& h = host();
  if (h.window == window.get()) h = Host{};
  prompt.reset();
  glyphs.reset();
  dialogs.reset();
  window.reset();
  SDL_Quit();
}

bool SdlHost::ShowStartError(const std::string& captionUtf8, const std::string& textUtf8) {
  bool onScreen = false;
  static_cast<SdlDialogs*>(dialogs.get())->ShowUtf8(textUtf8, captionUtf8, BoxKind::Ok, false, &onScreen);
  return onScreen;
}

std::unique_ptr<SdlHost> MakeSdlHost() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours, below, reach a box that is up
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);     // a failure shows up as a window that cannot be made
  CatchSessionEnd();
  auto h = std::make_unique<SdlHost>();
  h->clock = MakeRealClock();
  auto window = std::make_unique<SdlWindow>();
  h->dialogs = std::make_unique<SdlDialogs>(window.get());
  h->glyphs = MakeFreeTypeGlyphSource();
  h->window = std::move(window);
  return h;
}

}  // namespace plat
