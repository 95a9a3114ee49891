// The Ogg decoder against oggdec: loose files and archive entries, mono and stereo, 22,050 and 44,100 Hz, and refusals.
#include "engine/sound/ogg_decoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "ogg_fixtures.h"
#include "platform/headless/headless_host.h"
#include "support/quiet_host.h"
#include "support/temp_tree.h"

namespace {

using testsupport::TempTree;

// Tests write sound files under the tree's se folder and open them by bare name, so they rely on
// the base directory chosen here. The host is installed with the temp root before the directories
// are cleared and read.
class SoundOggDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = testsupport::InstallQuietHost(dir_.Root());
    // Clearing comes before GetDirectory so a directory left by an earlier test is not the one
    // used as the base.
    ResourceDirectories::ClearAll();
    SetBaseDirectory(ResourceDirectories::GetDirectory(ResourceKind::Se));
    std::filesystem::create_directories(dir_.Root() / "se");
  }
  // Cleared again so the next test starts without this test's directories.
  void TearDown() override { ResourceDirectories::ClearAll(); }

  // Reads the whole stream in pieces of `piece` bytes.
  static std::vector<int16_t> DecodeAll(OggDecoder& d, uint32_t piece) {
    std::vector<int16_t> pcm;
    std::vector<uint8_t> buf(piece);
    // Reads until the decoder reports its end, and each Read must succeed. `got` counts bytes, so
    // it is halved to get 16-bit samples: a full piece of 8268 bytes adds 4134 samples.
    while (!d.IsEnd()) {
      uint32_t got = 0;
      EXPECT_TRUE(d.Read(buf.data(), piece, &got));
      const size_t at = pcm.size();
      pcm.resize(at + got / 2);
      std::memcpy(pcm.data() + at, buf.data(), got);
    }
    return pcm;
  }

  // Declared before host_, so host_ is destroyed first and the tree is still there while the host
  // is torn down.
  testsupport::TempTree dir_;
  std::unique_ptr<plat::HeadlessHost> host_;
};

TEST_F(SoundOggDecoder, DecodesLikeTheReferenceDecoderInEveryFormat) {
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint32_t frames;
  };
  // Mono and stereo at both rates, with a different length in each case.
  const Case cases[] = {{1, 22050, 20000}, {2, 22050, 30011}, {1, 44100, 44100}, {2, 44100, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz");
    // Every case writes to the same name, and EncodeOgg replaces the previous case's file.
    const auto file = dir_.Root() / "se" / "tone.ogg";
    ASSERT_TRUE(soundtest::EncodeOgg(file, c.channels, c.rate, c.frames));
    const auto reference = soundtest::ReferenceDecode(file);
    // Makes sure oggdec gave the whole stream before anything is compared: 30011 stereo frames
    // must give 60022 samples.
    ASSERT_EQ(reference.size(), size_t{c.frames} * c.channels);

    OggDecoder d;
    ASSERT_TRUE(d.Open("tone.ogg"));
    const PcmFormat f = d.GetFormat();
    // Tag 1 with 16 bits describes integer PCM. For stereo at 44100 Hz this means 176400 bytes per
    // second and a block of 4 bytes.
    EXPECT_EQ(f.tag, 1);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.rate, c.rate);
    EXPECT_EQ(f.bytesPerSec, c.rate * c.channels * 2);
    EXPECT_EQ(f.blockAlign, c.channels * 2);
    EXPECT_EQ(f.bits, 16);
    EXPECT_EQ(d.GetLength(), c.frames);
    EXPECT_EQ(d.LoopStart(), 0u);
    EXPECT_EQ(d.LoopEnd(), c.frames);
    // For example, 20000 frames at 22050 Hz last about 0.907 s.
    EXPECT_NEAR(d.TotalSeconds(), static_cast<double>(c.frames) / c.rate, 1e-6);

    EXPECT_EQ(DecodeAll(d, 8268), reference);

    // A seek into the middle reads on exactly from that sample.
    const uint32_t mid = c.frames / 3;
    // This seek comes after the stream has reached its end, so it must also clear the end state.
    // The IsEnd check on the next line depends on that.
    ASSERT_TRUE(d.Seek(mid));
    EXPECT_FALSE(d.IsEnd());
    EXPECT_EQ(d.Tell(), mid);
    const auto rest = DecodeAll(d, 4000);
    // With 30011 frames, mid is 10003, so reading must resume at reference sample 20006.
    ASSERT_EQ(rest.size(), reference.size() - size_t{mid} * c.channels);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), reference.begin() + size_t{mid} * c.channels));
    EXPECT_FALSE(d.Open("tone.ogg"));  // already open
  }
}

