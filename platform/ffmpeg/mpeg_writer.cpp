// MPEG-1 video and MP2 sound muxed into an MPEG program stream in memory.
#include "platform/ffmpeg/mpeg_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <numbers>

namespace plat {
namespace {

// The sample rate of the sound and also its time base, so an audio timestamp counts samples.
constexpr int kRate = 44100;

// Owns every FFmpeg object of one encode, so each early return of EncodeMpegMovie frees whatever
// had been made by then.
struct Writer {
  ~Writer() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (fmt != nullptr) {
      // The custom IO context is not released by avformat_free_context, so its buffer and the
      // context itself are freed here first; the buffer is read from pb because avio may have
      // replaced the one first given.
      if (fmt->pb != nullptr) {
        av_freep(&fmt->pb->buffer);
        avio_context_free(&fmt->pb);
      }
      avformat_free_context(fmt);
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  // The AVIO write callback: appends the muxer's bytes to the vector passed as opaque (w.bytes)
  // and reports all of them taken.
  static int WritePacket(void* opaque, uint8_t* buf, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(opaque);
    out->insert(out->end(), buf, buf + size);
    return size;
  }

  // Sends a frame (or the flush, null) and writes every packet the encoder gives back.
  bool Encode(AVCodecContext* ctx, AVStream* stream, const AVFrame* f) {
    if (avcodec_send_frame(ctx, f) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(ctx, packet);
      // EAGAIN means the encoder wants more input and EOF follows a flush; either way the drain
      // ends successfully.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // Packets carry the codec's time base (1/fps or 1/44100); the muxer's stream time base may
      // differ after the header is written.
      av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(fmt, packet) < 0) return false;
    }
  }

  AVFormatContext* fmt = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::vector<uint8_t> bytes;
};

bool OpenVideo(Writer& w, const MpegMovieRecipe& recipe) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (codec == nullptr) return false;
  w.video = avcodec_alloc_context3(codec);
  AVCodecContext* c = w.video;
  c->width = recipe.width;
  c->height = recipe.height;
  c->time_base = AVRational{1, recipe.fps};
  c->framerate = AVRational{recipe.fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // No B-frames, so frames leave the encoder in display order and the frame index can serve as
  // pts.
  c->gop_size = 12;
  c->max_b_frames = 0;
  // A fixed, fine quantiser: flat colour fields come back within a few levels.
  c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
  // Quantiser 3 in lambda units; with AV_CODEC_FLAG_QSCALE the per-frame quality copied at
  // WriteVideoFrame is what applies.
  c->global_quality = FF_QP2LAMBDA * 3;
  // Example: 160 x 120 at 25 fps gives 240,000 bits/s; the int64 keeps large sizes from
  // overflowing.
  c->bit_rate = int64_t{recipe.width} * recipe.height * recipe.fps / 2;
  // One thread together with the bit-exact flags keeps the output bytes the same on every run.
  c->thread_count = 1;
  if (w.fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  w.videoStream = avformat_new_stream(w.fmt, nullptr);
  if (w.videoStream == nullptr) return false;
  w.videoStream->time_base = c->time_base;
  if (avcodec_parameters_from_context(w.videoStream->codecpar, c) < 0) return false;
  // A uint32 0x00RRGGBB lies in memory as B, G, R, 0 on a little-endian machine, hence BGR0 as the
  // source format.
  w.sws = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_BGR0, recipe.width, recipe.height, AV_PIX_FMT_YUV420P,
                         SWS_BILINEAR, nullptr, nullptr, nullptr);
  return w.sws != nullptr;
}

bool OpenAudio(Writer& w) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
  if (codec == nullptr) return false;
  w.audio = avcodec_alloc_context3(codec);
  AVCodecContext* c = w.audio;
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  c->sample_rate = kRate;
  // Two channels, matching the interleaved pairs written by WriteAudioFrame.
  av_channel_layout_default(&c->ch_layout, 2);
  c->bit_rate = 192000;
  c->time_base = AVRational{1, kRate};
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  w.audioStream = avformat_new_stream(w.fmt, nullptr);
  if (w.audioStream == nullptr) return false;
  w.audioStream->time_base = c->time_base;
  return avcodec_parameters_from_context(w.audioStream->codecpar, c) >= 0;
}

bool WriteVideoFrame(Writer& w, const MpegMovieRecipe& recipe, int index, std::vector<uint32_t>& xrgb) {
  // Cleared first so an empty paint gives black rather than the previous frame.
  std::fill(xrgb.begin(), xrgb.end(), 0u);
  if (recipe.paint) recipe.paint(index, xrgb.data());
  AVFrame* f = w.frame;
  // The one AVFrame is shared by video and audio, so its old buffers and shape are dropped before
  // each reuse.
  av_frame_unref(f);
  f->format = AV_PIX_FMT_YUV420P;
  f->width = recipe.width;
  f->height = recipe.height;
  if (av_frame_get_buffer(f, 0) < 0) return false;
  const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(xrgb.data())};
  const int srcStride[1] = {recipe.width * 4};
  sws_scale(w.sws, src, srcStride, 0, recipe.height, f->data, f->linesize);
  f->pts = index;
  f->quality = w.video->global_quality;
  return w.Encode(w.video, w.videoStream, f);
}

