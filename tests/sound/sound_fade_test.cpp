// Channel volumes and fades on the controlled clock: the attenuation table, fade ticks, ends, zero-length fades.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/sound/sound_channel.h"
#include "platform/headless/headless_host.h"

namespace {

TEST(SoundChannelVolume, PercentBecomesHundredthsOfADecibel) {
  const std::pair<int32_t, int32_t> table[] = {{100, 0},   {75, -249}, {50, -602},  {25, -1204}, {10, -2000},
                                               {5, -2602}, {1, -4000}, {0, -10000}, {99, -8},    {60, -443}};
  // The values agree with 2000·log10(percent/100) truncated toward zero, for example 75 gives
  // -249.87, which becomes -249, and 99 gives -8.73, which becomes -8. 0 gives the -10000 floor.
  for (auto [percent, cb] : table) EXPECT_EQ(VolumeToHundredthsDb(percent), cb) << percent;
}

// Records every volume a fade applies, with the time it was applied.
template <typename Kind>
class Recording : public Kind {
 public:
  // Records the manual clock's time before forwarding the call, so each tick's time and value can
  // be checked.
  bool ApplyVolume(int32_t percent) override {
    applied.push_back({plat::host().clock->NowMs(), percent});
    return Kind::ApplyVolume(percent);
  }
  struct Applied {
    uint32_t at;
    int32_t percent;
    bool operator==(const Applied&) const = default;
  };
  std::vector<Applied> applied;
};

template <typename Kind>
class SoundChannelFade : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = plat::MakeHeadlessHost();
    host_->Install();
    // volume, fadeTarget and enabled are statics shared by all channels of a kind, so each test
    // saves them and TearDown restores them.
    saved_ = {Kind::volume.load(), Kind::fadeTarget.load(), Kind::enabled.load()};
  }
  void TearDown() override {
    Kind::volume = saved_[0];
    Kind::fadeTarget = saved_[1];
    Kind::enabled = saved_[2];
  }
  plat::ManualClock& clock() { return host_->clock; }
  plat::ManualTimers& timers() { return host_->timers; }

  std::unique_ptr<plat::HeadlessHost> host_;
  std::array<int32_t, 3> saved_{};
};

using Kinds = ::testing::Types<BgmChannel, SeChannel>;
// Each typed test runs once for BgmChannel and once for SeChannel.
TYPED_TEST_SUITE(SoundChannelFade, Kinds);

TYPED_TEST(SoundChannelFade, FadeInTicksAHundredTimesToItsTargetThenKillsItsTimer) {
  // 0xFFFFFF00 is 256 ms before the 32-bit clock wraps. From k = 26 on, both the recorded times
  // and the expected sums wrap to small values.
  this->clock().Set(0xFFFFFF00u);  // the fade runs across the clock's wrap
  TypeParam::fadeTarget = 80;
  TypeParam::volume = 30;
  Recording<TypeParam> c;
  // A fade in goes from 0 to fadeTarget and ignores the 30 already in volume.
  ASSERT_EQ(c.FadeIn(1000), 0);
  ASSERT_EQ(c.applied.size(), 1u);
  EXPECT_EQ(c.applied[0].percent, 0);  // the first tick at once
  EXPECT_EQ(this->timers().ActiveCount(), 1u);
  this->clock().Advance(1000);
  ASSERT_EQ(c.applied.size(), 101u);
  for (uint32_t k = 1; k <= 100; ++k) {
    EXPECT_EQ(c.applied[k].at, 0xFFFFFF00u + 10 * k);
    // elapsed * target / length in integer division. k = 1 gives 10*80/1000 = 0, k = 50 gives 40
    // and k = 100 gives 80.
    EXPECT_EQ(c.applied[k].percent, static_cast<int32_t>(10 * k * 80 / 1000)) << k;
  }
  // The fade ends on the first tick whose value passes the target, and the tick after that kills the timer.
  this->clock().Advance(40);
  // The 40 ms allow four more ticks, at least one of which follows the tick that reached 80.
  EXPECT_EQ(this->timers().ActiveCount(), 0u);
  for (size_t k = 100; k < c.applied.size(); ++k) EXPECT_EQ(c.applied[k].percent, 80);
  // The finished fade in has written its target into the kind's static volume.
  EXPECT_EQ(TypeParam::volume.load(), 80);
  const size_t ticks = c.applied.size();
  // No tick applies anything once the timer is gone.
  this->clock().Advance(500);
  EXPECT_EQ(c.applied.size(), ticks);
}

