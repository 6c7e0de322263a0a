// A render divided into segments and joined again: the segments' frames and
// names, the description a segment carries, and the whole path through GNU
// parallel and through a one-node Slurm cluster of the test's own, compared
// with the same range rendered whole. Small pictures and a few beats: every
// frame costs the show's targets at --scale on the CPU renderer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render/segment.h"
#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";
const std::string farmScript = std::string(BRANTIVO_SOURCE_DIR) + "/scripts/render-farm.sh";

// Beats 56 to 62 move the camera through the scene, so temporal
// antialiasing, motion blur and the delayed camera all carry history.
// Lossless video (--quality 0): a decoded frame is exactly what was drawn.
constexpr int width = 160, height = 68;
// The farm's segments draw 12 frames of pre-roll (of 43 in all).
const std::string rangeOptions = "--mode 160x68 --scale 0.25 --fps 15 --from 56 --to 62 --quality 0";
const std::string segmentOptions = rangeOptions + " --preroll 12";

// The sanitizer pass checks the join's reading of segment files (the table
// of refusals) and leaves the long runs through the engines to the normal pass.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// What the comparison needs of a video: its frames' times, its pictures as
// RGB and its sound as decoded 16-bit samples (through the ffmpeg tools).
struct Decoded {
  std::string frameTimes;
  std::vector<std::string> pictures;
  std::string sound;
};

Decoded decode(const fs::path& video) {
  Decoded d;
  const std::string q = "'" + video.string() + "'";
  // Key frames print their side data too: keep the times alone.
  const std::string probed =
      runCommand("ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 " + q).output;
  for (size_t at = 0; at < probed.size();) {
    const size_t end = std::min(probed.find_first_of(",\n", at), probed.size());
    if (end > at) d.frameTimes += probed.substr(at, end - at) + "\n";
    at = end + 1;
  }
  const fs::path rgb = video.string() + ".rgb", pcm = video.string() + ".pcm";
  runCommand("ffmpeg -y -v error -i " + q + " -map 0:v -f rawvideo -pix_fmt rgb24 '" + rgb.string() + "'");
  runCommand("ffmpeg -y -v error -i " + q + " -map 0:a -f s16le '" + pcm.string() + "'");
  const std::string pixels = fileText(rgb);
  const size_t frameBytes = static_cast<size_t>(width) * height * 3;
  for (size_t at = 0; at + frameBytes <= pixels.size(); at += frameBytes)
    d.pictures.push_back(pixels.substr(at, frameBytes));
  d.sound = fileText(pcm);
  fs::remove(rgb);
  fs::remove(pcm);
  return d;
}

