// The Windows player under wine: the real brantivo.exe on a private X display,
// with a PulseAudio daemon of its own (its own runtime directory and socket)
// and a wine prefix of this build folder, booted once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <stb/stb_image.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "tests/support/privatePulse.h"
#include "tests/support/virtualDisplay.h"

namespace fs = std::filesystem;

namespace {

const std::string buildDir = BRANTIVO_BUILD_DIR;

int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ProcessRun {
  int exitCode = -1;
  std::string output;
};

ProcessRun capture(const std::string& command) {
  ProcessRun run;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

std::string folderOf(const std::string& arch) { return buildDir + "/windows-" + arch + "/Brantivo-windows-" + arch; }

// Shared by every test of the program: one display, one sound server, one prefix.
struct WineStage {
  VirtualDisplay display{640, 480};
  PrivatePulse pulse;
  std::string prefix = buildDir + "/windows-wine";
  std::string problem;

  std::string environment() const {
    return "env DISPLAY=" + display.name() + " WINEPREFIX=" + prefix +
           " WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all " + pulse.environment;
  }
  WineStage() {
    if (!display.ok())
      problem = "Xvfb did not start";
    else if (!pulse.ok)
      problem = "pulseaudio did not start with a null sink";
    // Booting a prefix takes long and must happen once, whoever comes first.
    // wineboot returns before the wine server has written the registry
    // files; waiting for the server to end makes the prefix whole.
    else if (shell("flock " + prefix + ".lock sh -c 'test -f " + prefix + "/system.reg || { " + environment() + " " +
                   wineFor("x64") + " wineboot -i >/dev/null 2>&1 && " + environment() +
                   " /usr/lib/wine/wineserver -w; }'") != 0 ||
             !fs::exists(prefix + "/system.reg"))
      problem = "wine64 cannot boot a prefix on this machine";
  }
  ~WineStage() { shell("WINEPREFIX=" + prefix + " /usr/lib/wine/wineserver -k >/dev/null 2>&1"); }

  static std::string wineFor(const std::string& arch) {
    return "/usr/lib/wine/" + std::string(arch == "x86" ? "wine" : "wine64");
  }
  // Why this machine cannot run the program of an architecture; empty when it can.
  static std::string cannotRun(const std::string& arch) {
    if (arch == "x86" && shell("/lib/ld-linux.so.2 --version >/dev/null 2>&1") != 0)
      return "this machine runs no 32-bit x86 code, so 32-bit wine cannot start";
    return fs::exists(wineFor(arch)) ? "" : wineFor(arch) + " is not installed";
  }
};
WineStage* stage = nullptr;

class WindowsPlayer : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    if (!stage && WineStage::cannotRun("x64").empty()) stage = new WineStage;
  }
  static void TearDownTestSuite() {
    delete stage;
    stage = nullptr;
  }
  void SetUp() override {
    const std::string reason = WineStage::cannotRun(GetParam());
    if (!reason.empty()) GTEST_SKIP() << reason;
    ASSERT_TRUE(stage);
    if (!stage->problem.empty()) GTEST_SKIP() << stage->problem;
    ASSERT_TRUE(fs::exists(exe())) << exe() << " is missing: cmake --build build --target windows";
  }
  // A player left running by a failed case would hold the display: end every
  // process of this prefix (and only those).
  void TearDown() override {
    if (stage && HasFailure()) shell("WINEPREFIX=" + stage->prefix + " /usr/lib/wine/wineserver -k >/dev/null 2>&1");
  }
  std::string exe() const { return folderOf(GetParam()) + "/brantivo.exe"; }
  // The program in `directory` where a scratch folder holds a copy of it
  // (so that the files beside it are the test's), else the built one.
  std::string command(const std::string& arguments, const std::string& directory,
                      const std::string& extraEnvironment = "") const {
    const fs::path copy = fs::path(directory) / "brantivo.exe";
    const std::string program = fs::exists(copy) ? copy.string() : exe();
    return "cd '" + directory + "' && " + stage->environment() + " " + extraEnvironment + " timeout 600 " +
           WineStage::wineFor(GetParam()) + " '" + program + "' " + arguments;
  }
  // Starts the player in the background; its exit code lands in `status`.
  void start(const std::string& arguments, const std::string& directory, const std::string& status,
             const std::string& extraEnvironment = "") const {
    fs::remove(status);
    ASSERT_EQ(shell("(" + command(arguments, directory, extraEnvironment) + " >'" + status + ".out' 2>&1; echo $? >'" +
                    status + "') &"),
              0);
  }
  static int exitCode(const std::string& status) {
    int code = -1;
    std::ifstream in(status);
    return in >> code ? code : -1;
  }
  static bool waitForExit(const std::string& status, int seconds) {
    for (int k = 0; k < seconds * 10 && exitCode(status) < 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return exitCode(status) >= 0;
  }
  std::string xdotool(const std::string& arguments) const {
    return "env DISPLAY=" + stage->display.name() + " xdotool " + arguments + " >/dev/null 2>&1";
  }
  // A scratch copy of the show's folder, without music.ogg unless asked. The
  // program is copied in too: it also looks for its files beside itself, and
  // there only the test's files must be found.
  fs::path scratch(const std::string& name, bool withMusic) const {
    const fs::path dir = fs::path(buildDir) / ("windows-test-" + GetParam() + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(exe(), dir / "brantivo.exe");
    fs::copy(folderOf(GetParam()) + "/data", dir / "data", fs::copy_options::recursive);
    if (withMusic) fs::copy_file(folderOf(GetParam()) + "/music.ogg", dir / "music.ogg");
    return dir;
  }
};

// The Windows player's windows.png and the Linux player's linux.png in
// `dir`, 640x360, are the same picture but for the last bits of the drawing.
void expectSamePicture(const fs::path& dir) {
  int w1, h1, w2, h2, n;
  unsigned char* a = stbi_load((dir / "windows.png").c_str(), &w1, &h1, &n, 3);
  unsigned char* b = stbi_load((dir / "linux.png").c_str(), &w2, &h2, &n, 3);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(w1, 640);
  ASSERT_EQ(h1, 360);
  ASSERT_EQ(w2, w1);
  ASSERT_EQ(h2, h1);
  double total = 0;
  long far = 0;
  long lit = 0;
  for (int i = 0; i < w1 * h1 * 3; ++i) {
    const int d = std::abs(a[i] - b[i]);
    total += d;
    far += d > 24;
    lit += a[i] > 16;
  }
  stbi_image_free(a);
  stbi_image_free(b);
  const double mean = total / (w1 * h1 * 3);
  ::testing::Test::RecordProperty("meanAbsoluteDifference", std::to_string(mean));
  std::printf("screenshot difference: mean %.3f of 255, %.4f%% of samples off by more than 24\n", mean,
              100.0 * far / (w1 * h1 * 3));
  EXPECT_GT(lit, w1 * h1 / 4) << "the Windows picture is mostly black";
  EXPECT_LT(mean, 2.0);
  EXPECT_LT(far, w1 * h1 * 3 / 200);
}

INSTANTIATE_TEST_SUITE_P(Arch, WindowsPlayer, ::testing::Values("x64", "x86"));

// The mode dialog comes first; Enter takes its selection and the show starts
// full screen; Escape during the show ends it with exit code 0.
TEST_P(WindowsPlayer, DialogThenShowThenEscape) {
  const std::string status = buildDir + "/windows-test-" + GetParam() + "-dialog.status";
  start("", folderOf(GetParam()), status);
  const std::string dialog = stage->display.waitForWindow("Choose!", 120000);
  ASSERT_FALSE(dialog.empty()) << "no window titled Choose! appeared";
  // A key sent before wine has mapped the dialog is lost: press until the show window is there.
  std::string window;
  for (int k = 0; k < 12 && window.empty(); ++k) {
    shell("timeout 20 " + xdotool("windowfocus --sync " + dialog + " key Return"));
    window = stage->display.waitForWindow("Brantivo", 10000);
  }
  ASSERT_FALSE(window.empty()) << "no window titled Brantivo appeared after Enter";
  // An Escape taken by the loading screen's pump only queues the quit, so
  // keep pressing until the show has ended.
  for (int k = 0; k < 600 && exitCode(status) < 0; ++k) {
    shell("timeout 20 " + xdotool("windowfocus --sync " + window + " key Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(exitCode(status), 0);
}

// --watch through ReadDirectoryChangesW: a show file saved in place, then
// through a rename, is reloaded; a broken save is reported and the show plays on.
TEST_P(WindowsPlayer, WatchReloadsTheShowFile) {
  const fs::path dir = scratch("watch", false);
  auto show = [&](const char* colour, const char* output) {
    return std::string(R"({"brantivoShow": 1, "music": "none.ogg", "endTime": 100000, "output": ")") + output +
           R"(", "nodes": [{"id": "window", "type": "ClearNode", "inputs": [)" + colour +
           R"(, {"type": "int", "value": 1}, {"type": "framebuffer", "link": -31337, "value": 0},
           {"type": "int", "value": 1920}, {"type": "int", "value": 810}], "outputs": [{"type": "framebuffer",
           "mirror": 4}, {"type": "int", "mirror": 5}, {"type": "int", "mirror": 6}]}]})";
  };
  std::ofstream(dir / "show.json") << show("1, 0, 0", "window");
  const std::string status = (dir / "watch.status").string();
  start("--mode 320x180 --windowed --audio none --show show.json --watch", dir.string(), status);
  auto output = [&] {
    std::ifstream out(status + ".out");
    return std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  };
  auto waitFor = [&](const std::string& part, std::size_t count) {
    for (int k = 0; k < 1800; ++k) {
      std::size_t found = 0;
      const std::string text = output();
      for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
      if (found >= count) return true;
      if (exitCode(status) >= 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  ASSERT_TRUE(waitFor("for changes", 1)) << output();
  std::ofstream(dir / "show.json") << show("0, 0, 1", "window");
  EXPECT_TRUE(waitFor("reloaded show.json", 1)) << output();
  std::ofstream(dir / "show.json.tmp") << show("0, 1, 0", "window");
  fs::rename(dir / "show.json.tmp", dir / "show.json");
  EXPECT_TRUE(waitFor("reloaded show.json", 2)) << output();
  std::ofstream(dir / "show.json") << show("0, 1, 0", "windo");
  EXPECT_TRUE(waitFor("no node is named \"windo\"", 1)) << output();
  const std::string window = stage->display.waitForWindow("Brantivo", 10000);
  for (int k = 0; k < 120 && exitCode(status) < 0; ++k) {
    shell("timeout 20 " + xdotool("windowfocus --sync " + window + " key Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(exitCode(status), 0) << output();
}

// The transport keys through the Win32 window procedure: with --controls,
// Space pauses picture and clock and Right moves them to the next beat;
// without it the same keys change nothing.
TEST_P(WindowsPlayer, TransportKeysWorkOnlyWithControls) {
  const fs::path dir = scratch("transport", true);
  // Red is the beat: 0 at beat 0, 255 at beat 64.
  std::ofstream(dir / "show.json") << R"({"brantivoShow": 1, "music": "music.ogg", "endTime": 64,
    "output": "window", "nodes": [
    {"id": "time", "type": "MusicTimeNode", "outputs": ["float"]},
    {"id": "ramp", "type": "TimelineNode", "inputs": [{"link": {"node": "time", "output": 0}}, 0],
     "outputs": ["float"], "clips": [{"start": 0, "length": 64, "interpolation": "linear", "combine": "set",
     "tracks": [{"target": 0, "components": 1, "keys": [{"time": 0, "values": [0]}, {"time": 64, "values": [1]}]}]}]},
    {"id": "window", "type": "ClearNode", "inputs": [{"link": {"node": "ramp", "output": 0}}, 0, 0,
     {"type": "int", "value": 1}, {"type": "framebuffer", "link": -31337, "value": 0},
     {"type": "int", "value": 1920}, {"type": "int", "value": 810}],
     "outputs": [{"type": "framebuffer", "mirror": 4}, {"type": "int", "mirror": 5}, {"type": "int", "mirror": 6}]}]})";
  for (const bool controls : {true, false}) {
    SCOPED_TRACE(controls ? "with --controls" : "without --controls");
    const std::string status = (dir / (controls ? "controls.status" : "plain.status")).string();
    start(std::string("--mode 160x90 --windowed --show show.json") + (controls ? " --controls" : ""), dir.string(),
          status);
    auto output = [&] {
      std::ifstream out(status + ".out");
      return std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    };
    const std::string window = stage->display.waitForWindow("Brantivo", 120000);
    ASSERT_FALSE(window.empty()) << output();
    int left = 0, top = 0;
    const ProcessRun geometry =
        capture("env DISPLAY=" + stage->display.name() + " xdotool getwindowgeometry --shell " + window);
    std::sscanf(geometry.output.c_str() + geometry.output.find("X="), "X=%d", &left);
    std::sscanf(geometry.output.c_str() + geometry.output.find("Y="), "Y=%d", &top);
    const std::string png = (dir / "pixel.png").string();
    auto red = [&] {
      shell("ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 8x8 -i " + stage->display.name() + "+" +
            std::to_string(left + 76) + "," + std::to_string(top + 41) + " -frames:v 1 " + png);
      int w = 0, h = 0, n = 0;
      unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 3);
      const int r = data ? data[0] : -1;
      stbi_image_free(data);
      return r;
    };
    auto key = [&](const char* name) {
      shell("timeout 20 " + xdotool("windowfocus --sync " + window + " key " + name));
    };
    // The show plays: its red rises.
    const int first = red();
    for (int k = 0; k < 200 && red() <= first; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    key("space");
    auto beatSaid = [&](const std::string& part, std::size_t n) {
      for (int k = 0; k < 200; ++k) {
        const std::string text = output();
        std::size_t at = std::string::npos, found = 0;
        for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++found, at = p;
        if (found >= n) return std::atof(text.c_str() + at + part.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return -1.0;
    };
    if (controls) {
      const double paused = beatSaid("paused at beat ", 1);
      ASSERT_GE(paused, 0) << output();
      const int held = red();
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      EXPECT_EQ(red(), held) << "the picture moved while paused";
      key("Right");
      const double next = beatSaid("paused at beat ", 2);
      EXPECT_EQ(next, std::floor(paused + 1.0 / 64) + 1) << output();
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      EXPECT_NEAR(red(), std::lround(next / 64 * 255), 2) << "the picture is not at the beat sought";
    } else {
      const int before = red();
      key("Right");
      key("l");
      for (int k = 0; k < 100 && red() <= before; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_GT(red(), before) << "a key paused the show";
      EXPECT_EQ(output().find("at beat"), std::string::npos) << output();
    }
    for (int k = 0; k < 120 && exitCode(status) < 0; ++k) {
      key("Escape");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(exitCode(status), 0) << output();
  }
}

// "Argh." ends the program with exit code 0 before any show window exists.
TEST_P(WindowsPlayer, ArghEndsTheProgram) {
  const std::string status = buildDir + "/windows-test-" + GetParam() + "-argh.status";
  start("", folderOf(GetParam()), status);
  const std::string dialog = stage->display.waitForWindow("Choose!", 120000);
  ASSERT_FALSE(dialog.empty()) << "no window titled Choose! appeared";
  // Without a window manager wine's X window is the dialog's client area,
  // 100 x 50 dialog units; the button's centre is at (75, 37.5) of them.
  const ProcessRun geometry =
      capture("DISPLAY=" + stage->display.name() + " xdotool getwindowgeometry --shell " + dialog);
  int width = 0, height = 0;
  std::sscanf(geometry.output.substr(geometry.output.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
  std::sscanf(geometry.output.substr(geometry.output.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
  ASSERT_GT(width, 0);
  const std::string click = "mousemove --window " + dialog + " " + std::to_string(width * 75 / 100) + " " +
                            std::to_string(height * 75 / 100) + " click 1";
  for (int k = 0; k < 10 && !waitForExit(status, 5); ++k) shell("timeout 20 " + xdotool(click));
  ASSERT_TRUE(waitForExit(status, 60)) << "the program did not end after Argh.";
  EXPECT_EQ(exitCode(status), 0);
  EXPECT_TRUE(stage->display.waitForWindow("Brantivo", 100).empty());
}

// Without music.ogg the player says so and plays silently; --frames still
// ends it. A screenshot run's silent clock steps with drawn frames, so its
// first frame is drawn at the start beat however long wine took to start,
// and matches the Linux headless player's first frame of the same beat and
// size (both draw through Mesa).
TEST_P(WindowsPlayer, WindowedScreenshotMatchesLinuxHeadless) {
  const fs::path dir = scratch("screenshot", false);
  const ProcessRun windows =
      capture(command("--mode 640x360 --windowed --start 10 --frames 1 --screenshot windows.png", dir.string()));
  ASSERT_EQ(windows.exitCode, 0) << windows.output;
  EXPECT_NE(windows.output.find("no music, the show plays silently: \"music.ogg\" cannot be opened"), std::string::npos)
      << windows.output;
  const ProcessRun native = capture("cd '" + dir.string() + "' && " + BRANTIVO_BINARY +
                                    " --headless --mode 640x360 --start 10 --frames 1 --screenshot linux.png");
  ASSERT_EQ(native.exitCode, 0) << native.output;

  expectSamePicture(dir);
}

// A show file plays on Windows as on Linux: the example show, its music and
// its picture in a folder of their own, named with '/' on the command line.
TEST_P(WindowsPlayer, ShowFileMatchesLinuxHeadless) {
  const fs::path dir = scratch("show-file", false);
  fs::copy(std::string(BRANTIVO_SOURCE_DIR) + "/examples/afterglow", dir / "afterglow", fs::copy_options::recursive);
  const std::string frame = " --mode 640x360 --audio none --start 9 --frames 1 --screenshot ";
  const ProcessRun windows =
      capture(command("--show afterglow/show.json --windowed" + frame + "windows.png", dir.string()));
  ASSERT_EQ(windows.exitCode, 0) << windows.output;
  const ProcessRun native = capture("cd '" + dir.string() + "' && " + BRANTIVO_BINARY +
                                    " --show afterglow/show.json --headless" + frame + "linux.png");
  ASSERT_EQ(native.exitCode, 0) << native.output;
  expectSamePicture(dir);
}

// A show with a program of its own draws on Windows as on Linux, and its
// check builds the program there too.
TEST_P(WindowsPlayer, ShowWithItsOwnProgramMatchesLinuxHeadless) {
  const fs::path dir = scratch("own-program", false);
  {
    std::ofstream stage(dir / "rings.frag.glsl");
    stage << "#version 430\n#include \"lib/hashNoise.glsl\"\nin vec2 texcoord;\nlayout(location = 0) out vec4 out0;\n"
             "uniform vec3 color = vec3(1.0, 0.6, 0.2);\nuniform float density = 9.0;\n"
             "void main() { float r = length(texcoord - 0.5);\n"
             "  out0 = vec4(color * (0.5 + 0.5 * cos(r * density * 6.2831853)), 1.0); }\n";
    std::ofstream show(dir / "show.json");
    show << R"({"brantivoShow": 1, "music": "music.ogg", "endTime": 8, "output": "screen",
 "programs": [{"name": "Rings", "fragment": "rings.frag.glsl"}],
 "nodes": [
  {"id": "rings", "type": "PassNode", "inputs": {"program": "Rings", "width": 320, "height": 135},
   "parameters": {"color": [0.3, 0.7, 1]}, "outputs": ["texture"]},
  {"id": "window", "type": "ClearNode", "inputs": {"depth": 1, "framebuffer": {"link": -31337, "value": 0}, "width": 1920, "height": 810},
   "outputs": [{"type": "framebuffer", "mirror": "framebuffer"}, {"type": "int", "mirror": "width"}, {"type": "int", "mirror": "height"}]},
  {"id": "screen", "type": "ScreenPassNode",
   "inputs": {"program": "BlendModes", "framebuffer": {"link": {"node": "window", "output": 0}},
              "width": {"link": {"node": "window", "output": 1}}, "height": {"link": {"node": "window", "output": 2}}},
   "parameters": {"in0": {"link": {"node": "rings", "output": 0}}, "in1": {"link": {"node": "rings", "output": 0}}, "Blend": 0.5},
   "outputs": [{"type": "framebuffer", "mirror": "framebuffer"}, {"type": "int", "mirror": "width"}, {"type": "int", "mirror": "height"}]}
 ]})";
  }
  const std::string frame = " --mode 640x360 --audio none --frames 1 --screenshot ";
  const ProcessRun windows = capture(command("--show show.json --windowed" + frame + "windows.png", dir.string()));
  ASSERT_EQ(windows.exitCode, 0) << windows.output;
  const ProcessRun native =
      capture("cd '" + dir.string() + "' && " + BRANTIVO_BINARY + " --show show.json --headless" + frame + "linux.png");
  ASSERT_EQ(native.exitCode, 0) << native.output;
  expectSamePicture(dir);
  const ProcessRun check = capture(command("--check --show show.json", dir.string()));
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_NE(check.output.find("show.json: no faults (3 nodes, 1 program of its own, 0 pictures)"), std::string::npos)
      << check.output;
}

std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The exports replace files that are there (a rename over an existing file,
// which Windows does only when asked), refuse a folder under the name, and
// leave no unfinished file behind; what they write is the Linux player's.
TEST_P(WindowsPlayer, ExportsReplaceOldFilesAndRefuseAFolder) {
  const fs::path dir = scratch("export", false);
  std::ofstream(dir / "show.json") << "old";
  fs::create_directories(dir / "shaders");
  std::ofstream(dir / "shaders" / "prelude.glsl") << "old";
  fs::create_directories(dir / "folder.json");
  const ProcessRun show = capture(command("--export-show show.json", dir.string()));
  EXPECT_EQ(show.exitCode, 0) << show.output;
  const ProcessRun shaders = capture(command("--export-shaders shaders", dir.string()));
  EXPECT_EQ(shaders.exitCode, 0) << shaders.output;
  const ProcessRun folder = capture(command("--export-show folder.json", dir.string()));
  EXPECT_EQ(folder.exitCode, 1) << folder.output;
  EXPECT_NE(folder.output.find("cannot write 'folder.json': it is a folder"), std::string::npos) << folder.output;
  const ProcessRun native = capture("cd '" + dir.string() + "' && " + BRANTIVO_BINARY +
                                    " --export-show linux.json && " + BRANTIVO_BINARY + " --export-shaders linux");
  ASSERT_EQ(native.exitCode, 0) << native.output;
  EXPECT_EQ(textOf(dir / "show.json"), textOf(dir / "linux.json"));
  EXPECT_EQ(textOf(dir / "shaders" / "prelude.glsl"), textOf(dir / "linux" / "prelude.glsl"));
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path() << " was left";
}

// The show file under another name (a way through a folder and back, a hard
// link) is still the show file, which no export replaces; a copy of it is
// another file and is written. Windows has no inodes: the file's identity
// is its volume and file index.
TEST_P(WindowsPlayer, ExportsRefuseTheShowFileUnderAnyName) {
  const fs::path dir = scratch("same-file", false);
  const std::string show =
      R"({"brantivoShow": 1, "music": "none.ogg", "beatsPerMinute": 120, "endTime": 8, "output": null, "nodes": []})";
  std::ofstream(dir / "s.json") << show;
  fs::create_directory(dir / "sub");
  fs::create_hard_link(dir / "s.json", dir / "hard.json");
  fs::copy_file(dir / "s.json", dir / "copy.json");
  for (const std::string name : {"s.json", "sub\\..\\s.json", "hard.json"}) {
    SCOPED_TRACE(name);
    const ProcessRun run = capture(command("--show s.json --export-show '" + name + "'", dir.string()));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("--export-show: '" + name + "' is the --show file 's.json'; it is left as it is"),
              std::string::npos)
        << run.output;
  }
  EXPECT_EQ(textOf(dir / "s.json"), show);
  const ProcessRun copy = capture(command("--show s.json --export-show copy.json", dir.string()));
  EXPECT_EQ(copy.exitCode, 0) << copy.output;
  EXPECT_EQ(textOf(dir / "copy.json").rfind("// A Brantivo show", 0), 0u);
}

// A driver that lacks an entry point the show never calls still stops the
// start-up: the message box names it, and closing it ends the player.
TEST_P(WindowsPlayer, MissingEntryPointIsReported) {
  const std::string status = buildDir + "/windows-test-" + GetParam() + "-missing.status";
  start("--mode 160x90 --windowed", folderOf(GetParam()), status, "MESA_EXTENSION_OVERRIDE=-GL_ARB_debug_output");
  const std::string box = stage->display.waitForWindow("glDebugMessageControlARB", 120000);
  ASSERT_FALSE(box.empty()) << "no message box captioned glDebugMessageControlARB";
  for (int k = 0; k < 12 && !waitForExit(status, 5); ++k)
    shell("timeout 20 " + xdotool("windowfocus --sync " + box + " key Return"));
  ASSERT_TRUE(waitForExit(status, 60)) << "the player did not end after the message box";
  EXPECT_EQ(exitCode(status), 1);
  std::ifstream out(status + ".out");
  const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("glDebugMessageControlARB: OpenGL function pointer unavailable."), std::string::npos) << text;
}

// Sound leaves through wave-out: a recording of the null sink holds the track
// from the start beat on, and the show ends by itself once the position that
// waveOutGetPosition reports has passed the end, about as much music as was heard.
TEST_P(WindowsPlayer, SoundLeavesThroughWaveOut) {
  constexpr double samplesPerBeat = 20834.645669291338;
  constexpr int startBeat = 132, endBeat = 140;
  const fs::path dir = scratch("sound", true);
  const std::string recording = (dir / "sink.raw").string();
  ASSERT_EQ(shell("(env " + stage->pulse.environment +
                  " parec -d nullsink.monitor --raw --format=s16le "
                  "--rate=44100 --channels=2 >'" +
                  recording + "' 2>/dev/null & echo $! >'" + recording + ".pid')"),
            0);
  const ProcessRun run =
      capture(command("--mode 160x90 --windowed --start " + std::to_string(startBeat), dir.string()));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  shell("kill -INT $(cat '" + recording + ".pid')");
  EXPECT_EQ(run.exitCode, 0) << "the show did not end by itself: " << run.output;

  std::vector<int16_t> left;
  {
    std::ifstream in(recording, std::ios::binary);
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
  }
  int channels = 0, rate = 0;
  short* track = nullptr;
  const int trackFrames = stb_vorbis_decode_filename((dir / "music.ogg").c_str(), &channels, &rate, &track);
  ASSERT_GT(trackFrames, 0);
  ASSERT_EQ(channels, 2);
  long onset = 0;
  while (onset < static_cast<long>(left.size()) && std::abs(left[onset]) < 500) ++onset;
  ASSERT_LT(onset, static_cast<long>(left.size())) << "the sink stayed silent";
  // Short pieces of the track from the start beat on, each looked for after
  // the onset; dropouts of a loaded machine may spoil or delay some of them.
  const long first = std::lround(startBeat * samplesPerBeat);
  double bestScore = 0;
  for (long offset : {0L, 22050L, 44100L, 66150L}) {
    std::vector<int16_t> reference(2205);
    double referenceEnergy = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      reference[i] = track[2 * (first + offset + static_cast<long>(i))];
      referenceEnergy += double(reference[i]) * reference[i];
    }
    for (long lag = std::max(0L, onset + offset - 8820); lag <= onset + offset + 44100; ++lag) {
      if (lag + static_cast<long>(reference.size()) > static_cast<long>(left.size())) break;
      double dot = 0, energy = 0;
      for (size_t i = 0; i < reference.size(); ++i) {
        dot += double(left[lag + i]) * reference[i];
        energy += double(left[lag + i]) * left[lag + i];
      }
      const double score = energy > 0 ? dot / std::sqrt(energy * referenceEnergy) : 0;
      bestScore = std::max(bestScore, score);
    }
  }
  std::free(track);
  EXPECT_GT(bestScore, 0.9) << "the track from beat " << startBeat << " is not in the recording";
  long last = static_cast<long>(left.size()) - 1;
  while (last > onset && std::abs(left[last]) < 500) --last;
  const double heardBeats = (last - onset) / samplesPerBeat;
  std::printf("wave-out: correlation %.3f, %.2f beats heard before the show ended at beat %d\n", bestScore, heardBeats,
              endBeat);
  // The show ended by itself, so the position reached the end beat. How much
  // of the track was heard by then depends on wine more than on the player:
  // wine's wave-out position runs ahead of what reaches the sink by the sound
  // server's buffer, and what it still holds at exit is dropped; the next
  // frame after the end beat lets the music run on for up to a frame. With
  // frames of about 2.4 s, 8.7 to 9 of the 8 beats were heard; with frames of
  // about 1.1 s, between 5.0 and 8.1. So the bound only catches a clock that is
  // grossly wrong (bytes or buffers counted as frames end the show after two
  // beats or fewer, a wrong start beat misses the correlation above); the
  // latency of the sound on Linux is measured to a frame by the real-sound test.
  EXPECT_GT(heardBeats, 0.375 * (endBeat - startBeat));
}

TEST_P(WindowsPlayer, HeadlessIsRejected) {
  const ProcessRun run = capture(command("--headless --frames 1", folderOf(GetParam())));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("--headless is not available in this build"), std::string::npos) << run.output;
}

// Both players are Windows GUI programs that need only system DLLs, and
// both zips hold the folder a Windows user unpacks.
TEST(WindowsBuild, ProgramsAndZipsAreSelfContained) {
  // Names as the linker writes them differ in case between the two.
  const std::set<std::string> systemDlls = {"GDI32.DLL",    "KERNEL32.DLL", "MSVCRT.DLL",
                                            "OPENGL32.DLL", "USER32.DLL",   "WINMM.DLL"};
  for (const auto& [arch, triple, format] :
       {std::tuple{"x86", "i686-w64-mingw32", "pei-i386"}, std::tuple{"x64", "x86_64-w64-mingw32", "pei-x86-64"}}) {
    SCOPED_TRACE(arch);
    const std::string exe = folderOf(arch) + "/brantivo.exe";
    ASSERT_TRUE(fs::exists(exe)) << exe << " is missing: cmake --build build --target windows";
    const ProcessRun dump = capture(std::string(triple) + "-objdump -p '" + exe + "'");
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_NE(dump.output.find(std::string("file format ") + format), std::string::npos);
    EXPECT_NE(dump.output.find("(Windows GUI)"), std::string::npos);
    std::set<std::string> imports;
    for (size_t at = 0; (at = dump.output.find("DLL Name: ", at)) != std::string::npos;) {
      at += 10;
      std::string name = dump.output.substr(at, dump.output.find('\n', at) - at);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      imports.insert(name);
    }
    for (const std::string& dll : imports) EXPECT_TRUE(systemDlls.count(dll)) << "imports " << dll;
    for (const char* needed : {"OPENGL32.DLL", "WINMM.DLL", "GDI32.DLL", "USER32.DLL"})
      EXPECT_TRUE(imports.count(needed)) << "does not import " << needed;

    const std::string zip = buildDir + "/windows-" + arch + "/Brantivo-windows-" + arch + ".zip";
    const ProcessRun listing = capture("cmake -E tar tf '" + zip + "'");
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    const std::string folder = std::string("Brantivo-windows-") + arch + "/";
    for (const char* file : {"brantivo.exe", "music.ogg", "data/quorvelin1.png", "data/quorvelin3g.png",
                             "examples/afterglow/show.json", "examples/afterglow/music.ogg"})
      EXPECT_NE(listing.output.find(folder + file), std::string::npos) << "the zip lacks " << file;
  }
}

}  // namespace
