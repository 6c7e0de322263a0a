// The join of a segmented render. Segment files come from other machines and
// other runs: each is opened as untrusted input and checked whole (its
// description, its one H.264 stream, its frames) before anything is written.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "music/music.h"
#include "render/render.h"
#include "render/renderProgress.h"
#include "render/segment.h"
#include "render/videoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

std::string describeAvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct Segment {
  std::string path;
  SegmentTag tag;
  AVFormatContext* input = nullptr;
  AVStream* stream = nullptr;

  Segment() = default;
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;
  ~Segment() { avformat_close_input(&input); }
};

bool refuse(std::string& error, const std::string& reason) {
  error = reason;
  return false;
}

bool checkPresent(const std::string& path, std::string& error) {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(path, ignored)) return true;
  if (std::filesystem::exists(path, ignored)) return refuse(error, path + ": not a regular file");
  const std::string unfinished = unfinishedSegmentName(path);
  if (std::filesystem::exists(unfinished, ignored))
    return refuse(error, path + ": unfinished: its render was interrupted (" + unfinished +
                             " is what it left); render that segment again");
  return refuse(error, path + ": missing");
}

// Opens a segment as MP4 or Matroska from a local file only, reads its
// description and checks that it holds one H.264 stream of its size.
bool openSegment(Segment& s, std::string& error) {
  if (!checkPresent(s.path, error)) return false;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm", 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(&s.input, s.path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return refuse(error, s.path + ": not a video file: " + describeAvError(opened));
  if (const int code = avformat_find_stream_info(s.input, nullptr); code < 0)
    return refuse(error, s.path + ": unreadable: " + describeAvError(code));
  const AVDictionaryEntry* comment = av_dict_get(s.input->metadata, "comment", nullptr, 0);
  std::optional<SegmentTag> tag = comment ? parseSegmentTag(comment->value) : std::nullopt;
  if (!tag) return refuse(error, s.path + ": not a segment of a render (it carries no segment description)");
  s.tag = *tag;
  const SegmentFrames frames = segmentFrames(s.tag.total, s.tag.index, s.tag.count);
  if (frames.first != s.tag.first || frames.end != s.tag.end)
    return refuse(error, s.path + ": its frames do not match its place in the render");
  if (s.input->nb_streams != 1) return refuse(error, s.path + ": holds more than a segment's one picture stream");
  s.stream = s.input->streams[0];
  const AVCodecParameters* p = s.stream->codecpar;
  if (p->codec_type != AVMEDIA_TYPE_VIDEO || p->codec_id != AV_CODEC_ID_H264)
    return refuse(error, s.path + ": its stream is not H.264 video");
  if (p->width != s.tag.width || p->height != s.tag.height)
    return refuse(error, s.path + ": its pictures are not the size its description says");
  if (s.stream->time_base.num <= 0 || s.stream->time_base.den <= 0)
    return refuse(error, s.path + ": its stream has no time base");
  return true;
}

std::string describeRange(const SegmentTag& t) {
  char text[200];
  std::snprintf(text, sizeof text, "beats %g to %g at %d fps, %dx%d, sound %s", t.fromBeat, t.toBeat, t.fps, t.width,
                t.height, t.audioNone ? "none" : "from the track");
  return text;
}

// Every segment belongs to one render of this show, and each place in it is
// taken once. The segments are put in order.
bool checkSet(std::vector<std::unique_ptr<Segment>>& segments, const std::string& show, std::string& error) {
  const int count = static_cast<int>(segments.size());
  for (const auto& s : segments) {
    if (s->tag.count != count)
      return refuse(error, s->path + ": segment " + std::to_string(s->tag.index) + " of " +
                               std::to_string(s->tag.count) + ", but " + std::to_string(count) + " segments were given");
    if (s->tag.show != show)
      return refuse(error, s->path + ": drawn from another show than this run's (give the same --show)");
  }
  std::sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a->tag.index < b->tag.index; });
  const SegmentTag& first = segments[0]->tag;
  for (int i = 0; i < count; ++i) {
    const Segment& s = *segments[i];
    if (s.tag.index != i + 1) {
      const std::string place = std::to_string(i + 1) + " of " + std::to_string(count);
      return refuse(error, s.tag.index == i ? s.path + " and " + segments[i - 1]->path + " are both segment " +
                                                  std::to_string(s.tag.index)
                                            : "segment " + place + " is missing");
    }
    const SegmentTag& t = s.tag;
    if (t.total != first.total || t.fromBeat != first.fromBeat || t.toBeat != first.toBeat || t.fps != first.fps ||
        t.width != first.width || t.height != first.height || t.audioNone != first.audioNone)
      return refuse(error, s.path + ": from another render (" + describeRange(t) + ") than " + segments[0]->path +
                               " (" + describeRange(first) + ")");
    const AVCodecParameters* a = segments[0]->stream->codecpar;
    const AVCodecParameters* b = s.stream->codecpar;
    if (a->extradata_size != b->extradata_size ||
        (a->extradata_size > 0 && !std::equal(a->extradata, a->extradata + a->extradata_size, b->extradata)))
      return refuse(error, s.path + ": encoded with other settings than " + segments[0]->path);
  }
  return true;
}

// Copies one segment's packets into the joined file, on the whole render's
// frame grid, with the sound written ahead of the pictures it goes with.
class Joiner {
 public:
  Joiner(CopiedVideoFile& output, const SegmentTag& tag, uint64_t origin, bool quiet)
      : output(output), tag(tag), origin(origin), progress(tag.total, quiet) {}

