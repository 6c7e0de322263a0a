// Faults in what the player is given, each run as a person would meet it:
// files too large to read, outputs that cannot be written, values out of
// range, and the lines that say so. Every row runs the real player in a show
// root of its own and checks the exit code and the one line it prints.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path shippedRoot = fs::path(BRANTIVO_BUILD_DIR) / "show-root";

struct MeasuredRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr
  long peakKilobytes = 0;
};

// Runs the player itself (no shell between), so that its own peak resident
// memory comes back with its exit status.
MeasuredRun runMeasured(const std::vector<std::string>& arguments, const fs::path& directory) {
  MeasuredRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> argv{const_cast<char*>(BRANTIVO_BINARY)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, BRANTIVO_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buffer[512];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, got);
  close(fds[0]);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

// A show root with the shipped pictures and music, which a row may change.
fs::path freshShowRoot(const std::string& name) {
  const fs::path root = fs::temp_directory_path() / ("brantivo-faults-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "data");
  fs::copy_file(shippedRoot / "music.ogg", root / "music.ogg");
  for (const auto& picture : fs::directory_iterator(shippedRoot / "data"))
    fs::create_symlink(picture.path(), root / "data" / picture.path().filename());
  return root;
}

// A file of `bytes` that takes no disk space: the player must not read it.
void makeSparse(const fs::path& path, uintmax_t bytes) {
  fs::remove(path);
  std::ofstream(path).put('\0');
  fs::resize_file(path, bytes);
}

void cutInHalf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size() / 2);
}

struct Fault {
  const char* name;
  std::function<void(const fs::path& root)> prepare;
  std::vector<std::string> arguments;  // "ROOT" stands for the row's show root
  int exitCode;
  std::string said;  // a line of the output holds this
  // The run's peak resident memory stays below that of the same run without
  // the fault's file plus this many kilobytes: read, the file would add far
  // more. 0: not measured.
  long peakKilobytesOverBaseline = 0;
};

const std::vector<Fault> faults = {
    {"music of 2 GB is refused unread",
     [](const fs::path& root) { makeSparse(root / "music.ogg", 2ull << 30); },
     {"--render", "ROOT/out.wav", "--to", "1", "--quiet"},
     0,
     "\"music.ogg\" is larger than the 64 MB the player reads",
     32 * 1024},
    {"picture of 300 MB is refused unread",
     [](const fs::path& root) { makeSparse(root / "data" / "quorvelin2.png", 300ull << 20); },
     {"--headless", "--mode", "32x18", "--scale", "0.02", "--audio", "none", "--frames", "1"},
     0,
     "image 'data/quorvelin2.png': is larger than the 256 MB the player reads",
     0},
    {"--profile into a missing folder",
     nullptr,
     {"--headless", "--mode", "32x18", "--frames", "1", "--profile", "/nonexistent/x.json"},
     2,
     "--profile: cannot write '/nonexistent/x.json': No such file or directory",
     0},
    {"--screenshot onto a folder",
     nullptr,
     {"--headless", "--mode", "32x18", "--frames", "1", "--screenshot", "ROOT/data"},
     2,
     "--screenshot: cannot write 'ROOT/data': it is a folder",
     0},
    {"--storyboard where no file can be made",
     nullptr,
     {"--storyboard", "/proc/brantivo-board.png"},
     2,
     "--storyboard: cannot write '/proc/brantivo-board.png': ",
     0},
    {"--render where no file can be made",
     nullptr,
     {"--render", "/proc/brantivo-show.mp4"},
     2,
     "--render: cannot write '/proc/brantivo-show.mp4': ",
     0},
    {"--render pictures where no file can be made",
     nullptr,
     {"--render", "/proc/"},
     2,
     "--render: cannot write '/proc/000000.png': ",
     0},
    {"--to far past the end",
     nullptr,
     {"--render", "ROOT/out.wav", "--to", "1e9"},
     2,
     "--to 1e9 lies outside the show's beats 0 to 140",
     0},
    {"--to past the end",
     nullptr,
     {"--render", "ROOT/out.wav", "--to", "150"},
     2,
     "--to 150 lies outside the show's beats 0 to 140",
     0},
    {"--from past the end",
     nullptr,
     {"--storyboard", "ROOT/board.png", "--from", "200000"},
     2,
     "--from 200000 lies outside the show's beats 0 to 140",
     0},
    {"--start past the end",
     nullptr,
     {"--headless", "--start", "140.5"},
     2,
     "--start 140.5 lies outside the show's beats 0 to 140",
     0},
    {"--mode beyond the largest",
     nullptr,
     {"--headless", "--mode", "99999x99999"},
     2,
     "--mode expects WIDTHxHEIGHT, each from 1 to 16384, such as 1920x1080, not '99999x99999'",
     0},
    {"music cut in half, started past its end",
     [](const fs::path& root) { cutInHalf(root / "music.ogg"); },
     {"--render", "ROOT/out.wav", "--from", "139", "--to", "140", "--quiet"},
     0,
     ", before the start at beat 139.00; the show goes on silently",
     0},
    {".wav output linked to a device that is full",
     [](const fs::path& root) { fs::create_symlink("/dev/full", root / "full.wav"); },
     {"--render", "ROOT/full.wav", "--to", "1", "--quiet"},
     2,
     "--render: cannot write 'ROOT/full.wav': it is a symbolic link",
     0},
};

std::string replaceRoot(std::string text, const fs::path& root) {
  for (size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root.string());
  return text;
}

TEST(OutsideFaultsTest, EachFaultGivesItsOneLineAndExitCode) {
  int row = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const fs::path root = freshShowRoot(std::to_string(row++));
    if (fault.prepare) fault.prepare(root);
    std::vector<std::string> arguments;
    for (const std::string& argument : fault.arguments) arguments.push_back(replaceRoot(argument, root));
    const MeasuredRun run = runMeasured(arguments, root);
    EXPECT_EQ(run.exitCode, fault.exitCode) << run.output;
    const std::string said = replaceRoot(fault.said, root);
    EXPECT_NE(run.output.find(said), std::string::npos) << "expected: " << said << "\nsaid: " << run.output;
    if (fault.exitCode == 2) {
      EXPECT_EQ(run.output.rfind("brantivo: ", 0), 0u) << run.output;
      EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "a refusal is one line:\n" << run.output;
      EXPECT_FALSE(fs::exists(root / "out.wav") || fs::exists(root / "board.png")) << "written though refused";
    }
    if (fault.peakKilobytesOverBaseline) {
      // The baseline differs from build to build (a sanitizer's shadow
      // memory); the fault's file must add next to nothing to it.
      const fs::path plain = freshShowRoot(std::to_string(row) + "-baseline");
      fs::remove(plain / "music.ogg");
      std::vector<std::string> plainArguments;
      for (const std::string& argument : fault.arguments) plainArguments.push_back(replaceRoot(argument, plain));
      const MeasuredRun baseline = runMeasured(plainArguments, plain);
      std::printf("%s: peak resident memory %ld kB, %ld kB without the file\n", fault.name, run.peakKilobytes,
                  baseline.peakKilobytes);
      EXPECT_GT(baseline.peakKilobytes, 0);
      EXPECT_LT(run.peakKilobytes, baseline.peakKilobytes + fault.peakKilobytesOverBaseline);
    }
    if (std::string(fault.name).find("linked to a device") != std::string::npos) {
      EXPECT_TRUE(fs::is_symlink(root / "full.wav")) << "the link to the device was removed";
    }
    fs::remove_all(root);
  }
}

}  // namespace
