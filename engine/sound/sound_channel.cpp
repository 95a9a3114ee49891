// Sound channels: opening a file on a channel, volumes as attenuation, and the fades on the periodic timers.
#include "engine/sound/sound_channel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/resource/resource_paths.h"
#include "engine/sound/ogg_decoder.h"
#include "engine/sound/sound_ahead.h"
#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_device.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "platform/timers.h"

BgmChannel* musicChannel = nullptr;
SeChannel* effectChannels[4] = {};
VoiceChannel* voiceChannel = nullptr;

template <ResourceKind Kind>
std::atomic<int32_t> FadingChannel<Kind>::volume{50};
template <ResourceKind Kind>
std::atomic<int32_t> FadingChannel<Kind>::fadeTarget{50};
template <ResourceKind Kind>
std::atomic<int32_t> FadingChannel<Kind>::enabled{1};
std::atomic<int32_t> VoiceChannel::volume{50};
std::atomic<int32_t> VoiceChannel::enabled{1};

void SetBgmVolumeSetting(int32_t v) { BgmChannel::volume = v; }
void SetSeVolumeSetting(int32_t v) { SeChannel::volume = v; }
void SetVoiceVolumeSetting(int32_t v) { VoiceChannel::volume = v; }

int32_t VolumeToHundredthsDb(int32_t percent) {
  // The x 100 / 100 is no slip: the level passes through that scaling step, an identity here in 64 bits.
  const int64_t p = int64_t{percent} * 100 / 100;
  if (p == 0) return -10000;
  // A negative volume has no logarithm: the converted NaN was the integer indefinite, which the buffer refuses.
  if (p < 0) return INT32_MIN;
  return static_cast<int32_t>(2000.0 * std::log10(static_cast<double>(p) / 100.0));  // truncated towards zero
}

namespace {

void ShowOpenError(const char* formatCp932, std::string_view path) {
  std::string text;
  for (const char* c = formatCp932; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      text.append(PathForPeople(path));
      ++c;
    } else {
      text.push_back(*c);
    }
  }
  if (plat::Dialogs* dialogs = plat::host().dialogs) {
    dialogs->Show(text, "Error:OggOpen", plat::BoxKind::Ok, soundOwnerWindow != nullptr);
  }
}

constexpr const char* kCannotOpen = "\"%s\"\x82\xaa\x8a\x4a\x82\xaf\x82\xc8\x82\xa2";  // "%s" cannot be opened

// A name with a drive, a leading separator or a ".." part is a missing file: its box, and nothing is opened.
bool RefusedAsMissing(ResourceKind kind, std::string_view name) {
  if (StaysInFolder(name)) return false;
  ShowOpenError(kCannotOpen, ResourceDirectories::GetDirectory(kind) + std::string(name.substr(0, name.find('\0'))));
  return true;
}

uint32_t NowMs() { return plat::host().clock != nullptr ? plat::host().clock->NowMs() : 0; }

}  // namespace

std::string SoundPathOf(ResourceKind kind, std::string_view name) {
  return ResourceDirectories::GetDirectory(kind) + FileNameOf(name);
}

void PredictSound(ResourceKind kind, std::string_view name) {
  if (StaysInFolder(name)) SoundAhead::Shared().Predict(SoundPathOf(kind, name));
}

SoundChannel::SoundChannel() : decoder(std::make_unique<OggDecoder>()) {}

SoundChannel::~SoundChannel() {
  if (buffer && buffer->IsCreated() && buffer->IsPlaying()) buffer->Stop();
  buffer.reset();
  decoder.reset();
}

bool SoundChannel::Stop() {
  if (buffer && buffer->IsCreated() && buffer->IsPlaying()) return buffer->Stop();
  return true;
}

bool SoundChannel::Play(int32_t loopValue) {
  if (!buffer || !buffer->IsCreated() || !decoder->IsOpen()) return false;
  decoder->SetLoop(loopValue);
  return buffer->Play();
}

bool SoundChannel::ApplyVolume(int32_t percent) {
  if (buffer) buffer->SetVolume(VolumeToHundredthsDb(percent));
  return true;
}

bool SoundChannel::Prepare() { return true; }

bool SoundChannel::OggOpen(std::string_view path) {
  // A decoder made ahead replaces ours only while no buffer of ours (and so no feeder) can be using it.
  std::unique_ptr<OggDecoder> ahead =
      !decoder->IsOpen() && !(buffer && buffer->IsCreated()) ? SoundAhead::Shared().Take(path) : nullptr;
  if (ahead) {
    decoder = std::move(ahead);
  } else if (!decoder->Open(path)) {
    ShowOpenError(kCannotOpen, path);
    return false;
  }
  if (soundDevice.device == nullptr) return false;  // the box at start was enough
  if (!buffer) buffer = std::make_unique<SoundBuffer>();
  if (!buffer->Create(soundDevice.device.get(), decoder.get())) {
    // "%s": no SoundBuffer could be made
    ShowOpenError(
        "\"%s\"\x82\xcc"
        "SoundBuffer\x82\xf0\x8d\xec\x82\xea\x82\xc8\x82\xa9\x82\xc1\x82\xbd",
        path);
    return false;
  }
  return true;
}

