// Tones encoded as Ogg Vorbis through libvorbisenc; a fixed stream serial keeps the bytes the same on every run.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "demo/demo.h"
#include "platform/memory.h"

namespace demo {

namespace {

// libvorbis allocates unchecked while it sets up the encoder and analyses each block: a failed allocation there is a
// crash inside the library. Room is asked for first, at the set-up and before each chunk, and a refusal is a failed
// allocation of our own (std::bad_alloc), the tool's out-of-memory ending. A stereo encoder takes under a megabyte;
// the room is many times that, as other threads allocate meanwhile.
constexpr size_t kLibraryRoom = size_t{16} << 20;

}  // namespace

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int rate, int channels) {
  plat::RequireHeadroom(kLibraryRoom);
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("the Vorbis encoder refuses " + std::to_string(rate) + " Hz");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x6d76);

  std::vector<uint8_t> out;
  auto append = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) append(page);

  const long total = long(interleaved.size()) / channels;
  constexpr long kChunk = 4096;
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) append(page);
      }
    }
  };
  for (long done = 0; done < total; done += kChunk) {
    const long n = std::min(kChunk, total - done);
    plat::RequireHeadroom(kLibraryRoom);
    float** buffer = vorbis_analysis_buffer(&vd, int(n));
    for (long i = 0; i < n; ++i) {
      for (int ch = 0; ch < channels; ++ch) buffer[ch][i] = interleaved[size_t((done + i) * channels + ch)];
    }
    vorbis_analysis_wrote(&vd, int(n));
    drain();
  }
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &page) != 0) append(page);

  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<uint8_t> Tone(double hz, double seconds, int rate, int channels, bool loop) {
  const long total = std::lround(seconds * rate);
  const long ramp = loop ? 0 : std::min<long>(total / 8, rate / 100);
  std::vector<float> samples(size_t(total) * size_t(channels));
  for (long t = 0; t < total; ++t) {
    double gain = 0.3;
    if (ramp > 0) gain *= std::min({1.0, double(t) / ramp, double(total - 1 - t) / ramp});
    const double phase = 2.0 * M_PI * hz * double(t) / rate;
    for (int ch = 0; ch < channels; ++ch) samples[size_t(t * channels + ch)] = float(gain * std::sin(phase + ch * 0.5));
  }
  return EncodeVorbis(samples, rate, channels);
}

}  // namespace demo
