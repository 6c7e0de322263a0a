/*
 * Writes rendered video to an MP4 or Matroska file through FFmpeg, with the container picked from
 * the file name. open builds the container, then either an H.264 stream encoded from RGBA frames
 * or a stream whose packets are copied from given codec parameters, then an optional AAC stream.
 * The muxer's bytes go through custom AVIO callbacks into a platform::OutputFile, which writes to
 * an unfinished path until publish replaces the target, while discard abandons it. Frames and
 * sound are passed in with writeFrame, writeVideoPacket and writeSound, and finish drains the
 * encoders and writes the trailer. Every failure is recorded through fail and later read back with
 * error().
 */
#include "render/videoFile.h"

#include <cstdio>
#include <vector>

#include "platform/outputFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int soundRate = musicSampleRate;
// The muxer's writes are gathered into blocks of this size before they go
// to the file (and at every packet, as the container is flushed then).
constexpr int ioBlockBytes = 1 << 16;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using MuxedBytes = const uint8_t*;
#else
using MuxedBytes = uint8_t*;
#endif

class VideoFile final : public CopiedVideoFile {
 public:
  VideoFile(const RenderFormat& format, const AVCodecParameters* copied) : format(format), copied(copied) {}
  ~VideoFile() override;

  bool open();
  bool writeFrame(const uint8_t* rgba, long index) override;
  bool writeSound(const int16_t* samples, uint32_t frames) override;
  bool writeVideoPacket(AVPacket* packet, int num, int den) override;
  bool finish() override;
  bool publish() override;
  void discard() override;

 private:
  // A fault of the file itself says why (a full disk); FFmpeg's code says less.
  bool failAv(int code) { return fail(format.path, file.reason().empty() ? describeAvError(code) : file.reason()); }
  bool openFile();
  static int writeMuxed(void* opaque, MuxedBytes bytes, int size);
  static int64_t seekMuxed(void* opaque, int64_t offset, int whence);
  bool openVideoStream();
  bool openSoundStream();
  bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
  bool encodeSoundFrame(uint32_t frames);

  bool openCopiedStream();

  RenderFormat format;
  const AVCodecParameters* copied;  // null: the pictures are encoded here
  platform::OutputFile file;        // what the muxer writes goes here
  AVFormatContext* container = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* soundFrame = nullptr;
  AVPacket* packet = nullptr;
  std::vector<int16_t> pendingSound;  // interleaved, less than one encoder frame after each write
  int64_t soundFramesEncoded = 0;
  bool headerWritten = false;
};

// The custom AVIO context and its buffer belong to this object, not to the container, so they are
// freed here separately. The buffer goes through av_freep on pb->buffer because AVIO may have
// replaced the buffer that was first allocated. Any of these pointers may still be null if open
// stopped early.
VideoFile::~VideoFile() {
  if (container && container->pb) {
    av_freep(&container->pb->buffer);
    avio_context_free(&container->pb);
  }
  avformat_free_context(container);
  avcodec_free_context(&video);
  avcodec_free_context(&sound);
  sws_freeContext(scaler);
  swr_free(&resampler);
  av_frame_free(&picture);
  av_frame_free(&soundFrame);
  av_packet_free(&packet);
}

bool VideoFile::openVideoStream() {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) return fail(format.path, "no H.264 encoder in this FFmpeg");
  video = avcodec_alloc_context3(codec);
  video->width = format.width;
  video->height = format.height;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  video->time_base = AVRational{1, format.fps};
  video->framerate = AVRational{format.fps, 1};
  // One keyframe every two seconds; at 30 fps that is every 60 frames, which also sets how often
  // an MP4 fragment is closed.
  video->gop_size = format.fps * 2;
  // swscale's RGB to YUV conversion is BT.601, limited range: say so.
  video->colorspace = AVCOL_SPC_SMPTE170M;
  video->color_primaries = AVCOL_PRI_SMPTE170M;
  video->color_trc = AVCOL_TRC_SMPTE170M;
  video->color_range = AVCOL_RANGE_MPEG;
  if (container->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A negative quality means unset and falls back to defaultVideoQuality; the value is passed to
  // the encoder as its crf option.
  const int quality = format.quality >= 0 ? format.quality : defaultVideoQuality;
  av_opt_set_int(video->priv_data, "crf", quality, 0);
  av_opt_set(video->priv_data, "preset", "medium", 0);
  if (const int code = avcodec_open2(video, codec, nullptr); code < 0) return failAv(code);
  videoStream = avformat_new_stream(container, nullptr);
  videoStream->time_base = video->time_base;
  videoStream->avg_frame_rate = video->framerate;
  if (const int code = avcodec_parameters_from_context(videoStream->codecpar, video); code < 0) return failAv(code);
  // Only the pixel format changes (RGBA to YUV420P at the same size), so the scaler is used purely
  // for colour conversion.
  scaler = sws_getContext(format.width, format.height, AV_PIX_FMT_RGBA, format.width, format.height, AV_PIX_FMT_YUV420P,
                          SWS_BICUBIC, nullptr, nullptr, nullptr);
  picture = av_frame_alloc();
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = format.width;
  picture->height = format.height;
  if (!scaler || av_frame_get_buffer(picture, 0) < 0) return fail(format.path, "out of memory");
  return true;
}

