// The movie player: libavformat reads the file through the Files (never by its path), libavcodec decodes MPEG video
// and sound, libswscale turns frames into the window's 0x00RRGGBB and libswresample the sound into 44,100 Hz 16-bit
// stereo for a ring of our mixer.
//
// Fed in real time, a decoder thread keeps a few frames and about a second of sound ahead; the movie's clock is the
// sound the mixer has played (or the clock since PlayFrom without sound). Under a clock the caller moves there is no
// thread: painting, the position and the sound each decode exactly what they need, so a run repeats byte for byte.
#include "platform/ffmpeg/ffmpeg_movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sound_device.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace plat {
namespace {

constexpr uint32_t kMixRate = 44100;
constexpr uint32_t kRingFrames = kMixRate;             // one second of sound in the mixer
constexpr uint32_t kGuardFrames = 2048;                // never written: what a render in progress may read
constexpr size_t kReadyFrames = 4;                     // pictures the thread keeps decoded ahead
constexpr size_t kMaxFrames = 16;                      // beyond this the thread waits, whatever the sound needs
constexpr uint64_t kReadyPcm = kMixRate / 2;           // sound kept decoded beyond what the ring holds
constexpr uint64_t kMaxPcm = 10 * uint64_t{kMixRate};  // beyond this the oldest waiting sound is dropped
constexpr int kMaxSide = 4096;
constexpr int kIoBytes = 32 << 10;  // what FFmpeg's own file reads take at a time

bool IsMpegVideo(AVCodecID id) { return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO; }
bool IsMpegSound(AVCodecID id) { return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3; }

struct Frame {
  int64_t ms = 0;  // from the start of the movie
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

class FfmpegMovie final : public MoviePlayer {
 public:
  explicit FfmpegMovie(const FfmpegMovieOptions& options) : options_(options) {}

  ~FfmpegMovie() override {
    StopThread();
    if (attached_ && options_.window != nullptr && options_.window->Movie() == this) options_.window->SetMovie(nullptr);
    ring_.reset();
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    avformat_close_input(&fmt_);                 // leaves a caller's I/O context alone
    if (io_ != nullptr) av_freep(&io_->buffer);  // FFmpeg may have replaced the one it was given
    avio_context_free(&io_);
    sws_freeContext(sws_);
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    FreeHeld();
  }