double psnr(const std::string& a, const std::string& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    squares += d * d;
  }
  if (squares == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

class RenderFarm : public testing::Test {
 protected:
  static void SetUpTestSuite() { folder = freshFolder("farm"); }

  // The range rendered whole, once per test program, on first use.
  static void renderWhole() {
    if (!wholeRender.pictures.empty()) return;
    const PlayerRun whole =
        runPlayer("--render " + (folder / "whole.mp4").string() + " --quiet " + rangeOptions, showRoot);
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    wholeRender = decode(folder / "whole.mp4");
  }
  static void TearDownTestSuite() { fs::remove_all(folder); }

  // The joined file equals the whole render: the same frames at the same
  // times, the same sound sample for sample, the first segment's pictures
  // identical and every later one within 50 dB. Later segments start from a
  // pre-roll, not from frame 0, so their histories (temporal antialiasing
  // above all) differ in the last bits for a while.
  static void expectEqualsWhole(const fs::path& joined, int segments) {
    renderWhole();
    const Decoded d = decode(joined);
    ASSERT_FALSE(wholeRender.pictures.empty());
    EXPECT_EQ(d.frameTimes, wholeRender.frameTimes);
    ASSERT_EQ(d.pictures.size(), wholeRender.pictures.size());
    EXPECT_TRUE(d.sound == wholeRender.sound)
        << "sound: " << d.sound.size() << " bytes, whole " << wholeRender.sound.size();
    const long total = static_cast<long>(d.pictures.size());
    const long firstSeam = segmentFrames(total, 2, segments).first;
    double worstSeam = INFINITY, worst = INFINITY;
    long identical = 0;
    for (long k = 0; k < total; ++k) {
      const double p = psnr(d.pictures[k], wholeRender.pictures[k]);
      if (k < firstSeam) {
        EXPECT_EQ(p, INFINITY) << "frame " << k << " of the first segment differs";
      }
      EXPECT_GE(p, 50.0) << "frame " << k;
      bool atSeam = false;
      for (int i = 2; i <= segments; ++i) atSeam = atSeam || segmentFrames(total, i, segments).first == k;
      if (atSeam) worstSeam = std::min(worstSeam, p);
      worst = std::min(worst, p);
      identical += p == INFINITY;
    }
    std::printf("%s: %ld frames, %ld identical to the whole render's; worst seam %.1f dB, worst frame %.1f dB\n",
                joined.filename().c_str(), total, identical, worstSeam, worst);
  }

  static std::string farm(const std::string& options, const fs::path& out) {
    return "cd '" + showRoot + "' && '" + farmScript + "' --brantivo '" + BRANTIVO_BINARY + "' " + options + " '" +
           out.string() + "' -- " + segmentOptions;
  }

  static inline fs::path folder;
  static inline Decoded wholeRender;
};

TEST(Segments, FramesCoverTheRangeInOrder) {
  for (const long total : {1L, 7L, 10L, 3969L})
    for (const int count : {1, 3, 4, 7}) {
      if (count > total) continue;
      long next = 0;
      for (int i = 1; i <= count; ++i) {
        const SegmentFrames part = segmentFrames(total, i, count);
        EXPECT_EQ(part.first, next) << total << " frames, segment " << i << "/" << count;
        EXPECT_GE(part.end - part.first, total / count);
        EXPECT_LE(part.end - part.first, total / count + 1);
        next = part.end;
      }
      EXPECT_EQ(next, total);
    }
}

TEST(Segments, NamesAndTags) {
  EXPECT_EQ(segmentFileName("out/show.mp4", 3, 12), "out/show.segment-03-of-12.mp4");
  EXPECT_EQ(segmentFileName("show.mkv", 1, 1), "show.segment-1-of-1.mkv");
  EXPECT_EQ(unfinishedSegmentName("out/show.segment-03-of-12.mp4"), "out/show.segment-03-of-12.unfinished.mp4");

  const SegmentTag tag{2, 4, 100, 25, 50, 0.1, 140, 60, 1920, 1080, true, "0123456789abcdef"};
  const std::optional<SegmentTag> back = parseSegmentTag(formatSegmentTag(tag));
  ASSERT_TRUE(back);
  EXPECT_EQ(formatSegmentTag(*back), formatSegmentTag(tag));
  EXPECT_EQ(back->fromBeat, 0.1);
  const std::string good = formatSegmentTag(tag);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  for (const std::string& bad :
       {std::string(""), std::string("Lavf59"), replaced("index=2", "index=5"), replaced("index=2", "index=0"),
        replaced("first=25", "first=-1"), replaced("end=50", "end=25"), replaced("end=50", "end=101"),
        replaced("fps=60", "fps=0"), replaced("size=1920x1080", "size=1920"), replaced("size=1920x1080", "size=1x1"),
        replaced("from=0.1", "from=nan"), replaced("audio=none", "audio=loud"),
        replaced("show=0123456789abcdef", "show="), replaced("show=0123456789abcdef", std::string("show=\0\0x", 8)),
        replaced("count=4", "count=99999999999"), good + std::string(400, 'x')})
    EXPECT_FALSE(parseSegmentTag(bad)) << bad;
}

TEST_F(RenderFarm, FourSegmentsThroughGnuParallelEqualTheWholeRender) {
  if (sanitized) GTEST_SKIP() << "an end-to-end run, left to the normal pass";
  const fs::path out = folder / "parallel.mp4";
  const PlayerRun run = runCommand(farm("--segments 4 --jobs 2", out));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("0 of 4 segments"), std::string::npos) << run.output;
  expectEqualsWhole(out, 4);

  // A segment killed while it draws leaves only its unfinished file: the
  // join names it, and the same farm command renders that one alone. The
  // killed run has a longer range (beats 60 to 100), so that it is surely
  // still drawing when the kill lands.
  const fs::path second = segmentFileName(out.string(), 2, 4);
  fs::remove(second);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(showRoot.c_str()) != 0) _exit(127);
    execl(BRANTIVO_BINARY, "brantivo", "--render", out.c_str(), "--segment", "2/4", "--quiet", "--mode", "160x68",
          "--scale", "0.25", "--fps", "15", "--from", "60", "--to", "100", "--quality", "0",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  const fs::path unfinished = unfinishedSegmentName(second.string());
  for (int i = 0; i < 600 && !fs::exists(unfinished); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(fs::exists(unfinished));
  ASSERT_FALSE(fs::exists(second));

  const fs::path joined = folder / "refused.mp4";
  std::string segments;
  for (int i = 1; i <= 4; ++i) segments += " " + segmentFileName(out.string(), i, 4);
  const PlayerRun refused = runPlayer("--join " + joined.string() + segments, showRoot);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.output.find(second.string() + ": unfinished"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(joined));

  // Rerun through GNU parallel's host list (':' is this machine), as for
  // hosts that share the folder.
  const PlayerRun again = runCommand(farm("--segments 4 --sshlogin :", out));
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.output.find("3 of 4 segments"), std::string::npos) << again.output;
  expectEqualsWhole(out, 4);
}

