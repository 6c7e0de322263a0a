// The join of a segmented render. Segment files come from other machines and
// other runs: each is opened as untrusted input and checked whole (its
// description, its one H.264 stream, its frames) before anything is written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "music/music.h"
#include "platform/messages.h"
#include "render/render.h"
#include "render/renderProgress.h"
#include "render/segment.h"
#include "render/videoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct Segment {
  std::string path;
  SegmentTag tag;
  AVFormatContext* input = nullptr;
  AVStream* stream = nullptr;
  // Found by the scan: frame times as the segment stores them, and where
  // they go on the whole render's grid.
  std::vector<int64_t> times;  // pts of each packet in decode order, in frames
  int64_t ptsShift = 0;        // added to a stored pts
  // How many frames before its first frame's time the segment's decoding
  // must start: its B-frames' reorder delay as its packets show it.
  int64_t reorderDelay = 0;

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
bool openInput(Segment& s, std::string& error) {
  avformat_close_input(&s.input);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm", 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avformat_open_input(&s.input, s.path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return refuse(error, s.path + ": not a video file: " + describeAvError(opened));
  if (const int code = avformat_find_stream_info(s.input, nullptr); code < 0)
    return refuse(error, s.path + ": unreadable: " + describeAvError(code));
  return true;
}

bool openSegment(Segment& s, std::string& error) {
  if (!checkPresent(s.path, error) || !openInput(s, error)) return false;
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
                               std::to_string(s->tag.count) + ", but " + std::to_string(count) +
                               " segments were given");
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

// Reads every packet of a segment once, writing nothing: it must start on a
// key frame and hold exactly its frames, each once, in a strictly rising
// decode order. Its times are then placed on the whole render's grid.
//
// The decode times a segment file stores start wherever its muxer put them,
// and its reorder delay is what its own frames needed: an earlier segment
// with fewer B-frames can have a shorter one than a later segment. The join
// therefore keeps only the decode order and gives every segment the longest
// delay of them all (see Joiner::copy), so the segments always follow one
// another; the delay a segment needs is how far its decode count runs ahead
// of its frames' times.
bool scanSegment(Segment& s, std::string& error) {
  const AVRational frameTime{1, s.tag.fps};
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!packet) return refuse(error, "out of memory");
  const long expected = s.tag.end - s.tag.first;
  int64_t lastStoredDts = INT64_MIN;
  for (;;) {
    const int read = av_read_frame(s.input, packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return refuse(error, s.path + ": unreadable: " + describeAvError(read));
    if (packet->pts == AV_NOPTS_VALUE || packet->dts == AV_NOPTS_VALUE)
      return refuse(error, s.path + ": a frame without a time");
    if (s.times.empty() && !(packet->flags & AV_PKT_FLAG_KEY))
      return refuse(error, s.path + ": does not start on a key frame");
    if (static_cast<long>(s.times.size()) == expected)
      return refuse(error, s.path + ": holds more than its " + std::to_string(expected) + " frames");
    const int64_t pts = av_rescale_q(packet->pts, s.stream->time_base, frameTime);
    // Far beyond any render, and small enough that the sums below cannot overflow.
    constexpr int64_t farthest = int64_t{1} << 40;
    if (pts < -farthest || pts > farthest) return refuse(error, s.path + ": a frame time out of range");
    if (packet->dts <= lastStoredDts)
      return refuse(error, s.path + ": its frames' times are not one frame each of its part of the render");
    lastStoredDts = packet->dts;
    s.times.push_back(pts);
    av_packet_unref(packet.get());
  }
  if (static_cast<long>(s.times.size()) != expected)
    return refuse(error, s.path + ": holds " + std::to_string(s.times.size()) + " frames, not its " +
                             std::to_string(expected) + " (cut short?)");
  s.ptsShift = s.tag.first - *std::min_element(s.times.begin(), s.times.end());
  std::vector<bool> seen(static_cast<size_t>(expected), false);
  s.reorderDelay = 0;
  for (size_t i = 0; i < s.times.size(); ++i) {
    const int64_t at = s.times[i] + s.ptsShift - s.tag.first;
    if (at >= expected || seen[static_cast<size_t>(at)])
      return refuse(error, s.path + ": its frames' times are not one frame each of its part of the render");
    seen[static_cast<size_t>(at)] = true;
    s.reorderDelay = std::max(s.reorderDelay, static_cast<int64_t>(i) - at);
  }
  return true;
}

// Copies the scanned segments' packets into the joined file, on the whole
// render's frame grid, with the sound written ahead of the pictures it goes with.
class Joiner {
 public:
  Joiner(CopiedVideoFile& output, const SegmentTag& tag, uint64_t origin, int64_t reorderDelay)
      : output(output), tag(tag), origin(origin), reorderDelay(reorderDelay), progress(tag.total) {}

  bool copy(Segment& s, std::string& error);
  bool finish(std::string& error);

 private:
  bool soundUpTo(long frame);

  CopiedVideoFile& output;
  SegmentTag tag;
  uint64_t origin;
  int64_t reorderDelay;  // the longest of the segments'
  RenderProgress progress;
  long soundFrames = 0;
  long frames = 0;
  std::vector<int16_t> sound;
};

