// Renders that draw: a short video opened with FFmpeg's libraries, numbered
// pictures twice over, a stop by SIGINT, a storyboard, and ./run's choice
// on a machine without a display. Small frames and few of them: every frame
// costs the show's full authored target size on the CPU renderer.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "render/render.h"
#include "render/storyboard.h"
#include "music/music.h"
#include "tests/support/playerRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";

// What a video file holds, decoded: its streams, pictures (RGB, top row
// first) and the number of sound samples. In fragmented MP4 the AAC
// encoder's priming (1,024 samples) stands before time 0, where a normal MP4
// cuts it with an edit list: the sound then starts at a negative time and
// the decoder hands out those samples too. `soundEnd` and `soundSamples`
// leave them out.
struct DecodedVideo {
  bool opened = false;
  AVCodecID videoCodec = AV_CODEC_ID_NONE, soundCodec = AV_CODEC_ID_NONE;
  AVRational frameRate{0, 1};
  double videoSeconds = 0, soundEnd = 0;
  long primingSamples = 0;
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> pictures;
  long soundSamples = 0;
};

void receiveAll(AVCodecContext* codec, AVFrame* frame, DecodedVideo& video, SwsContext*& toRgb) {
  while (avcodec_receive_frame(codec, frame) == 0) {
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
      video.soundSamples += frame->nb_samples;
      continue;
    }
    toRgb = sws_getCachedContext(toRgb, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgb(static_cast<size_t>(frame->width) * frame->height * 3);
    uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {frame->width * 3};
    sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
    video.pictures.push_back(std::move(rgb));
  }
}

DecodedVideo decodeVideo(const fs::path& path) {
  DecodedVideo video;
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) return video;
  avformat_find_stream_info(container, nullptr);
  std::vector<AVCodecContext*> codecs(container->nb_streams, nullptr);
  for (unsigned i = 0; i < container->nb_streams; ++i) {
    const AVStream* stream = container->streams[i];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
      video.videoCodec = parameters->codec_id;
      video.frameRate = stream->avg_frame_rate;
      video.videoSeconds = stream->duration * av_q2d(stream->time_base);
      video.width = parameters->width;
      video.height = parameters->height;
    } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
      video.soundCodec = parameters->codec_id;
      const double start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time * av_q2d(stream->time_base);
      video.soundEnd = start + stream->duration * av_q2d(stream->time_base);
      video.primingSamples = start < 0 ? std::lround(-start * 44100) : 0;
    }
    codecs[i] = avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id));
    avcodec_parameters_to_context(codecs[i], parameters);
    avcodec_open2(codecs[i], avcodec_find_decoder(parameters->codec_id), nullptr);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* toRgb = nullptr;
  while (av_read_frame(container, packet) >= 0) {
    avcodec_send_packet(codecs[packet->stream_index], packet);
    receiveAll(codecs[packet->stream_index], frame, video, toRgb);
    av_packet_unref(packet);
  }
  for (AVCodecContext* codec : codecs) {
    avcodec_send_packet(codec, nullptr);
    receiveAll(codec, frame, video, toRgb);
    avcodec_free_context(&codec);
  }
  sws_freeContext(toRgb);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&container);
  video.soundSamples -= video.primingSamples;
  video.opened = true;
  return video;
}

std::vector<uint8_t> readPng(const fs::path& path, int& width, int& height) {
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (!pixels) return {};
  std::vector<uint8_t> rgb(pixels, pixels + static_cast<size_t>(width) * height * 3);
  stbi_image_free(pixels);
  return rgb;
}