TEST_F(SoundOggDecoder, ReadsAnArchiveEntryWithinItsSpanOnly) {
  const auto ogg = dir_.Root() / "one.ogg";
  ASSERT_TRUE(soundtest::EncodeOgg(ogg, 2, 44100, 30000));
  const auto reference = soundtest::ReferenceDecode(ogg);
  const auto bytes = soundtest::ReadBytes(ogg);
  // A second, different stream stored right after the entry: a read past the entry's end would decode it too.
  const auto other = dir_.Root() / "two.ogg";
  ASSERT_TRUE(soundtest::EncodeOgg(other, 2, 44100, 9000));
  const auto otherBytes = soundtest::ReadBytes(other);

  // The entry's offset is set 100 bytes past the entry table, and that gap is filled with 0xAB.
  // The span must therefore begin at the offset, not straight after the table.
  std::vector<uint8_t> archive(kPackHeaderSize + kPackEntrySize);
  std::memcpy(archive.data(), kPackMagic, 8);
  archive[12] = 1;
  PackEntry entry{};
  std::strcpy(entry.name, "amb.ogg");
  entry.offset = static_cast<uint32_t>(archive.size() + 100);
  entry.flags = 0x10000;  // stage flags are not applied to sounds
  entry.unpackedSize = entry.storedSize = static_cast<uint32_t>(bytes.size());
  std::memcpy(archive.data() + kPackHeaderSize, &entry, sizeof entry);
  archive.resize(entry.offset, 0xAB);
  archive.insert(archive.end(), bytes.begin(), bytes.end());
  archive.insert(archive.end(), otherBytes.begin(), otherBytes.end());
  // The entry name amb.ogg is looked up in this se.dat file; the start check that follows confirms
  // it.
  soundtest::WriteBytes(dir_.Root() / "se.dat", archive);

  FileSpan span;
  ASSERT_TRUE(span.Open("amb.ogg"));
  EXPECT_EQ(span.start, entry.offset);
  EXPECT_EQ(span.size, bytes.size());
  // SEEK_END lands on the entry's end and the position counts from its start.
  ASSERT_EQ(SpanSeek(&span, -4, SEEK_END), 0);
  EXPECT_EQ(SpanTell(&span), static_cast<long>(bytes.size()) - 4);
  uint8_t tail[16];
  EXPECT_EQ(SpanRead(tail, 1, sizeof tail, &span), 4u);
  EXPECT_EQ(std::memcmp(tail, bytes.data() + bytes.size() - 4, 4), 0);
  // SEEK_SET to 10 and then SEEK_CUR by 5 gives 15, counted from the entry's start.
  ASSERT_EQ(SpanSeek(&span, 10, SEEK_SET), 0);
  ASSERT_EQ(SpanSeek(&span, 5, SEEK_CUR), 0);
  EXPECT_EQ(SpanTell(&span), 15);
  // 7 is not one of the standard seek origins, so the call is refused with -1.
  EXPECT_EQ(SpanSeek(&span, 0, 7), -1);

  OggDecoder d;
  // The span is moved into the decoder and is not used again afterwards.
  ASSERT_TRUE(d.OpenFromSpan(std::move(span)));
  EXPECT_EQ(d.GetLength(), 30000u);
  EXPECT_EQ(DecodeAll(d, 33076), reference);
  d.Close();
  EXPECT_FALSE(d.IsOpen());
}

TEST_F(SoundOggDecoder, RefusesMissingAndDamagedFilesWithoutReadingPastThem) {
  const auto good = dir_.Root() / "good.ogg";
  ASSERT_TRUE(soundtest::EncodeOgg(good, 1, 22050, 11025));
  const auto bytes = soundtest::ReadBytes(good);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> garbage(4000);
  // Deterministic filler: each byte is the low byte of i*131+7, so byte 1 is 138.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  std::vector<uint8_t> badHeader = bytes;
  for (size_t i = 30; i < 120 && i < badHeader.size(); ++i) badHeader[i] ^= 0x5A;  // the identification header
  const Case cases[] = {
      {"empty.ogg", {}},
      {"garbage.ogg", garbage},
      {"header-only.ogg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)},
      {"bad-header.ogg", badHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soundtest::WriteBytes(dir_.Root() / "se" / c.name, c.bytes);
    OggDecoder d;
    // After a failed open, Read and Seek must also refuse instead of touching a stream that was
    // never opened.
    EXPECT_FALSE(d.Open(c.name));
    EXPECT_FALSE(d.IsOpen());
    uint32_t got = 99;
    EXPECT_FALSE(d.Read(&got, 4, &got));
    EXPECT_FALSE(d.Seek(0));
  }
  // A decoder that never opened reports a length of zero seconds.
  OggDecoder missing;
  EXPECT_FALSE(missing.Open("nowhere.ogg"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.TotalSeconds(), 0);
}

TEST_F(SoundOggDecoder, DamagedPagesEndTheSoundEarly) {
  const auto file = dir_.Root() / "se" / "long.ogg";
  ASSERT_TRUE(soundtest::EncodeOgg(file, 2, 44100, 176400));
  auto bytes = soundtest::ReadBytes(file);
  // Damage the body of one page in the middle (its checksum then fails); the last page, and so the length, stays.
  std::vector<size_t> pages;
  // Finds each offset where the four-byte capture pattern that starts an Ogg page appears.
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(bytes.data() + i, "OggS", 4) == 0) pages.push_back(i);
  }
  ASSERT_GT(pages.size(), 4u);
  // More than four pages are required, so the page taken from the middle of the list is neither
  // the first nor the last.
  const size_t page = pages[pages.size() / 2];
  for (size_t i = page + 60; i < page + 90; ++i) bytes[i] ^= 0xFF;
  soundtest::WriteBytes(file, bytes);
  OggDecoder d;
  ASSERT_TRUE(d.Open("long.ogg"));
  EXPECT_EQ(d.GetLength(), 176400u);
  const auto pcm = DecodeAll(d, 33076);
  EXPECT_TRUE(d.IsEnd());
  // Decoding stops early but not at once: some samples come through, and fewer than the full
  // 352800.
  EXPECT_LT(pcm.size(), size_t{176400} * 2);
  EXPECT_GT(pcm.size(), 0u);
}

TEST_F(SoundOggDecoder, LoopValueRefusesBelowMinusOne) {
  OggDecoder d;
  EXPECT_EQ(d.LoopValue(), 0);
  EXPECT_TRUE(d.SetLoop(3));
  // A refused value leaves the earlier loop value of 3 in place. The value -1 is accepted, as the
  // next line shows.
  EXPECT_FALSE(d.SetLoop(-2));
  EXPECT_EQ(d.LoopValue(), 3);
  EXPECT_TRUE(d.SetLoop(-1));
  EXPECT_EQ(d.LoopValue(), -1);
}

}  // namespace