  // The file and its decoders; nothing of the window or the mixer, so that it may run on any thread. FFmpeg reads the
  // file the Files opened below the game folder they hold, never a path: a folder moved while the game runs still
  // plays its own movie, and nothing is read from what now lies at its old path.
  bool OpenFile(std::unique_ptr<File> file, std::string_view name) {
    file_ = std::move(file);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr) return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBytes));
    if (buffer == nullptr) return false;
    io_ = avio_alloc_context(buffer, kIoBytes, 0, file_.get(), &ReadIo, nullptr, &SeekIo);
    if (io_ == nullptr) {
      av_free(buffer);
      return false;
    }
    fmt_ = avformat_alloc_context();
    if (fmt_ == nullptr) return false;
    fmt_->pb = io_;
    // Every byte comes through that one file: a file that names others (a playlist, a list to join) gets none of
    // them, as no protocol is allowed (the demuxers' own contexts inherit the list).
    AVDictionary* settings = nullptr;
    if (av_dict_set(&settings, "protocol_whitelist", "none", 0) < 0) return false;
    // The name only hints at the format by its extension; on failure FFmpeg frees fmt_ (not io_) and nulls it.
    const int opened = avformat_open_input(&fmt_, std::string(name).c_str(), nullptr, &settings);
    av_dict_free(&settings);
    if (opened < 0) return false;
    if (avformat_find_stream_info(fmt_, nullptr) < 0) return false;
    const int v = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v >= 0 && IsMpegVideo(fmt_->streams[v]->codecpar->codec_id)) {
      const AVCodecParameters* par = fmt_->streams[v]->codecpar;
      if (par->width > 0 && par->height > 0 && par->width <= kMaxSide && par->height <= kMaxSide &&
          OpenDecoder(v, &video_)) {
        videoIndex_ = v;
      }
    }
    const int a = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (a >= 0 && IsMpegSound(fmt_->streams[a]->codecpar->codec_id)) {
      audioIndex_ = a;  // timed even when nothing plays it
      if (options_.sound != nullptr) OpenDecoder(a, &audio_);
    }
    if (videoIndex_ < 0 && audioIndex_ < 0) return false;
    if (videoIndex_ >= 0) {
      AVRational rate = fmt_->streams[videoIndex_]->avg_frame_rate;
      if (rate.num <= 0 || rate.den <= 0) rate = fmt_->streams[videoIndex_]->r_frame_rate;
      if (rate.num > 0 && rate.den > 0) frameMs_ = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000);
    }
    startUs_ = fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0;
    // Unknown length: the movie runs until its stream ends.
    length_ = fmt_->duration > 0 ? int32_t(std::min<int64_t>(fmt_->duration / 1000, INT32_MAX)) : INT32_MAX;
    return true;
  }

  // The caller's thread: the sound's ring in the mixer (none: the movie plays silent) and the frames on the window.
  void Attach() {
    if (audio_ != nullptr) {
      ring_ = options_.sound->CreateRing(PcmFormat{}, kRingFrames * 4);
      if (ring_ == nullptr) avcodec_free_context(&audio_);
    }
    attached_ = true;
    if (options_.window != nullptr) options_.window->SetMovie(this);
  }

  // Before the first PlayFrom: decodes the pictures a first paint at the start shows and looks past (the first two).
  // The other packets read meanwhile are held, not decoded: the sound is decoded only once PlayFrom has set where it
  // starts, and each packet still counts for the stream's end when it is handled, as it would have been.
  void DecodeFirstPictures() {
    constexpr size_t kMostHeld = 256;  // a stream whose pictures do not come holds no more than this
    if (videoIndex_ < 0) return;
    while (FramesQueued() < 2 && held_.size() < kMostHeld) {
      AVPacket* packet = av_packet_alloc();
      if (packet == nullptr) return;
      if (av_read_frame(fmt_, packet) < 0) {  // the end is met again, and drained, when playing
        av_packet_free(&packet);
        return;
      }
      if (packet->stream_index == videoIndex_) {
        HandlePacket(packet);
        av_packet_free(&packet);
      } else {
        held_.push_back(packet);
      }
    }
  }

  size_t FramesQueued() const {
    std::lock_guard lock(mutex_);
    return frames_.size();
  }

  void PlayFrom(int32_t ms) override {
    StopThread();
    if (ring_ != nullptr) ring_->Stop();
    if (started_) Rewind();
    started_ = true;
    stopped_ = false;
    startMs_ = std::max(ms, 0);
    ringWritten_ = 0;
    audioStarted_ = false;
    pcm_.clear();
    pcmRead_ = 0;
    if (ring_ != nullptr) ring_->SetPosition(0);
    if (!options_.waitForDecoder) {
      // The first frames and the sound's first second are ready before the mixer starts.
      while (Pump(false)) {
      }
    }
    if (ring_ != nullptr) ring_->Play();
    startTick_ = options_.clock != nullptr ? options_.clock->NowMs() : 0;
    if (!options_.waitForDecoder) {
      stopThread_ = false;
      thread_ = StartSystemThread([this] { ThreadBody(); });  // refused: std::bad_alloc, the program's ending
    }
  }

  void Stop() override {
    StopThread();
    if (started_ && !stopped_) {
      frozenMs_ = ClockMs();
      stopped_ = true;
    }
    if (ring_ != nullptr) ring_->Stop();
  }

  int32_t Length() const override { return length_; }

  int32_t Position() const override {
    auto* self = const_cast<FfmpegMovie*>(this);  // decoding on demand changes no observable state
    const int64_t t = ClockMs();
    // Frames already due leave the queue even while nothing presents (a minimised window), so the decoder goes on.
    if (started_ && videoIndex_ >= 0) self->ShowUpTo(t);
    if (options_.waitForDecoder && started_) {
      // Decodes until it is known whether the stream still has something at t.
      while (true) {
        {
          std::lock_guard lock(mutex_);
          if (eof_ || EndMs() > t) break;
        }
        self->DecodePacket();
      }
    }
    std::lock_guard lock(mutex_);
    if (started_ && eof_ && t >= EndMs()) return length_;
    return int32_t(std::clamp<int64_t>(t, 0, length_));
  }

  void PaintOver(uint32_t* picture, int width, int height) override {
    if (!started_ || videoIndex_ < 0) return;
    const int64_t t = ClockMs();
    ShowUpTo(t);
    if (options_.waitForDecoder) {
      while (true) {
        {
          std::lock_guard lock(mutex_);
          if (!frames_.empty() || eof_) break;
        }
        DecodePacket();
        ShowUpTo(t);
      }
    }
    if (shown_.pixels.empty()) return;
    const int w = std::min(width, shown_.width), h = std::min(height, shown_.height);
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
      std::memcpy(picture + size_t(y) * size_t(width), shown_.pixels.data() + size_t(y) * size_t(shown_.width),
                  size_t(w) * 4);
    }
  }

  void PrepareSound(uint32_t frames) override {
    if (!options_.waitForDecoder || ring_ == nullptr || !started_ || stopped_) return;
    ShowUpTo(ClockMs());  // pictures already passed need not wait in memory while the sound decodes
    const uint64_t need = ring_->PlayedFrames() + std::min(frames, kRingFrames - kGuardFrames);
    while (true) {
      FeedRing();
      if (ringWritten_ >= need) break;
      {
        std::lock_guard lock(mutex_);
        if (eof_) break;  // FeedRing has filled the rest with silence
      }
      DecodePacket();
    }
  }

 private:
  static int ReadIo(void* opaque, uint8_t* dst, int size) {
    uint32_t got = 0;
    if (size <= 0) return 0;
    if (!static_cast<File*>(opaque)->Read(dst, uint32_t(size), got)) return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : int(got);
  }

  static int64_t SeekIo(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<File*>(opaque);
    if (whence & AVSEEK_SIZE) return int64_t(std::min<uint64_t>(file->Size(), INT64_MAX));
    whence &= ~AVSEEK_FORCE;
    const int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : -1;
    if (origin < 0) return AVERROR(EINVAL);
    const std::optional<uint64_t> at = file->Seek(offset, origin);
    return at ? int64_t(std::min<uint64_t>(*at, INT64_MAX)) : AVERROR(EINVAL);
  }

  bool OpenDecoder(int index, AVCodecContext** ctx) {
    const AVCodecParameters* par = fmt_->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return false;
    *ctx = avcodec_alloc_context3(codec);
    if (*ctx == nullptr) return false;
    (*ctx)->thread_count = 1;  // one core; and no threads of FFmpeg's own to stop
    if (avcodec_parameters_to_context(*ctx, par) < 0 || avcodec_open2(*ctx, codec, nullptr) < 0) {
      avcodec_free_context(ctx);
      return false;
    }
    return true;
  }

  int64_t StreamMs(int64_t ts, int index) const {
    return av_rescale_q(ts, fmt_->streams[index]->time_base, AVRational{1, 1000}) - startUs_ / 1000;
  }

  // Where the stream ends: its last time stamp, but no later than the running time its packets add up to (with a
  // second of slack for where they start), so that a damaged stamp cannot hold the movie open. Under mutex_.
  int64_t EndMs() const { return std::min(contentEndMs_, std::max(spanMs_[0], spanMs_[1]) + 1000); }

  int64_t ClockMs() const {
    if (!started_) return 0;
    if (stopped_) return frozenMs_;
    if (ring_ != nullptr) return startMs_ + int64_t(ring_->PlayedFrames() * 1000 / kMixRate);
    const uint32_t now = options_.clock != nullptr ? options_.clock->NowMs() : startTick_;
    return startMs_ + int64_t(uint32_t(now - startTick_));
  }

  // Main thread: the picture on show becomes the last decoded one due at t; the first one shows from the start.
  void ShowUpTo(int64_t t) {
    std::lock_guard lock(mutex_);
    bool freed = false;
    while (!frames_.empty() && (frames_.front().ms <= t || shown_.pixels.empty())) {
      if (!shown_.pixels.empty()) pool_.push_back(std::move(shown_.pixels));
      shown_ = std::move(frames_.front());
      frames_.pop_front();
      freed = true;
    }
    if (freed) wake_.notify_one();
  }

  // Decoder side. One step: sound into the ring, or one packet read and decoded when something waits for it.
  bool Pump(bool force) {
    bool progress = ring_ != nullptr && FeedRing();
    size_t queued;
    {
      std::lock_guard lock(mutex_);
      if (eof_) return progress;
      queued = frames_.size();
    }
    const uint64_t pending = PendingPcm();
    const bool pictureWanted = videoIndex_ >= 0 && queued < kReadyFrames;
    const bool soundWanted = ring_ != nullptr && pending < kReadyPcm;
    const bool nothingToDecode = videoIndex_ < 0 && ring_ == nullptr;  // only the timing of the packets is read
    if (!force && !((pictureWanted || soundWanted || nothingToDecode) && queued < kMaxFrames)) return progress;
    DecodePacket();
    return true;
  }

  void ThreadBody() {
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (stopThread_) return;
      }
      if (!Pump(false)) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stopThread_; });
      }
    }
  }

  void StopThread() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopThread_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  uint64_t PendingPcm() const { return (pcm_.size() - pcmRead_) / 2; }

  void DropPcm(uint64_t frames) {
    pcmRead_ += size_t(std::min(frames, PendingPcm())) * 2;
    if (pcmRead_ == pcm_.size()) {
      pcm_.clear();
      pcmRead_ = 0;
    } else if (pcmRead_ > pcm_.size() / 2) {
      pcm_.erase(pcm_.begin(), pcm_.begin() + ptrdiff_t(pcmRead_));
      pcmRead_ = 0;
    }
  }

  // Writes waiting sound into the part of the ring the mixer has left; after the end, silence, so that the ring
  // never plays its old content again.
  bool FeedRing() {
    const uint64_t played = ring_->PlayedFrames();
    if (ringWritten_ < played) {  // the mixer overtook the decoder: what it passed is late and is skipped
      DropPcm(played - ringWritten_);
      ringWritten_ = played;
    }
    const uint64_t limit = played + kRingFrames - kGuardFrames;
    if (ringWritten_ >= limit) return false;
    bool ended;
    {
      std::lock_guard lock(mutex_);
      ended = eof_;
    }
    const uint64_t pending = PendingPcm();
    uint64_t n = std::min(limit - ringWritten_, pending);
    const bool silence = n == 0 && ended;
    if (silence) n = limit - ringWritten_;
    if (n == 0) return false;
    std::span<uint8_t> a, b;
    if (!ring_->Lock(uint32_t(ringWritten_ % kRingFrames) * 4, uint32_t(n) * 4, a, b)) return false;
    const auto* src = reinterpret_cast<const uint8_t*>(pcm_.data() + pcmRead_);
    if (silence) {
      std::memset(a.data(), 0, a.size());
      std::memset(b.data(), 0, b.size());
    } else {
      std::memcpy(a.data(), src, a.size());
      std::memcpy(b.data(), src + a.size(), b.size());
      DropPcm(n);
    }
    ring_->Unlock();
    ringWritten_ += n;
    return true;
  }

  // Reads one packet and decodes it; at the end of the file, drains the decoders and marks the end.
  // Packets held back by DecodeFirstPictures come first, in the order the file had them.
  void DecodePacket() {
    {
      std::lock_guard lock(mutex_);
      if (eof_) return;
    }
    if (!held_.empty()) {
      AVPacket* packet = held_.front();
      held_.pop_front();
      HandlePacket(packet);
      av_packet_free(&packet);
      return;
    }
    if (av_read_frame(fmt_, packet_) < 0) {
      if (video_ != nullptr && avcodec_send_packet(video_, nullptr) >= 0) ReceiveVideo();
      if (audio_ != nullptr && avcodec_send_packet(audio_, nullptr) >= 0) ReceiveAudio();
      std::lock_guard lock(mutex_);
      eof_ = true;
      return;
    }
    HandlePacket(packet_);
  }

  // Accounts for the packet's span and decodes it; the packet is emptied.
  void HandlePacket(AVPacket* packet) {
    const int index = packet->stream_index;
    if (index == videoIndex_ || index == audioIndex_) {
      const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      const int64_t duration = std::max<int64_t>(packet->duration, 0);
      std::lock_guard lock(mutex_);
      spanMs_[index == videoIndex_ ? 0 : 1] +=
          av_rescale_q(duration, fmt_->streams[index]->time_base, AVRational{1, 1000});
      if (ts != AV_NOPTS_VALUE) contentEndMs_ = std::max(contentEndMs_, StreamMs(ts + duration, index));
    }
    // A damaged packet is skipped: the decoder resynchronises on the next one.
    if (index == videoIndex_) {
      if (avcodec_send_packet(video_, packet) >= 0) ReceiveVideo();
    } else if (index == audioIndex_ && audio_ != nullptr) {
      if (avcodec_send_packet(audio_, packet) >= 0) ReceiveAudio();
    }
    av_packet_unref(packet);
  }

  void FreeHeld() {
    for (AVPacket*& p : held_) av_packet_free(&p);
    held_.clear();
  }

  void ReceiveVideo() {
    while (avcodec_receive_frame(video_, frame_) >= 0) {
      TakeVideo();
      av_frame_unref(frame_);
    }
  }

  void ReceiveAudio() {
    while (avcodec_receive_frame(audio_, frame_) >= 0) {
      TakeAudio();
      av_frame_unref(frame_);
    }
  }

  void TakeVideo() {
    const int w = frame_->width, h = frame_->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
    const int64_t ts = frame_->best_effort_timestamp;
    // A damaged stamp may not send a frame more than a second past the one before it.
    const int64_t ms =
        ts != AV_NOPTS_VALUE ? std::min(StreamMs(ts, videoIndex_), lastFrameMs_ + 1000) : lastFrameMs_ + frameMs_;
    lastFrameMs_ = ms;
    sws_ = sws_getCachedContext(sws_, w, h, AVPixelFormat(frame_->format), w, h, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                nullptr, nullptr);
    if (sws_ == nullptr) return;
    Frame f{ms, w, h, {}};
    {
      std::lock_guard lock(mutex_);
      if (!pool_.empty()) {
        f.pixels = std::move(pool_.back());
        pool_.pop_back();
      }
    }
    f.pixels.resize(size_t(w) * size_t(h));
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(f.pixels.data()), nullptr, nullptr, nullptr};
    const int dstStride[4] = {w * 4, 0, 0, 0};
    sws_scale(sws_, frame_->data, frame_->linesize, 0, h, dst, dstStride);
    for (uint32_t& p : f.pixels) p &= 0x00FFFFFFu;
    std::lock_guard lock(mutex_);
    contentEndMs_ = std::max(contentEndMs_, ms + frameMs_);
    frames_.push_back(std::move(f));
  }

  void TakeAudio() {
    const bool changed = swr_ == nullptr || frame_->sample_rate != swrRate_ || frame_->format != swrFormat_ ||
                         av_channel_layout_compare(&frame_->ch_layout, &swrLayout_) != 0;
    if (changed) {
      swr_free(&swr_);
      av_channel_layout_uninit(&swrLayout_);
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, kMixRate, &frame_->ch_layout,
                              AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr_) < 0) {
        swr_free(&swr_);
        return;
      }
      swrRate_ = frame_->sample_rate;
      swrFormat_ = frame_->format;
      av_channel_layout_copy(&swrLayout_, &frame_->ch_layout);
    }
    if (!audioStarted_) {
      // The first sound lines up with the movie's time: silence before it, or what comes before the start is cut.
      audioStarted_ = true;
      const int64_t ts = frame_->best_effort_timestamp;
      const int64_t ms = ts != AV_NOPTS_VALUE ? StreamMs(ts, audioIndex_) : startMs_;
      const int64_t offset = (ms - startMs_) * int64_t{kMixRate} / 1000;
      if (offset > 0) pcm_.insert(pcm_.end(), size_t(std::min<int64_t>(offset, 2 * kMixRate)) * 2, int16_t{0});
      skipPcm_ = offset < 0 ? uint64_t(-offset) : 0;
    }
    const int room = swr_get_out_samples(swr_, frame_->nb_samples);
    if (room <= 0) return;
    const size_t at = pcm_.size();
    pcm_.resize(at + size_t(room) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm_.data() + at)};
    const int got =
        swr_convert(swr_, out, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
    pcm_.resize(at + size_t(std::max(got, 0)) * 2);
    if (skipPcm_ > 0) {
      const uint64_t drop = std::min<uint64_t>(skipPcm_, uint64_t(std::max(got, 0)));
      pcm_.erase(pcm_.begin() + ptrdiff_t(at), pcm_.begin() + ptrdiff_t(at + drop * 2));
      skipPcm_ -= drop;
    }
    if (PendingPcm() > kMaxPcm) DropPcm(PendingPcm() - kMaxPcm);
    const int64_t endMs = startMs_ + int64_t((ringWritten_ + PendingPcm()) * 1000 / kMixRate);
    std::lock_guard lock(mutex_);
    contentEndMs_ = std::max(contentEndMs_, endMs);
  }

  // Back to the start of the file for a second play.
  void Rewind() {
    if (av_seek_frame(fmt_, -1, startUs_, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(fmt_, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD) < 0) {
      std::lock_guard lock(mutex_);
      eof_ = true;  // cannot go back: nothing more plays
      return;
    }
    FreeHeld();
    if (video_ != nullptr) avcodec_flush_buffers(video_);
    if (audio_ != nullptr) avcodec_flush_buffers(audio_);
    swr_free(&swr_);
    std::lock_guard lock(mutex_);
    for (Frame& f : frames_) pool_.push_back(std::move(f.pixels));
    frames_.clear();
    shown_ = Frame{};
    eof_ = false;
    contentEndMs_ = 0;
    spanMs_[0] = spanMs_[1] = 0;
    lastFrameMs_ = 0;
  }

  const FfmpegMovieOptions options_;
  bool attached_ = false;       // on the window and the mixer
  std::unique_ptr<File> file_;  // read by io_ only, on the decoder side
  AVIOContext* io_ = nullptr;
  AVFormatContext* fmt_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoIndex_ = -1, audioIndex_ = -1;
  int64_t startUs_ = 0;
  int64_t frameMs_ = 40;
  int32_t length_ = 0;
  std::unique_ptr<SoundRing> ring_;

  // Decoder side: the thread while it runs, else the caller.
  AVPacket* packet_ = nullptr;
  std::deque<AVPacket*> held_;  // read ahead of the first pictures and not yet handled, in the file's order
  AVFrame* frame_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  int swrRate_ = 0, swrFormat_ = -1;
  AVChannelLayout swrLayout_{};
  std::vector<int16_t> pcm_;  // decoded sound not yet in the ring, stereo
  size_t pcmRead_ = 0;
  uint64_t skipPcm_ = 0;
  uint64_t ringWritten_ = 0;  // frames written into the ring since Play
  bool audioStarted_ = false;
  int64_t lastFrameMs_ = 0;

  // Shared with the thread.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Frame> frames_;  // decoded, in time order
  std::vector<std::vector<uint32_t>> pool_;
  bool eof_ = false;
  int64_t contentEndMs_ = 0;    // where the decoded or read part of the stream ends
  int64_t spanMs_[2] = {0, 0};  // the durations of the packets read, video and sound
  bool stopThread_ = false;
  std::thread thread_;

  // Main thread.
  Frame shown_;
  bool started_ = false, stopped_ = false;
  int32_t startMs_ = 0;
  uint32_t startTick_ = 0;
  int64_t frozenMs_ = 0;
};