double meanAbsoluteError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// Two beats around the cut at beat 52, five frames a second: the stream
// kinds, the frame count and rate, the duration, the sound sample count, and
// the first frame against a screenshot of the same beat.
TEST(RenderVideoTest, ShortRenderHoldsTheRangeAndMatchesAScreenshot) {
  const fs::path folder = freshFolder("video");
  const fs::path mp4 = folder / "cut.mp4", png = folder / "beat51.png";
  const PlayerRun render =
      runPlayer("--render " + mp4.string() + " --mode 320x180 --fps 5 --from 51 --to 53", showRoot);
  ASSERT_EQ(render.exitCode, 0) << render.output;
  EXPECT_NE(render.output.find("wrote " + mp4.string() + ": 5 frames, 1.00 s"), std::string::npos) << render.output;
  const PlayerRun shot =
      runPlayer("--headless --mode 320x180 --start 51 --frames 1 --screenshot " + png.string(), showRoot);
  ASSERT_EQ(shot.exitCode, 0) << shot.output;

  const DecodedVideo video = decodeVideo(mp4);
  ASSERT_TRUE(video.opened);
  EXPECT_EQ(video.videoCodec, AV_CODEC_ID_H264);
  EXPECT_EQ(video.soundCodec, AV_CODEC_ID_AAC);
  EXPECT_EQ(video.frameRate.num, 5);
  EXPECT_EQ(video.frameRate.den, 1);
  EXPECT_NEAR(video.videoSeconds, 1.0, 1e-6);
  ASSERT_EQ(video.pictures.size(), 5u);
  // AAC comes in frames of 1,024 samples: the container's length and the
  // decoder's count may differ from the frames' span by less than one.
  EXPECT_NEAR(video.soundEnd, 1.0, 1024.0 / 44100);
  EXPECT_GE(video.soundSamples, static_cast<long>(steppedFrameStart(5, 5)));
  EXPECT_LT(video.soundSamples, static_cast<long>(steppedFrameStart(5, 5)) + 1024);

  int width = 0, height = 0;
  const std::vector<uint8_t> screenshot = readPng(png, width, height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 180);
  // H.264 in yuv420p at constant quality 18: a few levels of 255 on average.
  const double error = meanAbsoluteError(video.pictures[0], screenshot);
  EXPECT_LT(error, 4.0);
  std::printf("mean absolute error of the first frame against the screenshot: %.2f of 255\n", error);
}

// The same range rendered twice to numbered pictures gives the same pixels,
// and the WAV beside them covers exactly the frames' span.
TEST(RenderVideoTest, PictureRendersAreDeterministic) {
  const fs::path folder = freshFolder("pictures");
  for (const char* run : {"a", "b"}) {
    const PlayerRun render = runPlayer(
        "--render " + (folder / run).string() + "/shot-%03d.png --mode 160x90 --fps 30 --from 51.9 --to 52 --quiet",
        showRoot);
    ASSERT_EQ(render.exitCode, 0) << render.output;
  }
  for (const char* name : {"shot-000.png", "shot-001.png"}) {
    int width = 0, height = 0;
    const std::vector<uint8_t> first = readPng(folder / "a" / name, width, height);
    const std::vector<uint8_t> second = readPng(folder / "b" / name, width, height);
    ASSERT_EQ(first.size(), 160u * 90 * 3) << name;
    EXPECT_TRUE(first == second) << name << " differs between two renders";
  }
  EXPECT_FALSE(fs::exists(folder / "a" / "shot-002.png")) << "a frame past the range";
  EXPECT_EQ(fs::file_size(folder / "a" / "shot.wav"), 44 + steppedFrameStart(2, 30) * 4);
}

// Starts the player with stderr on a pipe; returns its pid.
pid_t spawnPlayer(const std::vector<std::string>& arguments, int& errorPipe) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addchdir_np(&actions, showRoot.c_str());
  std::vector<char*> argv{const_cast<char*>(BRANTIVO_BINARY)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, BRANTIVO_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  errorPipe = fds[0];
  return pid;
}

