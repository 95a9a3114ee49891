// Fuzz target: saved games applied to the story. The record names a script that exists and resumes inside it; every
// other byte comes from the input (the fields after the screenshot) or from a generator seeded by it.
#include "scenario/save_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/row_split.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "fuzz/input_random.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "scenario/save_load.h"
#include "scenario/script_asm.h"
#include "scenario/script_engine.h"

namespace {

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}

// A plain BMP whose pixels vary, so that keys, blends and alpha all occur.
std::vector<uint8_t> Bmp(int width, int height, int bits) {
  const int rowBytes = (width * bits / 8 + 3) & ~3;
  std::vector<uint8_t> f(54 + size_t(rowBytes) * height);
  auto put = [&f](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(2, uint32_t(f.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4), put(26, 1, 2), put(28, uint32_t(bits), 2);
  for (size_t i = 54; i < f.size(); ++i) f[i] = uint8_t(i * 7 + i / 97);
  return f;
}

constexpr char kScript[] = "a.s";

// The game folder in memory where the machine has a memory file system: a load opens and resolves its pictures and
// script anew each time.
std::filesystem::path FolderParent() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

struct World {
  std::filesystem::path dir;
  std::unique_ptr<plat::HeadlessHost> host;
  int32_t scriptSize = 0;
  // The folder goes with the process when the run ends (a crash leaves it, beside the input that made it).
  ~World() {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }
  World() {
    // The pixel work on this thread: two fuzzers share CI's two cores, and a split would wait for a helper put aside
    // by the other one. The bands are compared with one call by the graphics tests.
    gfx::SetSingleThread(true);
    dir = FolderParent() / ("mv-fuzz-save-" + std::to_string(std::random_device{}()));
    for (const char* d : {"script", "bmp", "chara", "system", "save"}) std::filesystem::create_directories(dir / d);
    auto plain = scriptasm::Assemble(
        "SetVar var=5 value=1\nMessage text=\"x\"\nClearChoices\nAddChoice text=\"y\" target=end\nShowChoices set=0\n"
        "end:\nEndScript\n",
        nullptr);
    scriptSize = static_cast<int32_t>(plain->size());
    WriteFile(dir / "script" / kScript, scriptasm::Complement(*plain));
    // Pictures a record can name, so that the background, band and character steps reach their drawing.
    WriteFile(dir / "bmp" / "bg.bmp", Bmp(800, 600, 24));
    WriteFile(dir / "chara" / "kad100a.bmp", Bmp(300, 600, 32));
    WriteFile(dir / "chara" / "kad100af.bmp", Bmp(590, 196, 32));
    for (const char* name : {"obi.bmp", "window.bmp", "window2.bmp", "window3.bmp", "select_base.bmp"}) {
      WriteFile(dir / "system" / name, Bmp(783, 171, 32));
    }
    WriteFile(dir / "system" / "day.bmp", Bmp(450, 300, 32));
    WriteFile(dir / "system" / "day2.bmp", Bmp(65, 348, 32));
    host = plat::MakeHeadlessHost();
    host->files = plat::MakePosixFiles(dir.string());
    host->dialogs.quiet = true;
    host->Install();
    theApp = new App(&host->window, nullptr);
    theScriptEngine = new ScriptEngine(&host->window);
    PictureTable[PictureSlot::Stage] = new Picture();
    PictureTable[PictureSlot::Stage]->CreateKeyed(800, 600);
    PictureTable[PictureSlot::Screen] = new Picture();
    PictureTable[PictureSlot::Screen]->CreateKeyed(800, 600);
  }
};

// What a load made, dropped: the pictures of every slot but the screen and the stage, the faces, the window
// composite, the music and the ambient loop, the boxes shown. The screen, the stage and the skin are replaced one for
// one by each load. So an input frees what it made and starts where the one before it started: libFuzzer, which
// checks for leaks again whenever an input allocated more than it freed, seldom does, and an input fails alone as it
// failed in the run.
void DropLoaded(plat::HeadlessHost& host) {
  for (int i = 0; i < kPictureTableSize; ++i) {
    if (i == PictureSlot::Screen || i == PictureSlot::Stage) continue;
    delete PictureTable[i];
    PictureTable[i] = nullptr;
  }
  for (Picture*& face : FaceFrame) {
    delete face;
    face = nullptr;
  }
  delete EnginePictures.windowComposite;
  EnginePictures.windowComposite = nullptr;
  DeleteMusicSlot();
  DeleteEffectSlot(1);
  host.dialogs.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  static auto record = std::make_unique<SaveRecord>();
  std::memset(&theSettings, 0, sizeof theSettings);

  // The fields after the screenshot from the input, the rest from a generator seeded by it.
  // One buffer for every input: a fresh 2 MB vector costs more than the load itself.
  static std::vector<uint8_t> bytes(kSaveRecordSize);
  uint64_t state = fuzzrandom::SeedOf(data, size);
  fuzzrandom::FillRepeated(bytes.data(), kSaveRecordSize, state);
  std::memcpy(bytes.data() + SaveRecord::kScreenshotBytes, data,
              std::min(size, kSaveRecordSize - SaveRecord::kScreenshotBytes));
  if (!ReadSaveRecord(bytes, *record)) __builtin_trap();
  std::memset(record->scriptName, 0, sizeof record->scriptName);
  std::memcpy(record->scriptName, kScript, sizeof kScript - 1);
  record->resumeOffset = static_cast<int32_t>(static_cast<uint32_t>(record->resumeOffset) % world.scriptSize);

  std::string why;
  if (!BeginLoad(*record, &why)) __builtin_trap();  // the script and the offset are valid
  FinishLoad();
  if (theApp->backlogCount < 0 || theApp->backlogCount > App::kBacklogMax) __builtin_trap();
  // A save of what was loaded is a whole record again.
  BuildSaveRecord();
  SaveRecordBytes(theSaveRecord, bytes);
  if (bytes.size() != kSaveRecordSize) __builtin_trap();
  DropLoaded(*world.host);
  // The pool's work finished within the input: a helper queued by the drawing and taken by the worker only after the
  // input ended would free its queue's block in the next one, which libFuzzer would then run again for a leak check.
  res::WorkerPool::Shared().WaitIdle();
  return 0;
}
