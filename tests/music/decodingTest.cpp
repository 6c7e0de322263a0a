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

// What stands under the name "music.ogg".
enum class Entry { File, Missing, Directory, Fifo };

struct BadFile {
  const char* name;
  std::vector<unsigned char> bytes;  // for Entry::File
  Entry entry;
  const char* cause;
};

void makeEntry(const BadFile& c) {
  switch (c.entry) {
    case Entry::File: musictest::writeBytes("music.ogg", c.bytes); break;
    case Entry::Missing: break;
    case Entry::Directory: std::filesystem::create_directory("music.ogg"); break;
    case Entry::Fifo: ASSERT_EQ(mkfifo("music.ogg", 0600), 0); break;
  }
}

// A file that cannot be played starts nothing, leaves the clock at the start,
// and says why in one line. A FIFO is not opened: opening it would wait for
// a writer for ever.
TEST(MusicDecoding, UnplayableFilesStartNoThread) {
  const std::vector<BadFile> cases = {
      {"missing", {}, Entry::Missing, "cannot be opened"},
      {"empty", {}, Entry::File, "is empty"},
      {"garbage", std::vector<unsigned char>(5000, 0x5A), Entry::File, "does not decode"},
      {"truncated header", {'O', 'g', 'g', 'S', 0, 2, 0, 0}, Entry::File, "does not decode"},
      {"directory", {}, Entry::Directory, "is not a regular file"},
      {"fifo", {}, Entry::Fifo, "is not a regular file"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir("bad");
    makeEntry(c);
    configureMusic(offline());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startMusic());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(playbackState().thread.joinable());
    EXPECT_EQ(playbackState().device.load(), nullptr);
    EXPECT_NE(said.find(c.cause), std::string::npos) << said;
    EXPECT_NE(said.find("music.ogg"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    restartMusic();
    musicFrameDrawn();
    EXPECT_EQ(musicPosition(), 0u);
    EXPECT_TRUE(stopMusic());
  }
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