// Ctrl-C stops after the frame being drawn; the container is finished, so
// the partial video plays and holds exactly the frames the message counts.
TEST(RenderVideoTest, InterruptedRenderLeavesAPlayablePartialVideo) {
  const fs::path mp4 = freshFolder("interrupt") / "partial.mp4";
  int errorPipe = -1;
  const pid_t pid = spawnPlayer(
      {"--render", mp4.string(), "--mode", "160x90", "--fps", "6", "--from", "10", "--to", "20"}, errorPipe);
  ASSERT_GT(pid, 0);
  std::FILE* errors = fdopen(errorPipe, "r");
  std::string output;
  char line[512];
  bool signalled = false;
  while (std::fgets(line, sizeof line, errors)) {
    output += line;
    if (!signalled && std::string(line).find("frame 2/29") != std::string::npos) {
      kill(pid, SIGINT);
      signalled = true;
    }
  }
  std::fclose(errors);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(signalled) << output;
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 130) << output;
  long drawn = 0, total = 0;
  const size_t at = output.find("stopped after frame ");
  ASSERT_NE(at, std::string::npos) << output;
  ASSERT_EQ(std::sscanf(output.c_str() + at, "stopped after frame %ld of %ld", &drawn, &total), 2) << output;
  EXPECT_EQ(total, 29);
  EXPECT_LT(drawn, total);
  const DecodedVideo video = decodeVideo(mp4);
  ASSERT_TRUE(video.opened) << "the partial file does not open";
  EXPECT_EQ(static_cast<long>(video.pictures.size()), drawn);
  // FFmpeg's AAC encoder can give the short last packet a few samples less
  // than it was handed; within one AAC frame the sound covers the frames.
  EXPECT_NEAR(video.soundEnd, static_cast<double>(steppedFrameStart(drawn, 6)) / 44100, 1024.0 / 44100);
}

// Two frames in a grid, each with its beat written under it in light pixels.
TEST(RenderVideoTest, StoryboardLaysOutFramesWithTheirBeats) {
  const fs::path png = freshFolder("storyboard") / "board.png";
  const PlayerRun run =
      runPlayer("--storyboard " + png.string() + " --mode 160x68 --from 8 --to 24 --every 8 --quiet", showRoot);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  int width = 0, height = 0;
  const std::vector<uint8_t> board = readPng(png, width, height);
  ASSERT_EQ(width, 2 * (160 + 4) + 4);
  ASSERT_EQ(height, 68 + 24 + 4);
  for (int tile = 0; tile < 2; ++tile) {
    int light = 0;
    for (int y = 4 + 68; y < height; ++y)
      for (int x = 4 + tile * 164; x < 4 + tile * 164 + 160; ++x) light += board[(y * width + x) * 3] > 200;
    EXPECT_GT(light, 40) << "no label under tile " << tile;
  }
}

// The frames are counted before anything is listed or drawn: a tiny --every
// once listed billions of beats and ended in std::bad_alloc. Refused like any
// option, with the limit named; exactly the limit is drawn.
TEST(RenderVideoTest, StoryboardOfTooManyFramesIsRefusedBeforeDrawing) {
  const fs::path folder = freshFolder("too-many-tiles");
  const struct {
    const char* every;
    const char* said;
  } cases[] = {{"1e-9", "--every 1e-09: the range 0 to 1 makes more than the 1000 frames a storyboard draws"},
               {"0.000999", "--every 0.000999: the range 0 to 1 makes more than the 1000 frames a storyboard draws"}};
  for (const auto& c : cases) {
    const PlayerRun run = runPlayer(
        "--storyboard " + (folder / "board.png").string() + " --from 0 --to 1 --every " + c.every + " --quiet",
        showRoot);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_EQ(run.output, std::string("brantivo: ") + c.said + "\n");
    EXPECT_FALSE(fs::exists(folder / "board.png"));
  }
  EXPECT_EQ(storyboardFrameCount(0, 1, 0.001), maxStoryboardFrames);
  EXPECT_EQ(storyboardFrameCount(0, 1, 0.000999), maxStoryboardFrames + 1);
  EXPECT_EQ(storyboardFrameCount(8, 24, 8), 2);
}