// Segments that do not make one render are refused, before anything is
// written, with one line naming the file. Cheap segments: no pre-roll.
TEST_F(RenderFarm, JoinRefusesSegmentsThatDoNotBelong) {
  const fs::path f = folder / "refusals";
  const std::string small = " --quiet --scale 0.25 --fps 5 --from 56";
  const std::string hello = std::string(BRANTIVO_SOURCE_DIR) + "/examples/hello-tunnel/show.json";
  for (const std::string& run : {std::string("s.mp4 --segment 1/2 --preroll 0 --to 58 --mode 64x28"),
                                 std::string("s.mp4 --segment 2/2 --preroll 0 --to 58 --mode 64x28"),
                                 std::string("range.mp4 --segment 2/2 --preroll 0 --to 59 --mode 64x28"),
                                 std::string("size.mp4 --segment 2/2 --preroll 0 --to 58 --mode 96x40"),
                                 std::string("plain.mp4 --to 58 --mode 64x28")}) {
    const PlayerRun r = runPlayer("--render " + (f / run).string() + small, showRoot);
    ASSERT_EQ(r.exitCode, 0) << run << "\n" << r.output;
  }
  const std::string one = (f / "s.segment-1-of-2.mp4").string(), two = (f / "s.segment-2-of-2.mp4").string();
  std::ofstream(f / "text.mp4") << "not a video";
  const std::string segment = fileText(two);
  std::ofstream(f / "cut.segment-2-of-2.mp4", std::ios::binary) << segment.substr(0, segment.size() * 3 / 4);
  const PlayerRun whole =
      runPlayer("--join " + (f / "good.mp4").string() + " " + two + " " + one + " --quiet", showRoot);
  ASSERT_EQ(whole.exitCode, 0) << "the segments in any order: " << whole.output;

  const struct {
    std::string segments;
    std::string says;
  } cases[] = {
      {one + " " + (f / "none.mp4").string(), (f / "none.mp4").string() + ": missing"},
      {one + " " + (f / "text.mp4").string(), (f / "text.mp4").string() + ": not a video file"},
      {one + " " + (f / "plain.mp4").string(), "plain.mp4: not a segment of a render"},
      {one + " " + (f / "range.segment-2-of-2.mp4").string(),
       "range.segment-2-of-2.mp4: from another render (beats 56 to 59"},
      {one + " " + (f / "size.segment-2-of-2.mp4").string(), "size.segment-2-of-2.mp4: from another render"},
      {one + " " + two + " --show " + hello, "s.segment-1-of-2.mp4: drawn from another show"},
      {one, "s.segment-1-of-2.mp4: segment 1 of 2, but 1 segments were given"},
      {one + " " + one, "are both segment 1"},
      {one + " " + (f / "cut.segment-2-of-2.mp4").string(), "cut.segment-2-of-2.mp4: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const fs::path out = f / "joined.mp4";
    const PlayerRun r = runPlayer("--join " + out.string() + " " + c.segments, showRoot);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(fs::exists(out));
  }
}

// Two runs of one farm command around a change of the show: the second
// draws every segment again (each was drawn from the old show) and joins
// them; a third, with nothing changed, keeps them all. Each segment's
// messages and the join's are in logs beside the output.
TEST_F(RenderFarm, AChangedShowIsDrawnAgainAndLogsGoBesideTheOutput) {
  if (sanitized) GTEST_SKIP() << "an end-to-end run, left to the normal pass";
  const fs::path f = folder / "changed";
  fs::create_directories(f);
  const fs::path show = f / "show.json";
  const std::string original = fileText(std::string(BRANTIVO_SOURCE_DIR) + "/examples/hello-tunnel/show.json");
  std::ofstream(show) << original;
  const fs::path out = f / "tunnel.mp4";
  const std::string command = "cd '" + showRoot + "' && '" + farmScript + "' --brantivo '" + BRANTIVO_BINARY +
                              "' --segments 2 --jobs 2 '" + out.string() + "' -- --show '" + show.string() +
                              "' --audio none --mode 64x28 --scale 0.25 --fps 5 --from 2 --to 4 --preroll 0";
  const fs::path first = segmentFileName(out.string(), 1, 2), second = segmentFileName(out.string(), 2, 2);
  struct stat before[2], after[2];

  const PlayerRun drawn = runCommand(command);
  ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
  ASSERT_TRUE(fs::exists(out));
  for (const char* log : {"tunnel.segment-1.log", "tunnel.segment-2.log", "tunnel.join.log"})
    EXPECT_TRUE(fs::exists(f / log)) << log << "\n" << drawn.output;
  EXPECT_NE(fileText(f / "tunnel.segment-2.log").find("wrote " + second.string()), std::string::npos)
      << fileText(f / "tunnel.segment-2.log");
  EXPECT_NE(fileText(f / "tunnel.join.log").find("joined 2 segments"), std::string::npos);
  ASSERT_EQ(stat(first.c_str(), &before[0]), 0);
  ASSERT_EQ(stat(second.c_str(), &before[1]), 0);

  std::string edited = original;
  edited.replace(edited.find("Hello tunnel"), 12, "Hello again!");
  std::ofstream(show) << edited;
  fs::remove(out);
  const PlayerRun redrawn = runCommand(command);
  ASSERT_EQ(redrawn.exitCode, 0) << redrawn.output << fileText(f / "tunnel.join.log");
  EXPECT_NE(redrawn.output.find("2 of 2 segments"), std::string::npos) << redrawn.output;
  EXPECT_TRUE(fs::exists(out));
  ASSERT_EQ(stat(first.c_str(), &after[0]), 0);
  ASSERT_EQ(stat(second.c_str(), &after[1]), 0);
  for (int i = 0; i < 2; ++i) EXPECT_NE(after[i].st_ino, before[i].st_ino) << "segment " << i + 1 << " kept";

  const PlayerRun kept = runCommand(command);
  ASSERT_EQ(kept.exitCode, 0) << kept.output;
  for (int i = 0; i < 2; ++i) {
    struct stat again;
    ASSERT_EQ(stat((i ? second : first).c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, after[i].st_ino) << "segment " << i + 1 << " drawn again";
  }
  EXPECT_NE(fileText(f / "tunnel.segment-1.log").find("already drawn from this show with these options; kept"),
            std::string::npos)
      << fileText(f / "tunnel.segment-1.log");
}

// A segment's B-frames can need a longer reorder delay than the segment
// before it left room for: here the first segment (two frames) is decoded
// in order and the second starts with a B-frame. The join gives every
// segment the longest delay, so they follow one another.
TEST_F(RenderFarm, ALaterSegmentMayNeedALongerReorderDelay) {
  const fs::path f = folder / "reorder";
  const std::string options = " --quiet --mode 64x32 --scale 0.25 --fps 10 --from 5 --to 6.05 --preroll 0 --audio none";
  std::string segments;
  for (int i = 1; i <= 2; ++i) {
    const PlayerRun r =
        runPlayer("--render " + (f / "s.mp4").string() + " --segment " + std::to_string(i) + "/2" + options, showRoot);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    segments += " '" + segmentFileName((f / "s.mp4").string(), i, 2) + "'";
  }
  // The fixture holds what it is for: the second segment's packets are not
  // in presentation order.
  const std::string order =
      runCommand("ffprobe -v error -show_entries packet=pts -of csv=p=0" + segments.substr(segments.rfind(' '))).output;
  std::vector<long> times;
  for (const char* at = order.c_str(); *at;) {
    char* end = nullptr;
    times.push_back(std::strtol(at, &end, 10));
    at = *end ? end + 1 : end;
  }
  EXPECT_FALSE(std::is_sorted(times.begin(), times.end())) << order;
  const PlayerRun joined = runPlayer("--join " + (f / "joined.mp4").string() + segments + " --quiet", showRoot);
  ASSERT_EQ(joined.exitCode, 0) << joined.output;
  // Key frames print their side data after a comma: keep the times alone.
  const std::string shown = runCommand("ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 '" +
                                       (f / "joined.mp4").string() + "' | cut -d, -f1 | grep .")
                                .output;
  EXPECT_EQ(shown, "0.000000\n0.100000\n0.200000\n0.300000\n0.400000\n");
}

// A one-node Slurm of the test's own: munge, slurmctld and slurmd, with
// every file in a temporary folder and private ports; stopped by their pid
// files when the test ends.
class OwnSlurm {
 public:
  explicit OwnSlurm(const fs::path& folder) : folder(folder) {}
  ~OwnSlurm() { stop(); }

  // Empty when the cluster runs; otherwise what went wrong.
  std::string start() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string name = host;
    name = name.substr(0, name.find('.'));
    for (const char* d : {"state", "spool", "log"}) fs::create_directories(folder / d);
    const fs::path key = folder / "munge.key";
    {
      std::ofstream out(key, std::ios::binary);
      std::random_device random;
      for (int i = 0; i < 1024; ++i) out.put(static_cast<char>(random()));
    }
    chmod(key.c_str(), 0400);
    socket = (folder / "munge.socket").string();
    const PlayerRun munge =
        runCommand("munged --key-file='" + key.string() + "' --socket='" + socket + "' --pid-file='" +
                   (folder / "munged.pid").string() + "' --log-file='" + (folder / "log/munged.log").string() +
                   "' --seed-file='" + (folder / "munged.seed").string() + "' -f");
    if (munge.exitCode != 0) return "munged: " + munge.output;
    const int port = 20000 + static_cast<int>(getpid() % 10000) * 2;
    std::ofstream conf(folder / "slurm.conf");
    conf << "ClusterName=brantivo-test\nSlurmctldHost=" << name << "\nSlurmUser=root\nAuthType=auth/munge\n"
         << "AuthInfo=socket=" << socket << "\nCredType=cred/munge\nStateSaveLocation=" << (folder / "state").string()
         << "\nSlurmdSpoolDir=" << (folder / "spool").string()
         << "\nSlurmctldPidFile=" << (folder / "slurmctld.pid").string()
         << "\nSlurmdPidFile=" << (folder / "slurmd.pid").string()
         << "\nSlurmctldLogFile=" << (folder / "log/slurmctld.log").string()
         << "\nSlurmdLogFile=" << (folder / "log/slurmd.log").string() << "\nSlurmctldPort=" << port
         << "\nSlurmdPort=" << port + 1
         << "\nProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nSelectType=select/cons_tres\n"
         << "SelectTypeParameters=CR_Core\nJobAcctGatherType=jobacct_gather/none\nReturnToService=2\n"
         << "MpiDefault=none\nNodeName=" << name << " CPUs=2 RealMemory=4000 State=UNKNOWN\n"
         << "PartitionName=render Nodes=" << name << " Default=YES MaxTime=INFINITE State=UP\n";
    conf.close();
    setenv("SLURM_CONF", (folder / "slurm.conf").c_str(), 1);
    const PlayerRun controller = runCommand("slurmctld -c");
    if (controller.exitCode != 0) return "slurmctld: " + controller.output + fileText(folder / "log/slurmctld.log");
    const PlayerRun node = runCommand("slurmd");
    if (node.exitCode != 0) return "slurmd: " + node.output + fileText(folder / "log/slurmd.log");
    for (int i = 0; i < 600; ++i) {
      const std::string state = runCommand("sinfo -h -o %t").output;
      if (state.rfind("idle", 0) == 0) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "the node never became idle: " + fileText(folder / "log/slurmd.log");
  }

  void stop() {
    for (const char* pidFile : {"slurmd.pid", "slurmctld.pid", "munged.pid"}) {
      const std::string text = fileText(folder / pidFile);
      const pid_t pid = static_cast<pid_t>(std::atol(text.c_str()));
      if (pid <= 1) continue;
      kill(pid, SIGTERM);
      for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (kill(pid, 0) == 0) kill(pid, SIGKILL);
      fs::remove(folder / pidFile);
    }
    unsetenv("SLURM_CONF");
  }

 private:
  fs::path folder;
  std::string socket;
};

TEST_F(RenderFarm, FourSegmentsAsASlurmArrayEqualTheWholeRender) {
  if (sanitized) GTEST_SKIP() << "an end-to-end run, left to the normal pass";
  if (geteuid() != 0) GTEST_SKIP() << "a Slurm of the test's own runs its daemons as root";
  OwnSlurm slurm(folder / "slurm");
  const std::string problem = slurm.start();
  ASSERT_EQ(problem, "") << "the test's own Slurm did not start";
  const fs::path out = folder / "slurm.mp4";
  const PlayerRun run = runCommand(farm("--engine slurm --segments 4 --wait", out));
  ASSERT_EQ(run.exitCode, 0) << run.output << fileText(folder / "slurm.join.log");
  EXPECT_NE(run.output.find("as array job"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the join as job"), std::string::npos) << run.output;
  expectEqualsWhole(out, 4);
}

}  // namespace