class PreparedFfmpegMovie final : public PreparedMovie {
 public:
  explicit PreparedFfmpegMovie(std::unique_ptr<FfmpegMovie> movie) : movie_(std::move(movie)) {}
  std::unique_ptr<MoviePlayer> Show() override {
    if (movie_ != nullptr) movie_->Attach();
    return std::move(movie_);
  }

 private:
  std::unique_ptr<FfmpegMovie> movie_;
};

std::unique_ptr<FfmpegMovie> OpenUnattached(std::string_view winPath, const FfmpegMovieOptions& options) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });  // a damaged file is ours to report, not FFmpeg's
  if (options.files == nullptr) return nullptr;
  std::unique_ptr<File> file = options.files->OpenRead(winPath);
  if (file == nullptr) return nullptr;
  auto movie = std::make_unique<FfmpegMovie>(options);
  if (!movie->OpenFile(std::move(file), winPath)) return nullptr;
  return movie;
}

}  // namespace

std::unique_ptr<MoviePlayer> OpenFfmpegMovie(std::string_view winPath, const FfmpegMovieOptions& options) {
  std::unique_ptr<FfmpegMovie> movie = OpenUnattached(winPath, options);
  if (movie != nullptr) movie->Attach();
  return movie;
}

std::unique_ptr<PreparedMovie> OpenFfmpegMovieAhead(std::string_view winPath, const FfmpegMovieOptions& options) {
  std::unique_ptr<FfmpegMovie> movie = OpenUnattached(winPath, options);
  if (movie == nullptr) return nullptr;
  movie->DecodeFirstPictures();
  return std::make_unique<PreparedFfmpegMovie>(std::move(movie));
}

}  // namespace plat