// Each tile is the first frame of a show started at its beat, whatever tiles
// came before it: from beat 24 on, the tiles at 32 and 40 once repeated the
// picture layer of beat 24 where the show has moved on to the 3D scene.
TEST(RenderVideoTest, StoryboardTilesAreFirstFramesOfTheirBeats) {
  const fs::path folder = freshFolder("tiles");
  const int tileWidth = 96, tileHeight = 40;
  const std::string size = " --mode 96x40 --scale 0.25";
  const PlayerRun run =
      runPlayer("--storyboard " + (folder / "board.png").string() + size + " --from 24 --to 41 --quiet", showRoot);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  int width = 0, height = 0;
  const std::vector<uint8_t> board = readPng(folder / "board.png", width, height);
  ASSERT_EQ(width, 3 * (tileWidth + 4) + 4);
  std::vector<std::vector<uint8_t>> tiles;
  for (int beat : {24, 32, 40}) {
    const fs::path shot = folder / (std::to_string(beat) + ".png");
    const PlayerRun first = runPlayer(
        "--headless" + size + " --start " + std::to_string(beat) + " --frames 1 --screenshot " + shot.string(),
        showRoot);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    int shotWidth = 0, shotHeight = 0;
    const std::vector<uint8_t> expected = readPng(shot, shotWidth, shotHeight);
    ASSERT_EQ(shotWidth, tileWidth);
    ASSERT_EQ(shotHeight, tileHeight);
    std::vector<uint8_t> tile;
    const int left = 4 + static_cast<int>(tiles.size()) * (tileWidth + 4);
    for (int y = 4; y < 4 + tileHeight; ++y)
      tile.insert(tile.end(), &board[(y * width + left) * 3], &board[(y * width + left + tileWidth) * 3]);
    EXPECT_TRUE(tile == expected) << "the tile at beat " << beat << " differs from the first frame at that beat ("
                                  << meanAbsoluteError(tile, expected) << " of 255 on average)";
    tiles.push_back(tile);
  }
  EXPECT_FALSE(tiles[1] == tiles[0]) << "beats 24 and 32 show different pictures";
}

// Reads the render's progress lines until it has drawn at least `frames`,
// then sends `signal`; returns all it printed, through to its end, and the
// frames it had drawn when signalled (0: never signalled).
std::string signalAfterFrames(pid_t pid, int errorPipe, long frames, int signal, long& drawnWhenSignalled) {
  std::FILE* errors = fdopen(errorPipe, "r");
  std::string output;
  char line[512];
  drawnWhenSignalled = 0;
  while (std::fgets(line, sizeof line, errors)) {
    output += line;
    long done = 0;
    const char* at = std::strstr(line, "frame ");
    if (!drawnWhenSignalled && at && std::sscanf(at, "frame %ld/", &done) == 1 && done >= frames) {
      kill(pid, signal);
      drawnWhenSignalled = done;
    }
  }
  std::fclose(errors);
  return output;
}

std::string commandOutput(const std::string& command, int& exitCode) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// Killed outright halfway, a video still opens and plays up to its last
// complete part: for MP4 a fragment, which starts at a keyframe (every 2 s,
// the GOP), and for Matroska a cluster. What is lost is the part being
// written and the frames the encoder still held for its look-ahead.
TEST(RenderVideoTest, KilledRenderLeavesAPlayableVideoUpToItsLastPart) {
  for (const char* name : {"killed.mp4", "killed.mkv"}) {
    SCOPED_TRACE(name);
    const fs::path video = freshFolder("kill") / name;
    const int fps = 10, gop = 2 * fps;
    int errorPipe = -1;
    const pid_t pid = spawnPlayer({"--render", video.string(), "--mode", "64x36", "--scale", "0.1", "--fps",
                                   std::to_string(fps), "--from", "10", "--to", "50"},
                                  errorPipe);
    ASSERT_GT(pid, 0);
    const long total = renderFrameCount(10, 50, fps);
    long drawn = 0;
    const std::string output = signalAfterFrames(pid, errorPipe, total / 2, SIGKILL, drawn);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GT(drawn, 0) << output;
    ASSERT_TRUE(WIFSIGNALED(status)) << output;
    // The render was writing beside its output, which it never reached.
    EXPECT_FALSE(fs::exists(video));
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(video.parent_path())) left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);
    const fs::path unfinished = left[0];
    EXPECT_EQ(unfinished.filename().string().rfind(video.filename().string() + ".", 0), 0u) << unfinished;
    const DecodedVideo decoded = decodeVideo(unfinished);
    ASSERT_TRUE(decoded.opened) << "the killed render's file does not open";
    const long frames = static_cast<long>(decoded.pictures.size());
    std::printf("%s: killed after frame %ld of %ld; %ld frames play, %.2f s of sound\n", name, drawn, total, frames,
                static_cast<double>(decoded.soundSamples) / 44100);
    EXPECT_GE(frames, gop) << "not even the first part was on disk";
    EXPECT_LE(frames, drawn + fps) << "more frames than were drawn";
    // Where the last part ends depends on when the kill lands (a fragment
    // can be cut short, and x264 may start one at a scene cut), so only the
    // bounds above are held, not a multiple of the keyframe interval.
    EXPECT_GT(decoded.soundSamples, 0);
    int probeExit = -1;
    const std::string probe = commandOutput(
        "ffprobe -v error -count_frames -select_streams v -show_entries "
        "stream=codec_name,nb_read_frames -of csv=p=0 '" +
            unfinished.string() + "'",
        probeExit);
    EXPECT_EQ(probeExit, 0) << probe;
    EXPECT_EQ(probe, "h264," + std::to_string(frames) + "\n") << "ffprobe's count differs from the decoder's";
  }
}

