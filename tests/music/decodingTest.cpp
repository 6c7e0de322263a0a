#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "music/music.h"
#include "music/playback.h"
#include "tests/music/musicTestSupport.h"
#include "tests/support/allocationCounter.h"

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
    if (c.put == Put::Pipe) {
      ASSERT_EQ(mkfifo("music.ogg", 0600), 0);
    }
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

// Starting again (a loop, a storyboard's tiles, hours of a soak) reads the
// file and decodes it into the memory of the previous start, growing it only
// for a longer track: a file's and a track's megabytes given back and asked
// for again at every start shifted what glibc's heaps kept resident, a few
// pages more at every start.
TEST(MusicDecoding, StartingAgainDecodesIntoTheSameMemory) {
  ScratchDirectory dir("again");
  const std::vector<unsigned char> shorter = musictest::writeMusicFile(musictest::testSignal(2, 44100, 7), 2);
  const std::vector<unsigned char> longer = musictest::writeMusicFile(musictest::testSignal(2, 3 * 44100), 2);
  struct Start {
    const std::vector<unsigned char>* ogg;
    bool mayGrow;  // the first start, and a longer track, may need more room
  };
  // Larger than anything a start needs besides the file and the track.
  const std::size_t largeBlock = 8 << 10;
  ASSERT_GT(shorter.size(), largeBlock);
  configureMusic(offline());
  for (const Start start : {Start{&shorter, true}, Start{&longer, true}, Start{&longer, false}, Start{&shorter, false},
                            Start{&longer, false}}) {
    SCOPED_TRACE(start.ogg == &shorter ? "one second" : "three seconds");
    const musictest::Decoded expected = musictest::decode(*start.ogg);
    musictest::writeBytes("music.ogg", *start.ogg);
    allocationCounter::start(largeBlock);
    ASSERT_TRUE(startMusic());
    restartMusic();
    for (int i = 0; i < 10; ++i) musicFrameDrawn();
    const std::size_t largeBlocks = allocationCounter::stop();
    if (!start.mayGrow) {
      EXPECT_EQ(largeBlocks, 0u) << "blocks of " << largeBlock << " bytes or more";
    }
    ASSERT_EQ(playbackState().totalFrames, expected.frames);
    std::vector<int16_t> samples(expected.pcm.size() + 2 * 100);
    musicSamples(0, static_cast<uint32_t>(samples.size() / 2), samples.data());
    EXPECT_TRUE(std::equal(expected.pcm.begin(), expected.pcm.end(), samples.begin()));
    EXPECT_TRUE(std::all_of(samples.begin() + static_cast<long>(expected.pcm.size()), samples.end(), [](int16_t s) {
      return s == 0;
    })) << "silence past the track's end";
    EXPECT_TRUE(stopMusic());
  }
}