TYPED_TEST(SoundChannelFade, FadeOutEndsSilentAndKeepsTheSetting) {
  TypeParam::volume = 64;
  Recording<TypeParam> c;
  // A fade out runs from the static volume, 64, down to 0.
  ASSERT_EQ(c.FadeOut(2000), 0);
  this->clock().Advance(1000);
  // Halfway through, 64 - 64*1000/2000 leaves 32.
  EXPECT_EQ(c.applied.back().percent, 64 - 32);
  this->clock().Advance(1100);
  EXPECT_EQ(c.applied.back().percent, 0);
  EXPECT_EQ(this->timers().ActiveCount(), 0u);
  // A fade out leaves the static volume as it was; only the applied volume reached 0.
  EXPECT_EQ(TypeParam::volume.load(), 64);
}

TYPED_TEST(SoundChannelFade, ShortAndEmptyFadesReachTheirEnd) {
  struct Case {
    bool in;
    int32_t ms;
    uint32_t advance;
    int32_t end;
    size_t applied;  // 0: any number
  };
  // A length of zero or below ends in the single immediate apply: 70, the target, for a fade in
  // and 0 for a fade out. The 50 ms and 99 ms fades are advanced past their end with any number of
  // ticks.
  const Case cases[] = {
      {true, 0, 0, 70, 1},  {true, -40, 0, 70, 1}, {false, 0, 0, 0, 1},
      {false, -1, 0, 0, 1}, {true, 50, 60, 70, 0}, {false, 99, 120, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.in ? "in " : "out ") << k.ms);
    TypeParam::fadeTarget = 70;
    TypeParam::volume = 40;
    Recording<TypeParam> c;
    EXPECT_EQ(k.in ? c.FadeIn(k.ms) : c.FadeOut(k.ms), 0);
    this->clock().Advance(k.advance);
    ASSERT_FALSE(c.applied.empty());
    EXPECT_EQ(c.applied.back().percent, k.end);
    if (k.applied != 0) {
      EXPECT_EQ(c.applied.size(), k.applied);
    }
    EXPECT_EQ(this->timers().ActiveCount(), 0u);
    // Only a fade in writes its end value, 70, into volume; a fade out leaves 40.
    EXPECT_EQ(TypeParam::volume.load(), k.in ? 70 : 40);
  }
}

TYPED_TEST(SoundChannelFade, RestartedOrStoppedFadesLeaveNoTimerBehind) {
  TypeParam::fadeTarget = 50;
  Recording<TypeParam> c;
  c.FadeIn(1000);
  this->clock().Advance(300);
  c.FadeOut(1000);  // replaces the running fade
  // Replacing the fade leaves a single timer.
  EXPECT_EQ(this->timers().ActiveCount(), 1u);
  this->clock().Advance(100);
  // Stopping mid-fade kills the timer, and the 2000 ms that follow add no apply.
  c.StopFade();
  EXPECT_EQ(this->timers().ActiveCount(), 0u);
  const size_t before = c.applied.size();
  this->clock().Advance(2000);
  EXPECT_EQ(c.applied.size(), before);
}

TYPED_TEST(SoundChannelFade, TimerProcActsOnlyForTheCurrentTimer) {
  TypeParam::fadeTarget = 50;
  Recording<TypeParam> c;
  c.FadeIn(1000);
  const size_t before = c.applied.size();
  // The proc for this kind, called below with an id that FadeIn did not create.
  auto proc = std::is_same_v<TypeParam, BgmChannel> ? &BgmFadeTimerProc : &SeFadeTimerProc;
  proc(0xDEAD, &c);
  EXPECT_EQ(c.applied.size(), before);
  // Stopped so that the fade's timer does not outlive the test.
  c.StopFade();
}

TYPED_TEST(SoundChannelFade, DisabledKindDoesNotFade) {
  // With the kind disabled, both fades return -1 without applying anything or creating a timer.
  TypeParam::enabled = 0;
  Recording<TypeParam> c;
  EXPECT_EQ(c.FadeIn(500), -1);
  EXPECT_EQ(c.FadeOut(500), -1);
  EXPECT_TRUE(c.applied.empty());
  EXPECT_EQ(this->timers().ActiveCount(), 0u);
  EXPECT_TRUE(c.Start(true));  // not enabled: true without playing
}

TEST(SoundChannelVolume, SettingsChangeTheStaticsOnly) {
  // The setting functions write only the statics, so no channel is needed; the saved values are
  // restored at the end.
  const int32_t saved[] = {BgmChannel::volume, SeChannel::volume, VoiceChannel::volume};
  SetBgmVolumeSetting(11);
  SetSeVolumeSetting(22);
  SetVoiceVolumeSetting(33);
  EXPECT_EQ(BgmChannel::volume.load(), 11);
  EXPECT_EQ(SeChannel::volume.load(), 22);
  EXPECT_EQ(VoiceChannel::volume.load(), 33);
  BgmChannel::volume = saved[0];
  SeChannel::volume = saved[1];
  VoiceChannel::volume = saved[2];
}

}  // namespace