// A closed terminal (SIGHUP) ends a render as SIGTERM does: stopped after the
// frame being drawn, the file finished.
TEST(RenderVideoTest, HangUpFinishesTheVideoAsTermDoes) {
  const fs::path video = freshFolder("hangup") / "hangup.mp4";
  int errorPipe = -1;
  const pid_t pid = spawnPlayer(
      {"--render", video.string(), "--mode", "64x36", "--scale", "0.1", "--fps", "6", "--from", "10", "--to", "20"},
      errorPipe);
  ASSERT_GT(pid, 0);
  long signalledAt = 0;
  const std::string output = signalAfterFrames(pid, errorPipe, 2, SIGHUP, signalledAt);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_GT(signalledAt, 0) << output;
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 130) << output;
  long drawn = 0;
  const size_t at = output.find("stopped after frame ");
  ASSERT_NE(at, std::string::npos) << output;
  ASSERT_EQ(std::sscanf(output.c_str() + at, "stopped after frame %ld", &drawn), 1) << output;
  EXPECT_EQ(static_cast<long>(decodeVideo(video).pictures.size()), drawn);
}

// ./run's last step: without a display it renders to brantivo-show.mp4 where
// it was started and says how to watch it; with one it plays as asked.
TEST(RenderVideoTest, RunWithoutDisplayRendersTheShowToAVideo) {
  const fs::path folder = freshFolder("run");
  const std::string here = "cd '" + folder.string() + "' && ";
  const std::string launch =
      "BRANTIVO_BUILD_DIR='" + std::string(BRANTIVO_BUILD_DIR) + "' " + BRANTIVO_SOURCE_DIR + "/scripts/launch.sh";
  std::string output;
  auto shell = [&output](const std::string& command) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(shell(here + "env -u DISPLAY -u WAYLAND_DISPLAY " + launch + " --from 10 --to 10.05 --mode 64x36 --quiet"),
            0)
      << output;
  EXPECT_NE(output.find("No display here"), std::string::npos) << output;
  EXPECT_NE(output.find("Watch it with"), std::string::npos) << output;
  const DecodedVideo video = decodeVideo(folder / "brantivo-show.mp4");
  EXPECT_EQ(video.pictures.size(), 1u);
  EXPECT_EQ(video.frameRate.num, 30) << "the no-display default of 30 fps";

  fs::remove(folder / "brantivo-show.mp4");
  ASSERT_EQ(shell(here + "DISPLAY=:1 " + launch + " --version"), 0) << output;
  EXPECT_EQ(output.rfind("brantivo ", 0), 0u) << output;
  EXPECT_FALSE(fs::exists(folder / "brantivo-show.mp4"));
}

}  // namespace