bool VideoFile::openCopiedStream() {
  videoStream = avformat_new_stream(container, nullptr);
  if (!videoStream) return fail(format.path, "out of memory");
  if (const int code = avcodec_parameters_copy(videoStream->codecpar, copied); code < 0) return failAv(code);
  // Clearing the tag lets the output muxer choose a tag valid for its own container instead of
  // keeping the source's.
  videoStream->codecpar->codec_tag = 0;
  videoStream->time_base = AVRational{1, format.fps};
  videoStream->avg_frame_rate = AVRational{format.fps, 1};
  return true;
}

bool VideoFile::openSoundStream() {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return fail(format.path, "no AAC encoder in this FFmpeg");
  sound = avcodec_alloc_context3(codec);
  sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
  sound->sample_rate = soundRate;
  av_channel_layout_default(&sound->ch_layout, renderSoundChannels);
  sound->bit_rate = 192000;
  sound->time_base = AVRational{1, soundRate};
  if (container->oformat->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int code = avcodec_open2(sound, codec, nullptr); code < 0) return failAv(code);
  soundStream = avformat_new_stream(container, nullptr);
  soundStream->time_base = sound->time_base;
  if (const int code = avcodec_parameters_from_context(soundStream->codecpar, sound); code < 0) return failAv(code);
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, renderSoundChannels);
  // Converts interleaved 16-bit samples into the encoder's planar float at the same rate and
  // channel layout; it changes the sample format only.
  if (swr_alloc_set_opts2(&resampler, &sound->ch_layout, AV_SAMPLE_FMT_FLTP, soundRate, &stereo, AV_SAMPLE_FMT_S16,
                          soundRate, 0, nullptr) < 0 ||
      swr_init(resampler) < 0)
    return fail(format.path, "cannot set up the sound conversion");
  soundFrame = av_frame_alloc();
  soundFrame->format = AV_SAMPLE_FMT_FLTP;
  soundFrame->sample_rate = soundRate;
  av_channel_layout_copy(&soundFrame->ch_layout, &sound->ch_layout);
  // Sized to the encoder's frame so one buffer can hold any frame encodeSoundFrame sends,
  // including a short last frame.
  soundFrame->nb_samples = sound->frame_size;
  if (av_frame_get_buffer(soundFrame, 0) < 0) return fail(format.path, "out of memory");
  return true;
}

int VideoFile::writeMuxed(void* opaque, MuxedBytes bytes, int size) {
  platform::OutputFile& file = static_cast<VideoFile*>(opaque)->file;
  // Reports the full size on success; on failure, AVERROR(EIO) makes AVIO set pb->error, which
  // encode and finish check.
  return file.write(bytes, static_cast<size_t>(size)) ? size : AVERROR(EIO);
}

int64_t VideoFile::seekMuxed(void* opaque, int64_t offset, int whence) {
  platform::OutputFile& file = static_cast<VideoFile*>(opaque)->file;
  // AVSEEK_FORCE only hints that a seek is wanted even if costly, so it is stripped before whence
  // is matched; AVSEEK_SIZE asks for the length without moving.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return static_cast<int64_t>(file.length());
  const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(file.position())
                       : whence == SEEK_END ? static_cast<int64_t>(file.length())
                                            : 0;
  // Offsets are checked against their base: from position 100, SEEK_CUR with -30 goes to 70, while
  // -150 is refused because it would fall before the start.
  if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || offset < -base) return AVERROR(EINVAL);
  return file.seek(static_cast<uint64_t>(base + offset)) ? base + offset : AVERROR(EIO);
}

