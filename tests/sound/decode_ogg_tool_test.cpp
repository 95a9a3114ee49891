// morivane-tool decode-ogg: the WAV it writes holds the reference decoder's samples in the stream's format.
#include <gtest/gtest.h>

#include <cstring>

#include "ogg_fixtures.h"
#include "support/temp_tree.h"

namespace {

// Little-endian read: bytes 44 AC 00 00 give 0xAC44, which is 44100. The top byte is widened to
// uint32_t before its shift by 24.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(SoundDecodeOggTool, WritesTheDecodedSamplesAsWav) {
  testsupport::TempTree dir;
  struct Case {
    uint16_t channels;
    uint32_t rate;
  };
  // Both a mono and a stereo stream are checked, so the channel count feeds each derived header
  // field.
  for (const Case c : {Case{1, 22050}, Case{2, 44100}}) {
    SCOPED_TRACE(c.rate);
    const auto ogg = dir.Root() / "in.ogg";
    const auto wav = dir.Root() / "out.wav";
    ASSERT_TRUE(soundtest::EncodeOgg(ogg, c.channels, c.rate, 12345));
    const auto reference = soundtest::ReferenceDecode(ogg);
    // A link at the old temporary name leads nowhere: the output is a file of its own.
    soundtest::WriteBytes(dir.Root() / "victim", {'v'});
    // create_symlink fails if the path already exists, and the second case would find the first
    // case's link there.
    std::filesystem::remove(dir.Root() / "out.wav.tmp");
    // The tool must not write through this link to the file it points to; the output must come out
    // as a regular file of its own.
    std::filesystem::create_symlink(dir.Root() / "victim", dir.Root() / "out.wav.tmp");
    ASSERT_TRUE(
        soundtest::Run(std::string(MV_TOOL_PATH) + " decode-ogg '" + ogg.string() + "' '" + wav.string() + "'"));
    EXPECT_EQ(soundtest::ReadBytes(dir.Root() / "victim"), std::vector<uint8_t>{'v'});
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(wav)));
    const auto bytes = soundtest::ReadBytes(wav);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    // The checks assume the fixed 44-byte layout: the fmt chunk at 12 and the data chunk header at
    // 36, with its size at 40.
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le16(bytes, 20), 1);
    EXPECT_EQ(Le16(bytes, 22), c.channels);
    EXPECT_EQ(Le32(bytes, 24), c.rate);
    // Byte rate is rate × channels × 2 bytes, e.g. 44100 × 2 × 2 = 176400; block align at 32 is
    // channels × 2.
    EXPECT_EQ(Le32(bytes, 28), c.rate * c.channels * 2);
    EXPECT_EQ(Le16(bytes, 32), c.channels * 2);
    EXPECT_EQ(Le16(bytes, 34), 16);
    // The data size is the reference sample count times two bytes, so the tool decodes exactly as
    // many 16-bit samples as the reference.
    ASSERT_EQ(Le32(bytes, 40), reference.size() * 2);
    ASSERT_EQ(bytes.size(), 44 + reference.size() * 2);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, reference.data(), reference.size() * 2), 0);
  }
}

TEST(SoundDecodeOggTool, RefusesWhatIsNotOggVorbis) {
  testsupport::TempTree dir;
  // 500 bytes of 7 are not an Ogg stream; the run fails and leaves no out.wav behind. A missing
  // input also fails.
  soundtest::WriteBytes(dir.Root() / "junk.ogg", std::vector<uint8_t>(500, 7));
  const auto wav = dir.Root() / "out.wav";
  EXPECT_FALSE(soundtest::Run(std::string(MV_TOOL_PATH) + " decode-ogg '" + (dir.Root() / "junk.ogg").string() + "' '" +
                              wav.string() + "'"));
  EXPECT_FALSE(std::filesystem::exists(wav));
  EXPECT_FALSE(soundtest::Run(std::string(MV_TOOL_PATH) + " decode-ogg '" + (dir.Root() / "none.ogg").string() + "' '" +
                              wav.string() + "'"));
}

}  // namespace