  bool copy(Segment& s, std::string& error);
  bool finish(std::string& error);

 private:
  bool soundUpTo(long frame);

  CopiedVideoFile& output;
  SegmentTag tag;
  uint64_t origin;
  RenderProgress progress;
  long soundFrames = 0;
  long frames = 0;
  int64_t lastDts = INT64_MIN;
  std::vector<int16_t> sound;
};

bool Joiner::soundUpTo(long frame) {
  for (; soundFrames < frame && soundFrames < tag.total; ++soundFrames) {
    const uint64_t begin = steppedFrameStart(static_cast<uint64_t>(soundFrames), tag.fps);
    const uint32_t count = static_cast<uint32_t>(steppedFrameStart(static_cast<uint64_t>(soundFrames) + 1, tag.fps) - begin);
    sound.resize(static_cast<size_t>(count) * renderSoundChannels);
    musicSamples(origin + begin, count, sound.data());
    if (!output.writeSound(sound.data(), count)) return false;
  }
  return true;
}

bool Joiner::copy(Segment& s, std::string& error) {
  const AVRational frameTime{1, tag.fps};
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!packet) return refuse(error, "out of memory");
  const long expected = s.tag.end - s.tag.first;
  long count = 0;
  int64_t shift = 0;  // the segment's times, in frames, on the whole render's grid
  for (;;) {
    const int read = av_read_frame(s.input, packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return refuse(error, s.path + ": unreadable: " + describeAvError(read));
    if (packet->pts == AV_NOPTS_VALUE || packet->dts == AV_NOPTS_VALUE)
      return refuse(error, s.path + ": a frame without a time");
    if (++count > expected) break;
    const int64_t pts = av_rescale_q(packet->pts, s.stream->time_base, frameTime);
    const int64_t dts = av_rescale_q(packet->dts, s.stream->time_base, frameTime);
    if (count == 1) {
      if (!(packet->flags & AV_PKT_FLAG_KEY)) return refuse(error, s.path + ": does not start on a key frame");
      shift = s.tag.first - pts;
    }
    packet->pts = pts + shift;
    packet->dts = dts + shift;
    packet->duration = 1;
    if (packet->pts < s.tag.first || packet->pts >= s.tag.end || packet->dts > packet->pts || packet->dts <= lastDts)
      return refuse(error, s.path + ": its frames' times do not follow on from the segment before");
    lastDts = packet->dts;
    if (!soundUpTo(packet->pts + 1) || !output.writeVideoPacket(packet.get(), 1, tag.fps))
      return refuse(error, "cannot write " + output.error());
    av_packet_unref(packet.get());
    progress.update(++frames);
  }
  if (count != expected)
    return refuse(error, s.path + ": holds " + (count > expected ? "more than " + std::to_string(expected)
                                                                  : std::to_string(count)) +
                             " frames, not its " + std::to_string(expected));
  return true;
}

bool Joiner::finish(std::string& error) {
  progress.end();
  if (!soundUpTo(tag.total) || !output.finish()) return refuse(error, "cannot write " + output.error());
  return true;
}

}  // namespace

int joinSegments(const JoinJob& job) {
  av_log_set_level(AV_LOG_ERROR);
  std::vector<std::unique_ptr<Segment>> segments;
  std::string error;
  for (const std::string& path : job.segmentPaths) {
    segments.push_back(std::make_unique<Segment>());
    segments.back()->path = path;
    if (!openSegment(*segments.back(), error)) {
      std::fprintf(stderr, "brantivo: cannot join: %s\n", error.c_str());
      return 1;
    }
  }
  if (!checkSet(segments, job.showFingerprint, error)) {
    std::fprintf(stderr, "brantivo: cannot join: %s\n", error.c_str());
    return 1;
  }
  const SegmentTag& tag = segments[0]->tag;
  RenderFormat format;
  format.kind = RenderKind::Video;
  format.path = job.outputPath;
  format.width = tag.width;
  format.height = tag.height;
  format.fps = tag.fps;
  std::unique_ptr<CopiedVideoFile> output = openCopiedVideoFile(format, segments[0]->stream->codecpar, error);
  if (!output) {
    std::fprintf(stderr, "brantivo: cannot write %s\n", error.c_str());
    return 1;
  }
  startSteppedMusic(tag.fromBeat, tag.fps, !tag.audioNone);
  Joiner joiner(*output, tag, musicPosition(), job.quiet);
  bool ok = true;
  for (auto& s : segments)
    if (!(ok = joiner.copy(*s, error))) break;
  ok = ok && joiner.finish(error);
  stopMusic();
  if (!ok) {
    output->discard();
    std::fprintf(stderr, "brantivo: cannot join: %s; nothing was written to %s\n", error.c_str(),
                 job.outputPath.c_str());
    return 1;
  }
  std::error_code ignored;
  const double seconds = static_cast<double>(steppedFrameStart(static_cast<uint64_t>(tag.total), tag.fps)) / musicSampleRate;
  std::fprintf(stderr, "brantivo: joined %zu segments into %s: %ld frames, %.2f s, %.1f MB\n", segments.size(),
               job.outputPath.c_str(), tag.total, seconds,
               static_cast<double>(std::filesystem::file_size(job.outputPath, ignored)) / 1e6);
  return 0;
}