// The muxer writes through the player's file writer, not FFmpeg's own file
// protocol: the video takes its target's place only once it is complete.
bool VideoFile::openFile() {
  if (!file.open(format.path, format.unfinishedPath)) return fail(format.path, file.reason());
  auto* buffer = static_cast<unsigned char*>(av_malloc(ioBlockBytes));
  // If av_malloc fails, pb stays null and the check below reports it; av_free accepts the null
  // buffer.
  if (buffer) container->pb = avio_alloc_context(buffer, ioBlockBytes, 1, this, nullptr, writeMuxed, seekMuxed);
  if (!container->pb) {
    av_free(buffer);
    return fail(format.path, "out of memory");
  }
  return true;
}

bool VideoFile::open() {
  // The encoders' statistics are not the player's to print; errors still are.
  av_log_set_level(AV_LOG_ERROR);
  if (const int code = avformat_alloc_output_context2(&container, nullptr, nullptr, format.path.c_str()); code < 0)
    return failAv(code);
  packet = av_packet_alloc();
  // The streams must exist before the header is written, and the container must exist before them,
  // since the encoders read its AVFMT_GLOBALHEADER flag.
  if (!(copied ? openCopiedStream() : openVideoStream())) return false;
  if (format.withSound && !openSoundStream()) return false;
  if (!format.comment.empty()) av_dict_set(&container->metadata, "comment", format.comment.c_str(), 0);
  if (!openFile()) return false;
  // Written in self-contained parts, each on disk as soon as it is complete,
  // so that a render killed outright (SIGKILL, a power cut) still plays up to
  // its last part; the index of the parts is added by a normal end. MP4 is
  // fragmented at every keyframe (the GOP, two seconds), its header written
  // once the first fragment shows what the header must say (the sound's
  // priming); Matroska closes a cluster at least as often.
  AVDictionary* muxerOptions = nullptr;
  // Both muxers' options go into one dictionary; avformat_write_header consumes the options the
  // chosen muxer knows and leaves the others, which are then freed.
  av_dict_set(&muxerOptions, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
  av_dict_set(&muxerOptions, "cluster_time_limit", "2000", 0);
  container->flags |= AVFMT_FLAG_FLUSH_PACKETS;
  const int code = avformat_write_header(container, &muxerOptions);
  av_dict_free(&muxerOptions);
  if (code < 0) return failAv(code);
  headerWritten = true;
  return true;
}

// Sends one frame (null: drain) and writes every packet the encoder returns.
bool VideoFile::encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
  // Once a null frame has been sent, the encoder is drained, and receive_packet ends with
  // AVERROR_EOF instead of EAGAIN.
  if (const int code = avcodec_send_frame(codec, frame); code < 0) return failAv(code);
  for (;;) {
    const int code = avcodec_receive_packet(codec, packet);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return failAv(code);
    // A fragment stores each sample's duration, which x264 leaves unset.
    if (packet->duration == 0 && codec == video) packet->duration = 1;
    // Packets come out in the codec's time base but the muxer may have changed the stream's time
    // base in write_header, so timestamps are converted on every packet.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (const int written = av_interleaved_write_frame(container, packet); written < 0) return failAv(written);
    // A failed write inside writeMuxed shows up only as pb->error, not always in the muxer's
    // return code.
    if (container->pb->error < 0) return failAv(container->pb->error);
  }
}

bool VideoFile::writeFrame(const uint8_t* rgba, long index) {
  if (!video) return fail(format.path, "pictures of a joined file are copied, not drawn");
  if (av_frame_make_writable(picture) < 0) return fail(format.path, "out of memory");
  // GL rows run bottom-up: start at the last row and step backwards.
  const int stride = format.width * 4;
  // Points at the start of the last row; with width 480 the stride is 1920 bytes, and the negative
  // stride makes swscale read the rows upward so the picture comes out upright.
  const uint8_t* top = rgba + static_cast<size_t>(format.height - 1) * stride;
  const int negativeStride = -stride;
  sws_scale(scaler, &top, &negativeStride, 0, format.height, picture->data, picture->linesize);
  // The frame index is the pts directly, because the codec time base is 1/fps.
  picture->pts = index;
  return encode(video, videoStream, picture);
}

