// Sound channels: music, effects and voices, each a decoder and a streaming buffer with a volume and, for music and
// effects, fades on a periodic timer; and the six global channel slots.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/resource/resource_paths.h"

class OggDecoder;
class SoundBuffer;

// A channel plays one file. Made, started, stopped and deleted on the main thread; the fade ticks run on the timer
// thread. Whoever deletes a music or effect channel calls its StopFade first.
class SoundChannel {
 public:
  SoundChannel();
  virtual ~SoundChannel();  // stops the sound
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  virtual bool Stop();
  virtual bool Play(int32_t loopValue);  // -1 endless, 0 once, n: n more times
  // 0-100 turned into hundredths of a decibel: 0 is -10,000, otherwise 2000 x log10(percent / 100), truncated.
  virtual bool ApplyVolume(int32_t percent);
  virtual bool Prepare();
  // Opens the file and makes the buffer; the "Error:OggOpen" boxes on failure, silence without a device.
  virtual bool OggOpen(std::string_view path);
  virtual int32_t Reserved(uint64_t);
  virtual double TotalSeconds();
  virtual double CurrentSeconds();

  SoundBuffer* Buffer() const { return buffer.get(); }

 protected:
  std::unique_ptr<OggDecoder> decoder;
  std::unique_ptr<SoundBuffer> buffer;
};

// The attenuation of a volume 0-100 (75 → -249, 50 → -602, 1 → -4000, 0 → -10,000).
int32_t VolumeToHundredthsDb(int32_t percent);

// Music and effects: one implementation, with the statics of each kind its own. Fading in raises towards the kind's
// fade target, fading out lowers from the kind's volume without changing it.
template <ResourceKind Kind>
class FadingChannel : public SoundChannel {
 public:
  FadingChannel() = default;
  ~FadingChannel() override;  // stops the fade

  bool PlayFile(std::string_view name);  // from the kind's folder ("bgm\", "se\")
  bool Start(bool loop);
  bool SetVolume(int32_t v);
  // 0: the fade runs (or, for 0 ms or less, has ended at once); 1: no timer could be made; -1: the kind is off.
  int32_t FadeIn(int32_t ms);
  int32_t FadeOut(int32_t ms);
  void StopFade();
  virtual void FadeTick();
  // The fade timer's procedure: acts only while `id` is the channel's current timer.
  static void FadeTimerProc(uint32_t id, void* channel);

  static std::atomic<int32_t> volume;      // 50
  static std::atomic<int32_t> fadeTarget;  // 50
  static std::atomic<int32_t> enabled;     // 1

 private:
  int32_t StartFade(int32_t ms, bool in);

  std::atomic<uint32_t> timerId{0};
  uint32_t fadeStart = 0;
  uint32_t fadeDuration = 0;
  std::atomic<uint8_t> fadingIn{0};
  std::atomic<uint8_t> fadingOut{0};
};

extern template class FadingChannel<ResourceKind::Bgm>;
extern template class FadingChannel<ResourceKind::Se>;

class BgmChannel : public FadingChannel<ResourceKind::Bgm> {};
class SeChannel : public FadingChannel<ResourceKind::Se> {};

class VoiceChannel : public SoundChannel {
 public:
  VoiceChannel() = default;
  ~VoiceChannel() override = default;

  virtual bool PlayFile(std::string_view name);  // from "voice\"
  bool Start(bool loop);
  bool SetVolume(int32_t v);
  bool IsFinished();  // no buffer, not created, or not playing

  static std::atomic<int32_t> volume;   // 50
  static std::atomic<int32_t> enabled;  // 1
};

// The fade timers' procedures under the kinds' names.
void BgmFadeTimerProc(uint32_t id, void* channel);
void SeFadeTimerProc(uint32_t id, void* channel);

// The kind's static volume, without touching any channel (settings reset or loaded).
// The file a channel of the kind opens for a name: the kind's folder and the file name (any folder part dropped).
std::string SoundPathOf(ResourceKind kind, std::string_view name);

// A sound of the kind's folder that a channel will soon open by that name (as PlayFile takes it): decoded ahead on
// the pool. A name that PlayFile would refuse is not predicted.
void PredictSound(ResourceKind kind, std::string_view name);

void SetBgmVolumeSetting(int32_t v);
void SetSeVolumeSetting(int32_t v);
void SetVoiceVolumeSetting(int32_t v);

// The six global channel slots, null when empty. Effect slots: 0 the story's effects, 1 the looping ambient sound,
// 2 the interface's hover and click sounds, 3 the settings screen's sample. Whoever starts a sound in a slot stops
// (StopFade) and deletes the slot's old channel first.
extern BgmChannel* musicChannel;
extern SeChannel* effectChannels[4];
extern VoiceChannel* voiceChannel;