bool Joiner::soundUpTo(long frame) {
  for (; soundFrames < frame && soundFrames < tag.total; ++soundFrames) {
    const SampleSpan heard = steppedFrameSound(static_cast<uint64_t>(soundFrames), tag.fps);
    sound.resize(static_cast<size_t>(heard.count) * renderSoundChannels);
    musicSamples(origin + heard.first, heard.count, sound.data());
    if (!output.writeSound(sound.data(), heard.count)) return false;
  }
  return true;
}

bool Joiner::copy(Segment& s, std::string& error) {
  const AVRational frameTime{1, tag.fps};
  // The file is read a second time: it must still hold what the scan found.
  if (!openInput(s, error) || s.input->nb_streams != 1) return refuse(error, s.path + ": changed while it was joined");
  s.stream = s.input->streams[0];
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!packet) return refuse(error, "out of memory");
  size_t count = 0;
  for (;;) {
    const int read = av_read_frame(s.input, packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return refuse(error, s.path + ": unreadable: " + describeAvError(read));
    const int64_t pts = av_rescale_q(packet->pts, s.stream->time_base, frameTime);
    if (count >= s.times.size() || pts != s.times[count])
      return refuse(error, s.path + ": changed while it was joined");
    // The n-th packet in decode order is decoded n frames after the
    // segment's first frame less the delay: never after its own time, and
    // always after the segment before, whose last packet came at its end
    // less the same delay, less one.
    packet->pts = pts + s.ptsShift;
    packet->dts = s.tag.first - reorderDelay + static_cast<int64_t>(count);
    packet->duration = 1;
    ++count;
    if (!soundUpTo(packet->pts + 1) || !output.writeVideoPacket(packet.get(), 1, tag.fps))
      return refuse(error, output.error());
    av_packet_unref(packet.get());
    progress.update(++frames);
  }
  if (count != s.times.size()) return refuse(error, s.path + ": changed while it was joined");
  return true;
}

bool Joiner::finish(std::string& error) {
  progress.end();
  if (!soundUpTo(tag.total) || !output.finish() || !output.publish()) return refuse(error, output.error());
  return true;
}

}  // namespace

bool segmentIsRendered(const RenderJob& job) {
  av_log_set_level(AV_LOG_QUIET);
  Segment s;
  s.path = job.format.path;
  std::string error;
  if (!openSegment(s, error)) return false;
  return segmentTagOf(job) == formatSegmentTag(s.tag);
}

int joinSegments(const JoinJob& job) {
  // What is wrong with a segment is said in one line of our own, naming it.
  av_log_set_level(AV_LOG_QUIET);
  std::vector<std::unique_ptr<Segment>> segments;
  std::string error;
  for (const std::string& path : job.segmentPaths) {
    segments.push_back(std::make_unique<Segment>());
    segments.back()->path = path;
    if (!openSegment(*segments.back(), error)) {
      platform::say(platform::MessageLevel::Error, "cannot join: %s", error.c_str());
      return 1;
    }
  }
  bool checked = checkSet(segments, job.showFingerprint, error);
  int64_t reorderDelay = 0;
  for (size_t i = 0; checked && i < segments.size(); ++i) {
    checked = scanSegment(*segments[i], error);
    reorderDelay = std::max(reorderDelay, segments[i]->reorderDelay);
  }
  if (!checked) {
    platform::say(platform::MessageLevel::Error, "cannot join: %s", error.c_str());
    return 1;
  }
  const SegmentTag& tag = segments[0]->tag;
  // The segments were drawn with the show's music playing (or --audio none):
  // a join that cannot play it would write a silent file, so it stops instead.
  MusicOptions music;
  music.clock = tag.audioNone ? MusicClockKind::FrameStepped : MusicClockKind::OfflineDevice;
  music.startBeat = tag.fromBeat;
  music.framesPerSecond = tag.fps;
  configureMusic(music);
  if (!startMusic() && !tag.audioNone) {
    platform::say(platform::MessageLevel::Error,
                  "cannot join: the segments' sound is the show's music, which cannot be read here");
    return 1;
  }
  RenderFormat format;
  format.kind = RenderKind::Video;
  format.path = job.outputPath;
  format.width = tag.width;
  format.height = tag.height;
  format.fps = tag.fps;
  std::unique_ptr<CopiedVideoFile> output = openCopiedVideoFile(format, segments[0]->stream->codecpar, error);
  if (!output) {
    stopMusic();
    platform::say(platform::MessageLevel::Error, "%s", error.c_str());
    return 1;
  }
  av_log_set_level(AV_LOG_QUIET);
  restartMusic();
  Joiner joiner(*output, tag, musicPosition(), reorderDelay);
  bool ok = true;
  for (auto& s : segments)
    if (!(ok = joiner.copy(*s, error))) break;
  ok = ok && joiner.finish(error);
  stopMusic();
  if (!ok) {
    output->discard();
    platform::say(platform::MessageLevel::Error, "cannot join: %s; nothing was written to %s", error.c_str(),
                  job.outputPath.c_str());
    return 1;
  }
  std::error_code ignored;
  const double seconds =
      static_cast<double>(steppedFrameStart(static_cast<uint64_t>(tag.total), tag.fps)) / musicSampleRate;
  platform::say(platform::MessageLevel::Note, "joined %zu segments into %s: %ld frames, %.2f s, %.1f MB",
                segments.size(), job.outputPath.c_str(), tag.total, seconds,
                static_cast<double>(std::filesystem::file_size(job.outputPath, ignored)) / 1e6);
  return 0;
}