// The encoder takes whole frames only: samples from `total` on are silence.
bool WriteAudioFrame(Writer& w, const MpegMovieRecipe& recipe, int64_t first, int count, int64_t total) {
  AVFrame* f = w.frame;
  av_frame_unref(f);
  f->format = AV_SAMPLE_FMT_S16;
  f->sample_rate = kRate;
  f->nb_samples = count;
  if (av_channel_layout_copy(&f->ch_layout, &w.audio->ch_layout) < 0) return false;
  if (av_frame_get_buffer(f, 0) < 0) return false;
  auto* pcm = reinterpret_cast<int16_t*>(f->data[0]);
  for (int i = 0; i < count; ++i) {
    // Example: at 1000 Hz, sample 11 is at t of about 0.000249 s, so s = round(16384 x
    // sin(1.567)), about 16383; 16384 is half of int16's full scale.
    const double t = double(first + i) / kRate;
    const auto s =
        first + i >= total
            ? int16_t{0}
            : static_cast<int16_t>(std::lround(16384.0 * std::sin(2.0 * std::numbers::pi * recipe.toneHz * t)));
    pcm[2 * i] = pcm[2 * i + 1] = s;
  }
  // The pts is in samples, matching the 1/44100 time base.
  f->pts = first;
  return w.Encode(w.audio, w.audioStream, f);
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeMpegMovie(const MpegMovieRecipe& recipe) {
  // Even sizes are required because 4:2:0 chroma halves both dimensions.
  if ((!recipe.video && !recipe.sound) || recipe.fps <= 0 || recipe.frames <= 0 || recipe.width <= 0 ||
      recipe.height <= 0 || recipe.width % 2 != 0 || recipe.height % 2 != 0) {
    return std::nullopt;
  }
  av_log_set_level(AV_LOG_FATAL);
  Writer w;
  if (avformat_alloc_output_context2(&w.fmt, nullptr, "mpeg", nullptr) < 0) return std::nullopt;
  w.fmt->flags |= AVFMT_FLAG_BITEXACT;
  constexpr int kIoBytes = 64 * 1024;
  auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBytes));
  if (ioBuffer == nullptr) return std::nullopt;
  w.fmt->pb = avio_alloc_context(ioBuffer, kIoBytes, 1, &w.bytes, nullptr, &Writer::WritePacket, nullptr);
  if (w.fmt->pb == nullptr) {
    // The buffer is not yet owned by any context, so it is freed here by hand.
    av_free(ioBuffer);
    return std::nullopt;
  }
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (w.frame == nullptr || w.packet == nullptr) return std::nullopt;
  if (recipe.video && !OpenVideo(w, recipe)) return std::nullopt;
  if (recipe.sound && !OpenAudio(w)) return std::nullopt;
  if (avformat_write_header(w.fmt, nullptr) < 0) return std::nullopt;

  std::vector<uint32_t> xrgb(size_t(recipe.width) * size_t(recipe.height));
  // Example: 25 frames at 25 fps give 44,100 samples.
  const int64_t totalSamples = int64_t{recipe.frames} * kRate / recipe.fps;
  int64_t samples = 0;
  for (int i = 0; i < recipe.frames; ++i) {
    if (recipe.video && !WriteVideoFrame(w, recipe, i, xrgb)) return std::nullopt;
    // Sound up to the end of this frame, in the encoder's whole frames.
    const int64_t until = std::min(totalSamples, int64_t{i + 1} * kRate / recipe.fps);
    while (recipe.sound && samples < until) {
      if (!WriteAudioFrame(w, recipe, samples, w.audio->frame_size, totalSamples)) return std::nullopt;
      samples += w.audio->frame_size;
    }
  }
  // A null frame flushes each encoder so its buffered packets are written before the trailer.
  if (recipe.video && !w.Encode(w.video, w.videoStream, nullptr)) return std::nullopt;
  if (recipe.sound && !w.Encode(w.audio, w.audioStream, nullptr)) return std::nullopt;
  if (av_write_trailer(w.fmt) < 0) return std::nullopt;
  // Pushes the last bytes still in the IO buffer through WritePacket before the vector is moved
  // out.
  avio_flush(w.fmt->pb);
  return std::move(w.bytes);
}

}  // namespace plat