int32_t SoundChannel::Reserved(uint64_t) { return 0; }

double SoundChannel::TotalSeconds() { return decoder->TotalSeconds(); }

double SoundChannel::CurrentSeconds() { return decoder->CurrentSeconds(); }

namespace {

// Starting a channel and setting its volume are the same for every kind but for the statics of the kind.
template <typename Channel>
bool StartKind(Channel& c, bool loop) {
  if (!Channel::enabled) return true;
  c.ApplyVolume(Channel::volume);
  return c.Play(loop ? -1 : 0);
}

template <typename Channel>
bool SetKindVolume(Channel& c, int32_t v) {
  Channel::volume = v;
  return c.ApplyVolume(v);
}

}  // namespace

// ---- music and effects

template <ResourceKind Kind>
FadingChannel<Kind>::~FadingChannel() {
  StopFade();
}

template <ResourceKind Kind>
bool FadingChannel<Kind>::PlayFile(std::string_view name) {
  if (RefusedAsMissing(Kind, name)) return false;
  return OggOpen(SoundPathOf(Kind, name));
}

template <ResourceKind Kind>
bool FadingChannel<Kind>::Start(bool loop) {
  return StartKind(*this, loop);
}

template <ResourceKind Kind>
bool FadingChannel<Kind>::SetVolume(int32_t v) {
  return SetKindVolume(*this, v);
}

template <ResourceKind Kind>
int32_t FadingChannel<Kind>::FadeIn(int32_t ms) {
  return StartFade(ms, true);
}

template <ResourceKind Kind>
int32_t FadingChannel<Kind>::FadeOut(int32_t ms) {
  return StartFade(ms, false);
}

// One tick; the tick after the end kills the timer.
template <ResourceKind Kind>
void FadingChannel<Kind>::FadeTick() {
  const uint64_t elapsed = static_cast<uint32_t>(NowMs() - fadeStart);
  const uint64_t duration = std::max<uint32_t>(fadeDuration, 1);
  if (fadingIn) {
    const int32_t target = fadeTarget;
    int64_t v = static_cast<int64_t>(elapsed * static_cast<uint32_t>(target) / duration);
    if (v > target) {
      volume = target;
      fadingIn = 0;
      v = target;
    }
    ApplyVolume(static_cast<int32_t>(v));
  } else if (fadingOut) {
    const int32_t level = volume;
    int64_t d = static_cast<int64_t>(elapsed * static_cast<uint32_t>(level) / duration);
    if (d > level) {
      d = level;
      fadingOut = 0;
    }
    ApplyVolume(static_cast<int32_t>(level - d));
  } else {
    StopFade();
  }
}

template <ResourceKind Kind>
void FadingChannel<Kind>::StopFade() {
  const uint32_t id = timerId.exchange(0);
  if (id != 0 && plat::host().timers != nullptr) plat::host().timers->Stop(id);
}

template <ResourceKind Kind>
int32_t FadingChannel<Kind>::StartFade(int32_t ms, bool in) {
  if (!enabled) return -1;
  StopFade();
  if (ms <= 0) {
    // Nothing to fade over: the fade has reached its end at once.
    fadingIn = 0;
    fadingOut = 0;
    if (in) {
      volume = fadeTarget.load();
      ApplyVolume(fadeTarget);
    } else {
      ApplyVolume(0);
    }
    return 0;
  }
  fadeDuration = static_cast<uint32_t>(ms);
  fadingIn = in ? 1 : 0;
  fadingOut = in ? 0 : 1;
  fadeStart = NowMs();
  FadeTick();
  plat::Timers* timers = plat::host().timers;
  // A period of at least 1 ms, so that a fade shorter than 100 ms still reaches its end.
  const uint32_t id = timers != nullptr ? timers->StartPeriodic(std::max<uint32_t>(1, static_cast<uint32_t>(ms) / 100),
                                                                &FadingChannel::FadeTimerProc, this)
                                        : 0;
  timerId = id;
  return id != 0 ? 0 : 1;
}

template <ResourceKind Kind>
void FadingChannel<Kind>::FadeTimerProc(uint32_t id, void* channel) {
  auto* c = static_cast<FadingChannel*>(channel);
  if (c->timerId == id) c->FadeTick();
}

template class FadingChannel<ResourceKind::Bgm>;
template class FadingChannel<ResourceKind::Se>;

void BgmFadeTimerProc(uint32_t id, void* channel) { BgmChannel::FadeTimerProc(id, channel); }
void SeFadeTimerProc(uint32_t id, void* channel) { SeChannel::FadeTimerProc(id, channel); }

// ---- voices

bool VoiceChannel::PlayFile(std::string_view name) {
  if (RefusedAsMissing(ResourceKind::Voice, name)) return false;
  return OggOpen(SoundPathOf(ResourceKind::Voice, name));
}

bool VoiceChannel::Start(bool loop) { return StartKind(*this, loop); }
bool VoiceChannel::SetVolume(int32_t v) { return SetKindVolume(*this, v); }

bool VoiceChannel::IsFinished() { return !buffer || !buffer->IsCreated() || !buffer->IsPlaying(); }
