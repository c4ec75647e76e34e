/*
 * Opens one media file with FFmpeg, picks the first stream of the wanted kind and decodes it frame
 * by frame, giving times in ticks of 1/10'000'000 s. open builds the demuxer, the codec context,
 * the packet and the frame in that order, and returns an empty optional when the file has no such
 * stream. next_frame then pulls frames, reading packets only when the decoder asks for input and
 * draining it at end of file. seek repositions and flushes, after which next_frame starts over.
 * The one frame_ is reused, so a frame next_frame returns holds only until the next call.
 */
#include "sim/ffmpeg/av_stream_decoder.h"

#include "common/try.h"
#include "sim/ffmpeg/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/version.h>
}

namespace orvelle::clips::sim {
namespace {

// Every time in and out of the decoder is in these units: one second of stream time becomes
// 10'000'000.
constexpr AVRational kTicks = {1, 10'000'000};

// FFmpeg 5.1 has only pkt_duration; FFmpeg 6 added duration in its place
// and FFmpeg 7 dropped pkt_duration.
std::int64_t duration_of(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
  return frame->duration;
#else
  return frame->pkt_duration;
#endif
}

}  // namespace

Result<std::optional<AvStreamDecoder>> AvStreamDecoder::open(const std::string& path, StreamKind kind) {
  silence_ffmpeg();
  AvStreamDecoder d;
  // Each early return leaves d to its destructor, which frees whatever has been allocated so far.
  if (int rc = avformat_open_input(&d.format_, path.c_str(), nullptr, nullptr); rc < 0) return error(av_error(rc));
  if (int rc = avformat_find_stream_info(d.format_, nullptr); rc < 0) return error(av_error(rc));
  AVMediaType wanted = kind == StreamKind::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  // The first stream of the wanted kind wins; the loop stops as soon as stream_ is set.
  for (unsigned i = 0; i < d.format_->nb_streams && !d.stream_; ++i)
    if (d.format_->streams[i]->codecpar->codec_type == wanted) d.stream_ = d.format_->streams[i];
  // A file without such a stream is not an error: the caller gets an empty optional.
  if (!d.stream_) return std::optional<AvStreamDecoder>();
  // Only the chosen stream is read, as a source reader with one stream selected.
  for (unsigned i = 0; i < d.format_->nb_streams; ++i)
    if (d.format_->streams[i] != d.stream_) d.format_->streams[i]->discard = AVDISCARD_ALL;
  const AVCodec* codec = avcodec_find_decoder(d.stream_->codecpar->codec_id);
  if (!codec) return error(fail("no decoder for the clip's stream", hresult::kNotFound));
  d.codec_ = avcodec_alloc_context3(codec);
  if (!d.codec_) return error(fail("no decoder context", hresult::kOutOfMemory));
  if (int rc = avcodec_parameters_to_context(d.codec_, d.stream_->codecpar); rc < 0) return error(av_error(rc));
  // Frames then carry timestamps in the stream's time base, the one frame_time and frame_duration
  // rescale from.
  d.codec_->pkt_timebase = d.stream_->time_base;
  if (kind == StreamKind::video) d.codec_->thread_count = 0;  // as many as it likes
  if (int rc = avcodec_open2(d.codec_, codec, nullptr); rc < 0) return error(av_error(rc));
  d.packet_ = av_packet_alloc();
  d.frame_ = av_frame_alloc();
  if (!d.packet_ || !d.frame_) return error(fail("no decoder frame", hresult::kOutOfMemory));
  return std::optional<AvStreamDecoder>(std::move(d));
}

// The moved-from decoder is left holding null pointers, so its destructor frees nothing.
AvStreamDecoder::AvStreamDecoder(AvStreamDecoder&& o) noexcept
    : format_(std::exchange(o.format_, nullptr)), codec_(std::exchange(o.codec_, nullptr)),
      stream_(std::exchange(o.stream_, nullptr)), packet_(std::exchange(o.packet_, nullptr)),
      frame_(std::exchange(o.frame_, nullptr)), draining_(o.draining_) {}

AvStreamDecoder::~AvStreamDecoder() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (format_) avformat_close_input(&format_);
}

