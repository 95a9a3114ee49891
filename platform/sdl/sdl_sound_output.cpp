// The SDL audio device as the sound output: the device is opened here and its callback renders the source.
#include "platform/sdl/sdl_sound_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <new>
#include <string_view>

namespace plat {
namespace {

constexpr uint16_t kCallbackFrames = 1024;

class SdlSoundOutput final : public SoundOutput {
 public:
  explicit SdlSoundOutput(SoundSource& source) : source_(source) {}

  ~SdlSoundOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open() {
    SDL_AudioSpec want{};
    want.freq = kSoundOutputRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = &SdlSoundOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // The device's thread refused for want of memory: the program's out-of-memory ending, not the box of no sound.
    if (device_ == 0 && std::string_view(SDL_GetError()) == "Couldn't create audio thread") throw std::bad_alloc();
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  static void Callback(void* self, Uint8* stream, int len) {
    static_cast<SdlSoundOutput*>(self)->source_.Render(reinterpret_cast<int16_t*>(stream),
                                                       static_cast<uint32_t>(len) / 4);
  }

  SoundSource& source_;
  SDL_AudioDeviceID device_ = 0;
};

// ALSA's own error lines ("ALSA lib confmisc.c:... cannot find card '0'") go to standard error from inside the
// library when there is no sound card; the program says so itself, with its box. The library SDL loads is the one
// opened here (kept open), so its error handler stays quiet.
void QuietAlsaLine(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (lib == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set != nullptr) set(&QuietAlsaLine);
}

}  // namespace

std::unique_ptr<SoundOutput> OpenSdlSoundOutput(SoundSource& source) {
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  auto output = std::make_unique<SdlSoundOutput>(source);
  if (!output->Open()) return nullptr;  // the destructor quits the subsystem again
  return output;
}

}  // namespace plat
