// Fuzz target: random stored scripts run by the real program for a bounded number of frames per input: the
// interpreter and the story modes it reaches (message markup, the message and balloon windows, choices, transitions,
// waits), with a click every few frames, until the story leaves for the title or a screen.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/mode_table.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/graphics/row_split.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "harness/program_harness.h"
#include "platform/crt_random.h"
#include "platform/files.h"
#include "scenario/script_asm.h"
#include "scenario/script_engine.h"

namespace {

constexpr int kFrames = 160;

// A plain BMP of the given size and depth whose pixels vary, so that blends and keys both occur.
void WriteBmp(const std::filesystem::path& file, int width, int height, int bits) {
  const int rowBytes = (width * bits / 8 + 3) & ~3;
  std::vector<uint8_t> f(54 + size_t(rowBytes) * height);
  auto put = [&f](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(2, uint32_t(f.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4), put(26, 1, 2), put(28, uint32_t(bits), 2);
  for (size_t i = 54; i < f.size(); ++i) f[i] = uint8_t(i * 7 + i / 97);
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
  }
}

// The game directory's files with the names found missing remembered: stories name the same missing pictures and
// sounds again and again, the engine's creation eight system pictures the world does not have, and every miss reads
// its folder anew. Nothing but the program's writes, all made through these files, changes the world's folders once it
// is made: any write or new folder forgets every name, so that a file made meanwhile is found as without the memo.
class MissMemo final : public plat::Files {
 public:
  explicit MissMemo(std::unique_ptr<plat::Files> inner) : inner_(std::move(inner)) {}

  void Forget() {
    std::lock_guard lock(mutex_);
    notOpened_.count = 0;
    notProbed_.count = 0;
  }

  std::string CurrentDirectory() const override { return inner_->CurrentDirectory(); }
  plat::PathKind Probe(std::string_view winPath) override {
    if (Knows(notProbed_, winPath)) return plat::PathKind::None;
    const plat::PathKind kind = inner_->Probe(winPath);
    if (kind == plat::PathKind::None) Remember(notProbed_, winPath);
    return kind;
  }
  bool MakeDirectory(std::string_view winPath) override {
    Forget();
    return inner_->MakeDirectory(winPath);
  }
  std::unique_ptr<plat::File> OpenRead(std::string_view winPath) override {
    if (Knows(notOpened_, winPath)) return nullptr;
    auto file = inner_->OpenRead(winPath);
    if (!file) Remember(notOpened_, winPath);
    return file;
  }
  std::optional<std::vector<uint8_t>> ReadWhole(std::string_view winPath, size_t maxBytes) override {
    if (Knows(notOpened_, winPath)) return std::nullopt;
    return inner_->ReadWhole(winPath, maxBytes);
  }
  bool WriteWholeAtomic(std::string_view winPath, std::span<const uint8_t> bytes) override {
    Forget();
    return inner_->WriteWholeAtomic(winPath, bytes);
  }
  std::string LastWriteFailure() const override { return inner_->LastWriteFailure(); }
  bool WriteStaged(std::string_view winPath, std::span<const uint8_t> bytes) override {
    Forget();
    return inner_->WriteStaged(winPath, bytes);
  }
  bool CommitStaged(std::string_view winPath) override {
    Forget();
    return inner_->CommitStaged(winPath);
  }
  void FlushFolderOf(std::string_view winPath) override { inner_->FlushFolderOf(winPath); }
  std::optional<std::string> ResolveToHost(std::string_view winPath) override { return inner_->ResolveToHost(winPath); }
  std::string HostPath(std::string_view winPath) override { return inner_->HostPath(winPath); }

 private:
  // A fixed table, not a heap one: an input that leaves an allocation behind makes libFuzzer run it again under the
  // leak checker. Full, it forgets everything and starts again.
  struct Names {
    struct Name {
      uint64_t hash;
      size_t size;
      char bytes[264];
    };
    Name names[512];
    size_t count = 0;
  };
  static uint64_t HashOf(std::string_view name) {
    uint64_t hash = 1469598103934665603u;
    for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211u;
    return hash;
  }
  bool Knows(const Names& table, std::string_view winPath) {
    const uint64_t hash = HashOf(winPath);
    std::lock_guard lock(mutex_);  // the pool's decodes open files too
    for (size_t i = 0; i < table.count; ++i) {
      const Names::Name& name = table.names[i];
      if (name.hash == hash && name.size == winPath.size() && std::memcmp(name.bytes, winPath.data(), name.size) == 0) {
        return true;
      }
    }
    return false;
  }
  void Remember(Names& table, std::string_view winPath) {
    if (winPath.size() > sizeof table.names[0].bytes) return;
    std::lock_guard lock(mutex_);
    if (table.count == std::size(table.names)) table.count = 0;
    Names::Name& name = table.names[table.count++];
    name.hash = HashOf(winPath);
    name.size = winPath.size();
    std::memcpy(name.bytes, winPath.data(), winPath.size());
  }

  std::unique_ptr<plat::Files> inner_;
  std::mutex mutex_;
  Names notOpened_, notProbed_;
};

// One game directory with a script that op LoadScript can chain to, and the real program started on it, made once.
struct World {
  std::unique_ptr<harness::ProgramHarness> h = std::make_unique<harness::ProgramHarness>();
  MissMemo* misses = nullptr;
  uint32_t startMs = 0;  // the clock at every input's start
  // The system pictures as the engine decoded them at the first input, put back by a copy at every other.
  std::vector<std::unique_ptr<Picture>> systemPictures;
  World() {
    // The pixel work on this thread: two fuzzers share CI's two cores, and a split would wait for a helper put aside
    // by the other one. The bands are compared with one call by the graphics tests.
    gfx::SetSingleThread(true);
    const std::filesystem::path dir = h->GameDir();
    std::filesystem::create_directories(dir / "script");
    auto chained = scriptasm::Assemble("SetVar var=5 value=1\nMessage text=\"x\"\nEndScript\n", nullptr);
    const auto stored = scriptasm::Complement(*chained);
    FILE* f = std::fopen((dir / "script" / "a.s").c_str(), "wb");
    if (f) {
      std::fwrite(stored.data(), 1, stored.size(), f);
      std::fclose(f);
    }
    // Pictures the stage and layer commands load, so that they reach their drawing: a background, a 32-bit layer,
    // a body in the sprite table with its face sheet, the band of the day background, and the message window.
    for (const char* d : {"bmp", "chara", "system"}) std::filesystem::create_directories(dir / d);
    WriteBmp(dir / "bmp" / "bg.bmp", 800, 600, 24);
    WriteBmp(dir / "bmp" / "ov.bmp", 64, 48, 32);
    WriteBmp(dir / "chara" / "kad100a.bmp", 300, 600, 32);
    WriteBmp(dir / "chara" / "kad100af.bmp", 590, 196, 32);
    WriteBmp(dir / "system" / "obi.bmp", 800, 64, 32);
    WriteBmp(dir / "system" / "snow.bmp", 16, 16, 32);
    WriteBmp(dir / "system" / "window.bmp", 783, 171, 32);
    h->host().dialogs.quiet = true;
    auto memo = std::make_unique<MissMemo>(std::move(h->host().files));
    misses = memo.get();
    h->host().files = std::move(memo);
    h->host().Install();
    if (h->Start() != StartResult::Running) __builtin_trap();
    startMs = h->host().clock.NowMs();
  }
};

// Where the frames click, in turn: the middle of the screen (pages, waits) and the rows of a choice menu.
constexpr int kClicks[][2] = {{400, 300}, {411, 175}, {411, 215}, {411, 255}, {411, 295}};

bool InTheStory(AppMode mode) {
  if (mode == AppMode::Title || mode == AppMode::SceneReplay) return false;
  const ModeRow* row = RowOf(kModeTable.data(), mode);
  return row != nullptr && row->makeScreen == nullptr;
}

template <class Channel>
void DeleteChannel(Channel*& channel) {
  if (channel == nullptr) return;
  channel->StopFade();
  delete channel;
  channel = nullptr;
}

// The system pictures the engine decodes when it is made: a story may draw into them or replace them.
Picture** const kSystemPictures[] = {
    &EnginePictures.windowSkin,  &EnginePictures.clickWait,  &EnginePictures.selectBase, &EnginePictures.emoteIcons,
    &EnginePictures.snow,        &EnginePictures.band,       &EnginePictures.dayLabels,  &EnginePictures.dayStrips,
    &EnginePictures.systemIcons, &EnginePictures.choiceBars, &EnginePictures.black,
};

// `to` made the same picture as `from`: size, pixels, key, fill colour, flags and depth.
void CopyPicture(Image& to, const Image& from) {
  if (from.pixels == nullptr) {
    to.Release();
  } else {
    if (to.pixels == nullptr || to.Width() != from.Width() || to.Height() != from.Height()) {
      to.Allocate(from.Width(), from.Height(), false);  // wholly copied below
    }
    if (to.pixels == nullptr) __builtin_trap();
    std::memcpy(to.pixels, from.pixels, size_t(from.Width()) * size_t(from.Height()) * 4);
  }
  to.colorKey = from.colorKey;
  to.fillColor = from.fillColor;
  to.flags = from.flags;
  to.bitDepth = from.bitDepth;
}

// Everything a story can change, made again as window creation made it: the App and the engine (variables, layers,
// the system pictures), the pictures of the other slots, the screen and stage black, the sound channels, the input
// records, the settings, the font, the random sequence and the clock; the pool's work finished and the decodes held
// ahead dropped. The window, the folders and the host stay. Without it an input would run on what the one before it
// left: its background, characters, variables and music, or the pictures its story named ahead.
// The App and the engine are made again in their own memory: a new App's quarter megabyte would be fresh pages to
// fault in at every input.
void FreshStory(World& world) {
  plat::Window* window = theApp->window;
  res::WorkerPool::Shared().WaitIdle();
  PictureCache::Shared().Clear();
  ScriptEngine* engine = theScriptEngine;
  // The system pictures are kept out of the engine's end and put back as first decoded: a copy, not a decode.
  Picture* kept[std::size(kSystemPictures)] = {};
  const bool keep = !world.systemPictures.empty();
  for (size_t i = 0; keep && i < std::size(kSystemPictures); ++i) std::swap(kept[i], *kSystemPictures[i]);
  engine->~ScriptEngine();
  theScriptEngine = nullptr;
  for (size_t i = 0; keep && i < std::size(kSystemPictures); ++i) {
    if (kept[i] == nullptr) kept[i] = new Picture();
    CopyPicture(*kept[i]->image, *world.systemPictures[i]->image);
    *kSystemPictures[i] = kept[i];
  }
  App* app = theApp;
  app->~App();  // every screen
  for (int i = 0; i < 64; ++i) {
    if (i == PictureSlot::Screen || i == PictureSlot::Stage) continue;
    delete PictureTable[i];
    PictureTable[i] = nullptr;
  }
  for (int slot : {PictureSlot::Screen, PictureSlot::Stage}) {
    // As the window made it: the screen's size (a story may make the stage of any size), black, the green key.
    Image& image = *PictureTable[slot]->image;
    if (image.pixels == nullptr || image.Width() != plat::kScreenWidth || image.Height() != plat::kScreenHeight) {
      image.Create(plat::kScreenWidth, plat::kScreenHeight);
    } else {
      // Black is zero, and the rows lie one after the other: one plain clearing, not the program's fill loop.
      std::memset(image.pixels, 0, size_t(image.Width()) * size_t(image.Height()) * 4);
    }
    image.SetColorKey(0, 255, 0);
    image.fillColor = 0;
    image.bitDepth = 0;
  }
  DeleteChannel(musicChannel);
  delete voiceChannel;
  voiceChannel = nullptr;
  for (SeChannel*& channel : effectChannels) DeleteChannel(channel);
  *theMouseState = MouseState();
  *theKeyState = KeyState();
  theTextFont->Create(26, FontKind::Mincho);
  plat::CrtRandom::Seed(1);
  world.h->host().clock.Set(world.startMs);
  std::memset(&theSettings, 0, sizeof theSettings);
  theSettings.textSpeed = 100;  // whole pages at once: the frames go to what follows
  theApp = new (app) App(window, nullptr);
  theScriptEngine = new (engine) ScriptEngine(window, keep ? SystemPictureLoad::Kept : SystemPictureLoad::Now);
  if (!keep) {
    for (Picture** slot : kSystemPictures) {
      auto copy = std::make_unique<Picture>();
      CopyPicture(*copy->image, *(*slot)->image);
      world.systemPictures.push_back(std::move(copy));
    }
  }
}

// The story of one input, run by the program's frame (the window's paint left out), the clock moving 60 ms a frame
// and a click every few frames, until the story leaves for a screen.
void RunStory(harness::ProgramHarness& h, const uint8_t* data, size_t size) {
  ScriptEngine& engine = *theScriptEngine;
  engine.replayMode = size > 0 && (data[0] & 0x80) != 0;
  engine.skipWaits = size > 0 && (data[0] & 0x40) != 0;
  engine.UseScript("fuzz.s", std::vector<uint8_t>(data, data + size));
  theApp->mode = AppMode::Script;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (!InTheStory(theApp->mode)) break;
    if (frame % 4 == 3 && theMouseState != nullptr) {
      const auto& at = kClicks[(frame / 4) % std::size(kClicks)];
      theMouseState->x = at[0];
      theMouseState->y = at[1];
      theMouseState->left = 1;
    }
    h.host().clock.Advance(60);
    theApp->RunFrame();
    if (theApp == nullptr || theApp->backlogCount > App::kBacklogMax) __builtin_trap();
  }
  if (!h.Running()) __builtin_trap();
  h.host().dialogs.Clear();
}

uint64_t Mix(uint64_t hash, const void* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211u;
  return hash;
}

uint64_t MixPicture(uint64_t hash, const Picture* picture) {
  if (picture == nullptr) return Mix(hash, "-", 1);
  const Image& image = *picture->image;
  const int32_t fields[] = {image.Width(),           image.Height(),
                            int32_t(image.colorKey), int32_t(image.fillColor),
                            int32_t(image.flags),    int32_t(image.bitDepth)};
  hash = Mix(hash, fields, sizeof fields);
  if (image.pixels != nullptr) hash = Mix(hash, image.pixels, size_t(image.Width()) * size_t(image.Height()) * 4);
  return hash;
}

// What a story leaves to be seen and to go on from: the screen and the stage, the mode, the variables, the backlog.
uint64_t Outcome() {
  uint64_t hash = 1469598103934665603u;
  for (int slot : {PictureSlot::Screen, PictureSlot::Stage}) hash = MixPicture(hash, PictureTable[slot]);
  hash = Mix(hash, &theApp->mode, sizeof theApp->mode);
  hash = Mix(hash, &theApp->backlogCount, sizeof theApp->backlogCount);
  hash = Mix(hash, theApp->backlogText, sizeof theApp->backlogText);
  hash = Mix(hash, theApp->slotNames, sizeof theApp->slotNames);
  return Mix(hash, theScriptEngine->variables, sizeof theScriptEngine->variables);
}

// The pictures a fresh story starts from: the screen, the stage, the system pictures and the window built from them.
uint64_t StartPictures() {
  uint64_t hash = 1469598103934665603u;
  for (int slot : {PictureSlot::Screen, PictureSlot::Stage}) hash = MixPicture(hash, PictureTable[slot]);
  for (Picture** slot : kSystemPictures) hash = MixPicture(hash, *slot);
  return MixPicture(hash, EnginePictures.windowComposite);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The story is made fresh once before the first input and again at the end of each: an input frees what it made,
  // so that libFuzzer, which checks for leaks again whenever an input allocated more than it freed, seldom does.
  static World world = [] {
    World w;
    FreshStory(w);
    return w;
  }();
  // MV_FUZZ_SAME_START=1 runs every input twice, each from a fresh story, and stops when the two end apart: something
  // the fresh story does not make again carried over from one input into the next. It also stops when a fresh story's
  // pictures differ from the first one's.
  static const bool twice = std::getenv("MV_FUZZ_SAME_START") != nullptr;
  static const uint64_t firstStart = twice ? StartPictures() : 0;
  RunStory(*world.h, data, size);
  const uint64_t first = twice ? Outcome() : 0;
  FreshStory(world);
  if (twice) {
    if (StartPictures() != firstStart) __builtin_trap();
    RunStory(*world.h, data, size);
    if (Outcome() != first) __builtin_trap();
    FreshStory(world);
    if (StartPictures() != firstStart) __builtin_trap();
  }
  return 0;
}