uint32_t read32(const std::vector<unsigned char>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

std::vector<unsigned char> with32(std::vector<unsigned char> bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
  return bytes;
}

// An Ogg page of the stream whose first page is `like`, with a valid CRC.
std::vector<unsigned char> oggPage(const std::vector<unsigned char>& like, unsigned char type, uint64_t granule,
                                   uint32_t sequence, const std::vector<unsigned char>& lacing,
                                   const std::vector<unsigned char>& body) {
  std::vector<unsigned char> header(like.begin(), like.begin() + 27);
  header[5] = type;
  for (int i = 0; i < 8; ++i) header[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
  header = with32(header, 18, sequence);
  header[26] = static_cast<unsigned char>(lacing.size());
  header.insert(header.end(), lacing.begin(), lacing.end());
  ogg_page page{header.data(), static_cast<long>(header.size()), const_cast<unsigned char*>(body.data()),
                static_cast<long>(body.size())};
  ogg_page_checksum_set(&page);
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

// The encoder's file with a vendor string so long that the comment header
// runs on from its page into the next, which also holds the setup header.
std::vector<unsigned char> commentAcrossPages(const std::vector<unsigned char>& ogg, size_t second) {
  const unsigned char* page = ogg.data() + second;
  const size_t segments = page[26];
  const size_t comment = page[27];  // one segment: it ends on this page
  const size_t body = second + 27 + segments;
  size_t end = body;
  for (size_t s = 0; s < segments; ++s) end += page[27 + s];
  // 1,136 bytes: four whole segments on the first page, the rest on the next.
  // Made at its full size at once: growing it from the seven bytes of the
  // header type and name makes GCC 12 warn that with32 writes past them.
  std::vector<unsigned char> packet(11 + 1100, 'x');
  const unsigned char typeAndName[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  std::copy(std::begin(typeAndName), std::end(typeAndName), packet.begin());
  packet = with32(packet, 7, 1100);
  packet.insert(packet.end(), ogg.begin() + static_cast<long>(body) + 11 + read32(ogg, body + 7),
                ogg.begin() + static_cast<long>(body + comment));  // the count, the comment and the framing bit
  const std::vector<unsigned char> first(packet.begin(), packet.begin() + 4 * 255);
  std::vector<unsigned char> rest(packet.begin() + 4 * 255, packet.end());
  // The page's lacing with the first segment's length changed (built whole,
  // as above: inserting after a one-byte vector makes GCC 12 warn too).
  std::vector<unsigned char> lacing(page + 27, page + 27 + segments);
  lacing[0] = static_cast<unsigned char>(rest.size());
  rest.insert(rest.end(), ogg.begin() + static_cast<long>(body + comment), ogg.begin() + static_cast<long>(end));
  std::vector<unsigned char> out(ogg.begin(), ogg.begin() + static_cast<long>(second));
  for (const auto& part : {oggPage(ogg, 0, ~0ull, 1, {255, 255, 255, 255}, first),  // no packet ends here
                           oggPage(ogg, 1, 0, 2, lacing, rest)})
    out.insert(out.end(), part.begin(), part.end());
  out.insert(out.end(), ogg.begin() + static_cast<long>(end), ogg.end());
  return out;
}

struct HeaderCase {
  const char* name;
  std::vector<unsigned char> bytes;
  const char* cause;  // nullptr: it plays
};

// Lengths in the comment header are checked against the packet before the
// decoder allocates what they ask for; the packet is reassembled across pages.
TEST(MusicDecoding, CommentHeaderLengthsMustFitTheirPacket) {
  ScratchDirectory dir("comments");
  const std::vector<unsigned char> ogg = musictest::writeMusicFile(musictest::testSignal(2, 4410), 2);
  const size_t second = 27 + ogg[26] + ogg[27];  // the identification header fills the first page
  const size_t header = second + 27 + ogg[second + 26];
  ASSERT_EQ(std::string(ogg.begin() + static_cast<long>(header) + 1, ogg.begin() + static_cast<long>(header) + 7),
            "vorbis");
  const size_t vendorAt = header + 7;
  const size_t countAt = vendorAt + 4 + read32(ogg, vendorAt);
  ASSERT_EQ(read32(ogg, countAt), 1u);  // the encoder's own tag
  const size_t lengthAt = countAt + 4;
  const uint32_t length = read32(ogg, lengthAt);
  const std::vector<HeaderCase> cases = {
      {"as encoded", ogg, nullptr},
      {"comment header across two pages", commentAcrossPages(ogg, second), nullptr},
      {"vendor length near 2 GB", with32(ogg, vendorAt, 0x7ffffff0u), "comment header is corrupt"},
      {"comment count 2^32 - 1", with32(ogg, countAt, 0xffffffffu), "comment header is corrupt"},
      // The comment may take the framing bit that follows it, not a byte more.
      {"comment one byte past the packet", with32(ogg, lengthAt, length + 2), "comment header is corrupt"},
      {"cut inside the comment header",
       std::vector<unsigned char>(ogg.begin(), ogg.begin() + static_cast<long>(countAt)), "headers are cut short"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    musictest::writeBytes("music.ogg", c.bytes);
    configureMusic(offline());
    testing::internal::CaptureStderr();
    const bool started = startMusic();
    const std::string said = testing::internal::GetCapturedStderr();
    if (!c.cause) {
      EXPECT_TRUE(started) << said;
      EXPECT_EQ(playbackState().totalFrames, 4410);
    } else {
      EXPECT_FALSE(started);
      EXPECT_NE(said.find(std::string("does not decode as Ogg Vorbis: its ") + c.cause), std::string::npos) << said;
      EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
      restartMusic();
      musicFrameDrawn();
      EXPECT_EQ(musicPosition(), 735u);
    }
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