std::optional<std::uint64_t> AvStreamDecoder::duration() const {
  // A container that gives no duration (zero or negative, as AV_NOPTS_VALUE is) yields nullopt.
  if (format_->duration <= 0) return std::nullopt;
  // The container's duration is in AV_TIME_BASE units (microseconds), so each one becomes 10
  // ticks.
  return static_cast<std::uint64_t>(av_rescale_q(format_->duration, AV_TIME_BASE_Q, kTicks));
}

Status AvStreamDecoder::seek(std::int64_t time) {
  // Ticks become the stream's units: with a 1/90000 time base, 10'000'000 ticks (1 s) is 90000.
  std::int64_t ts = av_rescale_q(time, kTicks, stream_->time_base);
  if (int rc = av_seek_frame(format_, stream_->index, ts, AVSEEK_FLAG_BACKWARD); rc < 0) {
    // Before the first key frame there is none before the time: the start.
    if (int again = av_seek_frame(format_, stream_->index, 0, AVSEEK_FLAG_BACKWARD); again < 0)
      return error(av_error(rc));
  }
  // Flushing drops frames decoded before the seek; clearing draining_ lets next_frame read packets
  // again after an earlier end of file.
  avcodec_flush_buffers(codec_);
  draining_ = false;
  return {};
}

Result<AVFrame*> AvStreamDecoder::next_frame() {
  for (;;) {
    // Frames already decoded are taken first; a packet is read only when the decoder answers
    // EAGAIN.
    int rc = avcodec_receive_frame(codec_, frame_);
    if (rc == 0) return frame_;
    // EOF comes only after the null packet below has been sent and every buffered frame returned,
    // so nullptr means the stream has ended.
    if (rc == AVERROR_EOF) return nullptr;
    if (rc != AVERROR(EAGAIN)) return error(av_error(rc));
    // Once draining, EAGAIN means nothing more can arrive.
    if (draining_) return nullptr;
    rc = av_read_frame(format_, packet_);
    // At end of file a null packet makes the decoder give up its buffered frames; an EOF from that
    // send means it was already draining.
    if (rc == AVERROR_EOF) {
      draining_ = true;
      if (int sent = avcodec_send_packet(codec_, nullptr); sent < 0 && sent != AVERROR_EOF)
        return error(av_error(sent));
      continue;
    }
    if (rc < 0) return error(av_error(rc));
    // Packets of other streams can still arrive and are dropped.
    if (packet_->stream_index == stream_->index) {
      int sent = avcodec_send_packet(codec_, packet_);
      // The packet is unreferenced whatever the send returned, so packet_ is empty for the next
      // av_read_frame.
      av_packet_unref(packet_);
      // A damaged packet is skipped, as a decoder on the platform skips it.
      if (sent < 0 && sent != AVERROR_INVALIDDATA) return error(av_error(sent));
    } else {
      av_packet_unref(packet_);
    }
  }
}

std::int64_t AvStreamDecoder::frame_time(const AVFrame* frame) const {
  // best_effort_timestamp is preferred; a frame with neither it nor pts is placed at 0.
  std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  if (pts == AV_NOPTS_VALUE) return 0;
  return av_rescale_q(pts, stream_->time_base, kTicks);
}

std::optional<std::int64_t> AvStreamDecoder::frame_duration(const AVFrame* frame) const {
  const std::int64_t duration = duration_of(frame);
  // Zero or negative durations, an unknown one included, give nullopt.
  if (duration <= 0) return std::nullopt;
  return av_rescale_q(duration, stream_->time_base, kTicks);
}

}  // namespace orvelle::clips::sim
