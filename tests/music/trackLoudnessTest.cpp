// Every track the generator writes is mastered as streamed music is: -14 LUFS
// integrated (within 1 LU), true peak at or below -1 dBTP, no clipped
// samples, measured by FFmpeg's EBU R 128 filter on the encoded file, so that
// a change to the generator cannot make a track quietly louder or softer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/music/musicTestSupport.h"

namespace {

// The tracks, as the build lists them (comma-separated paths).
std::vector<std::string> generatedTracks() {
  std::vector<std::string> tracks;
  std::stringstream list(BRANTIVO_SHOW_TRACKS);
  for (std::string path; std::getline(list, path, ',');)
    if (!path.empty()) tracks.push_back(path);
  return tracks;
}

struct Loudness {
  double integrated = NAN;  // LUFS
  double truePeak = NAN;    // dBTP
  std::string log;
};

// The number after `label` in the part of the filter's summary that follows `heading`.
double summaryValue(const std::string& log, const std::string& heading, const std::string& label) {
  const size_t summary = log.rfind("Summary:");
  const size_t section = summary == std::string::npos ? summary : log.find(heading, summary);
  const size_t at = section == std::string::npos ? section : log.find(label, section);
  return at == std::string::npos ? NAN : std::strtod(log.c_str() + at + label.size(), nullptr);
}

Loudness measure(const std::string& path) {
  Loudness result;
  const std::string command =
      "ffmpeg -nostdin -nostats -hide_banner -i '" + path + "' -af ebur128=peak=true:framelog=verbose -f null - 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) result.log += buffer;
  const int status = pclose(pipe);
  // A filter that fails still prints a summary, of zeros.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
  result.integrated = summaryValue(result.log, "Integrated loudness:", "I:");
  result.truePeak = summaryValue(result.log, "True peak:", "Peak:");
  return result;
}

class GeneratedTrack : public ::testing::TestWithParam<std::string> {};

TEST_P(GeneratedTrack, IsAtStreamingLoudnessWithHeadroomAndNoClipping) {
  const std::string& path = GetParam();
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  const Loudness loudness = measure(path);
  ASSERT_FALSE(std::isnan(loudness.integrated) || std::isnan(loudness.truePeak))
      << "no measurement of " << path << ":\n"
      << loudness.log;
  std::printf("%s: %.1f LUFS integrated, true peak %.1f dBTP\n", path.c_str(), loudness.integrated, loudness.truePeak);
  EXPECT_NEAR(loudness.integrated, -14.0, 1.0) << "LUFS";
  EXPECT_LE(loudness.truePeak, -1.0) << "dBTP";

  std::ifstream in(path, std::ios::binary);
  const musictest::Decoded track = musictest::decode({std::istreambuf_iterator<char>(in), {}});
  ASSERT_GT(track.frames, 0);
  long clipped = 0;
  for (int16_t sample : track.pcm) clipped += sample >= 32767 || sample <= -32767;
  EXPECT_EQ(clipped, 0) << "samples at full scale";
}

// Tracks are named by their folder too: every show calls its own "music.ogg".
std::string trackName(const ::testing::TestParamInfo<std::string>& info) {
  const std::filesystem::path path(info.param);
  std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, GeneratedTrack, ::testing::ValuesIn(generatedTracks()), trackName);

}  // namespace
