#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "music/music.h"
#include "music/playback.h"
#include "tests/music/musicTestSupport.h"

namespace {

using musictest::ScratchDirectory;

MusicOptions offline() {
  MusicOptions options;
  options.clock = MusicClockKind::OfflineDevice;
  return options;
}

struct FormatCase {
  int channels;
  int streamRate;
  uint16_t blockAlign;
};

// The device format takes the stream's channel count, and always 44,100 Hz.
TEST(MusicDecoding, DeviceFormatFollowsTheStreamsChannels) {
  for (const FormatCase c : {FormatCase{1, 44100, 2}, FormatCase{2, 44100, 4}, FormatCase{2, 22050, 4}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.streamRate << " Hz");
    ScratchDirectory dir("format");
    musictest::writeMusicFile(musictest::testSignal(c.channels, 22050), c.channels, c.streamRate);
    configureMusic(offline());
    ASSERT_TRUE(startMusic());
    restartMusic();
    const PlaybackState& state = playbackState();
    EXPECT_EQ(state.channels, c.channels);
    EXPECT_EQ(state.format.channels, c.channels);
    EXPECT_EQ(state.format.blockAlign, c.blockAlign);
    EXPECT_EQ(state.format.bitsPerSample, 16);
    EXPECT_EQ(state.format.samplesPerSecond, 44100u);
    EXPECT_EQ(state.format.averageBytesPerSecond, 44100u * c.blockAlign);
    EXPECT_EQ(state.totalFrames, 22050);
    EXPECT_TRUE(stopMusic());
  }
}

enum class Put { Nothing, Bytes, Folder, Pipe };

struct BadFile {
  const char* name;
  Put put;
  std::vector<unsigned char> bytes;
  const char* cause;
};

// A file that cannot be played starts nothing, says why in one line, and the
// show goes on silently on the frame-stepped clock.
TEST(MusicDecoding, UnplayableFilesStartNoThreadAndTheClockGoesOn) {
  const std::vector<BadFile> cases = {
      {"missing", Put::Nothing, {}, "cannot be opened"},
      {"empty", Put::Bytes, {}, "is empty"},
      {"garbage", Put::Bytes, std::vector<unsigned char>(5000, 0x5A), "does not decode"},
      {"truncated header", Put::Bytes, {'O', 'g', 'g', 'S', 0, 2, 0, 0}, "does not decode"},
      {"folder", Put::Folder, {}, "is not a regular file"},
      {"pipe with no writer", Put::Pipe, {}, "is not a regular file"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir("bad");
    if (c.put == Put::Bytes) musictest::writeBytes("music.ogg", c.bytes);
    if (c.put == Put::Folder) std::filesystem::create_directory("music.ogg");
    if (c.put == Put::Pipe) ASSERT_EQ(mkfifo("music.ogg", 0600), 0);
    configureMusic(offline());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startMusic());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(playbackState().thread.joinable());
    EXPECT_EQ(playbackState().device.load(), nullptr);
    EXPECT_NE(said.find(c.cause), std::string::npos) << said;
    EXPECT_NE(said.find("music.ogg"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_EQ(musicPosition(), 0u);
    restartMusic();
    musicFrameDrawn();
    EXPECT_EQ(musicPosition(), 735u);
    EXPECT_TRUE(stopMusic());
  }
}

// A file cut short plays what decoded, then the clock goes on silently.
TEST(MusicDecoding, TruncatedFilePlaysWhatDecodedThenGoesOn) {
  ScratchDirectory dir("cut");
  std::vector<unsigned char> ogg = musictest::writeMusicFile(musictest::testSignal(2, 44100), 2);
  ogg.resize(ogg.size() / 2);
  musictest::writeBytes("music.ogg", ogg);
  const musictest::Decoded partial = musictest::decode(ogg);
  ASSERT_GT(partial.frames, 0) << "half a file still decodes in part";
  ASSERT_LT(partial.frames, 44100);
  configureMusic(offline());
  ASSERT_TRUE(startMusic());
  restartMusic();
  testing::internal::CaptureStderr();
  const int frames = 60;  // one second: beyond what decoded
  for (int i = 0; i < frames; ++i) musicFrameDrawn();
  EXPECT_EQ(musicPosition(), frames * 735u);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the show goes on silently"), std::string::npos) << said;
  EXPECT_EQ(playbackState().totalFrames, partial.frames);
  EXPECT_TRUE(stopMusic());
}

// The clocks that stand in for missing music need no file at all.
TEST(MusicDecoding, ClocksWithoutMusicNeedNoFile) {
  ScratchDirectory dir("nofile");
  for (MusicClockKind kind : {MusicClockKind::SteadyTimer, MusicClockKind::FrameStepped}) {
    MusicOptions options;
    options.clock = kind;
    configureMusic(options);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(startMusic());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(playbackState().thread.joinable());
    EXPECT_TRUE(stopMusic());
  }
}

}  // namespace