// Encodes `frames` of the pending sound (a full encoder frame, or the short last one).
bool VideoFile::encodeSoundFrame(uint32_t frames) {
  if (av_frame_make_writable(soundFrame) < 0) return fail(format.path, "out of memory");
  soundFrame->nb_samples = static_cast<int>(frames);
  // Takes the oldest frames from the front of the pending buffer, which the caller has made at
  // least `frames` long.
  const uint8_t* in = reinterpret_cast<const uint8_t*>(pendingSound.data());
  if (swr_convert(resampler, soundFrame->data, static_cast<int>(frames), &in, static_cast<int>(frames)) < 0)
    return fail(format.path, "sound conversion failed");
  // Sound timestamps count samples, since the sound time base is 1/soundRate.
  soundFrame->pts = soundFramesEncoded;
  soundFramesEncoded += frames;
  pendingSound.erase(pendingSound.begin(), pendingSound.begin() + frames * renderSoundChannels);
  return encode(sound, soundStream, soundFrame);
}

bool VideoFile::writeSound(const int16_t* samples, uint32_t frames) {
  // Without a sound stream, sound is accepted and dropped, so callers need not check for one.
  if (!sound) return true;
  pendingSound.insert(pendingSound.end(), samples, samples + frames * renderSoundChannels);
  const uint32_t frameSize = static_cast<uint32_t>(sound->frame_size);
  // Encodes whole encoder frames and keeps the remainder; with a frame size of 1024 and 2
  // channels, 3000 pending samples yield one frame and leave 952.
  while (pendingSound.size() >= frameSize * renderSoundChannels)
    if (!encodeSoundFrame(frameSize)) return false;
  return true;
}

bool VideoFile::writeVideoPacket(AVPacket* copy, int num, int den) {
  // Copied packets arrive in the source's time base num/den and are rescaled to this stream's.
  av_packet_rescale_ts(copy, AVRational{num, den}, videoStream->time_base);
  copy->stream_index = videoStream->index;
  // The source file's byte position means nothing in the new file, so it is cleared.
  copy->pos = -1;
  if (const int written = av_interleaved_write_frame(container, copy); written < 0) return failAv(written);
  if (container->pb->error < 0) return failAv(container->pb->error);
  return true;
}

bool VideoFile::finish() {
  // After any earlier failure, nothing more is written, and the file is left for discard.
  if (!error().empty()) return false;
  const uint32_t rest = static_cast<uint32_t>(pendingSound.size() / renderSoundChannels);
  if (sound && rest > 0) {
    // The AAC encoder takes a short last frame; where one would not, pad it.
    if (!(sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
      pendingSound.resize(static_cast<size_t>(sound->frame_size) * renderSoundChannels, 0);
    if (!encodeSoundFrame(static_cast<uint32_t>(pendingSound.size() / renderSoundChannels))) return false;
  }
  // A null frame drains each encoder, flushing frames it still holds, before the trailer writes
  // the index.
  if ((video && !encode(video, videoStream, nullptr)) || (sound && !encode(sound, soundStream, nullptr))) return false;
  if (const int code = av_write_trailer(container); code < 0) return failAv(code);
  avio_flush(container->pb);
  if (container->pb->error < 0) return failAv(container->pb->error);
  // The file is closed at its unfinished path; it replaces the target only when publish is called.
  return file.close() || fail(format.path, file.reason());
}

bool VideoFile::publish() { return file.replaceTarget() || fail(format.path, file.reason()); }

void VideoFile::discard() { file.abandon(); }

}  // namespace

std::unique_ptr<RenderOutput> openVideoFile(const RenderFormat& format, std::string& error) {
  return openCopiedVideoFile(format, nullptr, error);
}

std::unique_ptr<CopiedVideoFile> openCopiedVideoFile(const RenderFormat& format, const AVCodecParameters* video,
                                                     std::string& error) {
  // On failure the partly written unfinished file is abandoned and the error is copied out before
  // the object, and everything it allocated, is destroyed.
  auto file = std::make_unique<VideoFile>(format, video);
  if (!file->open()) {
    error = file->error();
    file->discard();
    return nullptr;
  }
  return file;
}

std::string describeAvError(int code) {
  // Starts zeroed so the buffer holds an empty, terminated string.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}
