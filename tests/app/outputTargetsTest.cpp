// Every file the player writes goes through one writer: it replaces a
// regular file or makes a new one, refuses anything else under the name
// (a FIFO, a device, a folder, a symbolic link) and leaves it as it was, and
// a write that fails (a full disk) leaves the target as it was with no
// unfinished file beside it. Each case runs the real player on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";
const std::string oldContent = "old content, kept unless replaced whole\n";

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One way of writing a file, with the target (in `folder`) that a row puts
// something under, and how a refusal ends.
struct Writer {
  const char* name;
  std::vector<std::string> (*arguments)(const fs::path& folder);
  fs::path (*target)(const fs::path& folder);
  int refusedExitCode;
  const char* refusedBy;  // the start of the refusal's line
  const char* marker;     // what a written file holds at `markerAt`
  size_t markerAt;
};

const std::vector<Writer> writers = {
    {"--export-show",
     [](const fs::path& f) {
       return std::vector<std::string>{"--export-show", f / "show.json"};
     },
     [](const fs::path& f) { return f / "show.json"; }, 1, "", "//", 0},
    {"--export-shaders",
     [](const fs::path& f) {
       return std::vector<std::string>{"--export-shaders", f / "shaders"};
     },
     [](const fs::path& f) { return f / "shaders" / "prelude.glsl"; }, 1, "--export-shaders: ", "//", 0},
    {"a .wav render",
     [](const fs::path& f) {
       return std::vector<std::string>{"--render", f / "out.wav", "--to", "0.5", "--quiet"};
     },
     [](const fs::path& f) { return f / "out.wav"; }, 2, "--render: ", "RIFF", 0},
    {"a .png render",
     [](const fs::path& f) {
       return std::vector<std::string>{"--render", f / "f%03d.png", "--to",  "0.1",    "--fps",
                                       "10",       "--mode",        "32x18", "--quiet"};
     },
     [](const fs::path& f) { return f / "f000.png"; }, 2, "--render: ", "\x89PNG", 0},
    {"a video render",
     [](const fs::path& f) {
       return std::vector<std::string>{"--render", f / "out.mp4", "--to",  "0.1",    "--fps",
                                       "10",       "--mode",      "32x18", "--quiet"};
     },
     [](const fs::path& f) { return f / "out.mp4"; }, 2, "--render: ", "ftyp", 4},
};

enum class Kind { RegularFile, Nothing, Fifo, LinkInside, LinkOutside, Device, Folder, ReadOnlyFolder };

struct TargetKind {
  const char* name;
  Kind kind;
  const char* refusal;  // null: written
};

const std::vector<TargetKind> kinds = {
    {"a regular file", Kind::RegularFile, nullptr},
    {"nothing", Kind::Nothing, nullptr},
    {"a FIFO", Kind::Fifo, "it is not a regular file"},
    {"a link to a file beside it", Kind::LinkInside, "it is a symbolic link"},
    {"a link to a file elsewhere", Kind::LinkOutside, "it is a symbolic link"},
    {"a device like /dev/null", Kind::Device, "it is not a regular file"},
    {"a folder", Kind::Folder, "it is a folder"},
    {"nothing, in a read-only folder", Kind::ReadOnlyFolder, "Permission denied"},
};

std::string quoted(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& a : arguments) line += " '" + a + "'";
  return line;
}

// Puts the row's kind of thing under `target`; false when this machine
// cannot make it (a device node needs the right to make one).
bool prepare(Kind kind, const fs::path& target, const fs::path& elsewhere) {
  fs::create_directories(target.parent_path());
  switch (kind) {
    case Kind::RegularFile: writeText(target, oldContent); return true;
    case Kind::Nothing: return true;
    case Kind::Fifo: return mkfifo(target.c_str(), 0666) == 0;
    case Kind::LinkInside:
      writeText(target.parent_path() / "linked.txt", oldContent);
      fs::create_symlink("linked.txt", target);
      return true;
    case Kind::LinkOutside:
      writeText(elsewhere / "linked.txt", oldContent);
      fs::create_symlink(elsewhere / "linked.txt", target);
      return true;
    case Kind::Device: return mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Kind::Folder: fs::create_directory(target); return true;
    case Kind::ReadOnlyFolder:
      // The shader export makes its subfolder itself; here it is there already.
      fs::create_directories(target.parent_path() / "lib");
      fs::permissions(target.parent_path() / "lib", fs::perms(0555));
      fs::permissions(target.parent_path(), fs::perms(0555));
      return true;
  }
  return false;
}

// What a refused or failed run must have left under the name.
void expectLeftAsItWas(Kind kind, const fs::path& target, const fs::path& elsewhere) {
  const fs::file_status status = fs::symlink_status(target);
  switch (kind) {
    case Kind::RegularFile: EXPECT_EQ(fileText(target), oldContent); break;
    case Kind::Nothing:
    case Kind::ReadOnlyFolder: EXPECT_FALSE(fs::exists(status)); break;
    case Kind::Fifo: EXPECT_TRUE(fs::is_fifo(status)); break;
    case Kind::LinkInside:
      EXPECT_TRUE(fs::is_symlink(status));
      EXPECT_EQ(fileText(target.parent_path() / "linked.txt"), oldContent);
      break;
    case Kind::LinkOutside:
      EXPECT_TRUE(fs::is_symlink(status));
      EXPECT_EQ(fileText(elsewhere / "linked.txt"), oldContent);
      break;
    case Kind::Device: EXPECT_TRUE(fs::is_character_file(status)); break;
    case Kind::Folder: EXPECT_TRUE(fs::is_directory(status) && fs::is_empty(target)); break;
  }
}

// Files the writer left beside its targets: there must be none.
std::vector<std::string> unfinishedFiles(const fs::path& folder) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(".partial") != std::string::npos) left.push_back(entry.path());
  return left;
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

TEST(OutputTargets, EachWriterReplacesARegularFileAndRefusesAnythingElse) {
  for (const Writer& writer : writers) {
    for (const TargetKind& row : kinds) {
      SCOPED_TRACE(std::string(writer.name) + " onto " + row.name);
      const fs::path folder = freshFolder("targets");
      const fs::path elsewhere = freshFolder("targets-elsewhere");
      const fs::path target = writer.target(folder);
      if (!prepare(row.kind, target, elsewhere)) {
        std::printf("%s onto %s: cannot be made here, not tried\n", writer.name, row.name);
        continue;
      }
      // A read-only folder stops root only without the right to override
      // permissions, which the player is started without.
      const std::string prefix = row.kind == Kind::ReadOnlyFolder && geteuid() == 0
                                     ? "timeout 300 setpriv --bounding-set=-dac_override"
                                     : "timeout 300";
      const PlayerRun run = runPlayer(quoted(writer.arguments(folder)), showRoot, prefix);
      if (!row.refusal) {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string written = fileText(target);
        EXPECT_NE(written, oldContent);
        EXPECT_EQ(written.compare(writer.markerAt, std::strlen(writer.marker), writer.marker), 0)
            << written.substr(0, 16);
        struct stat info {};
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, newFileMode()) << "not the permissions of a new file";
      } else {
        EXPECT_EQ(run.exitCode, writer.refusedExitCode) << run.output;
        // In a read-only folder the shader export stops at the first of its files.
        const std::string named = row.kind == Kind::ReadOnlyFolder ? target.parent_path().string() : target.string();
        const std::string line = std::string("brantivo: ") + writer.refusedBy + "cannot write '" + named;
        EXPECT_EQ(run.output.rfind(line, 0), 0u) << "expected: " << line << "\nsaid: " << run.output;
        EXPECT_NE(run.output.find(std::string("': ") + row.refusal + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        expectLeftAsItWas(row.kind, target, elsewhere);
      }
      EXPECT_EQ(unfinishedFiles(folder), std::vector<std::string>{});
      fs::permissions(target.parent_path(), fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(folder);
      fs::remove_all(elsewhere);
    }
  }
}

// Runs the player with its files limited to `fileBytes`, the limit's signal
// ignored: a write past it fails with EFBIG, as on a full disk.
PlayerRun runWithFileLimit(const std::vector<std::string>& arguments, rlim_t fileBytes) {
  std::vector<char*> argv{const_cast<char*>(BRANTIVO_BINARY)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  PlayerRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    const rlimit limit{fileBytes, fileBytes};
    if (chdir(showRoot.c_str()) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0)
      _exit(126);
    execv(BRANTIVO_BINARY, argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[512];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, got);
  close(fds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::map<fs::path, std::string> filesUnder(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder)] = fileText(entry.path());
  return files;
}

TEST(OutputTargets, AFullDiskLeavesEveryTargetAsItWas) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;  // "DIR" is the row's folder
    const char* target;                  // in DIR
    rlim_t fileBytes;
  };
  const std::vector<Row> rows = {
      {"--export-show", {"--export-show", "DIR/show.json"}, "show.json", 1000},
      {"a .wav render", {"--render", "DIR/out.wav", "--to", "2", "--quiet"}, "out.wav", 50000},
      // A video is written a fragment at a time, the last one at its end:
      // a limit below that fragment fails there.
      {"a video render",
       {"--render", "DIR/out.mp4", "--to", "0.1", "--fps", "10", "--mode", "32x18", "--quiet"},
       "out.mp4",
       2000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = freshFolder("full-disk");
    writeText(folder / row.target, oldContent);
    std::vector<std::string> arguments;
    for (std::string a : row.arguments) arguments.push_back(a.rfind("DIR", 0) == 0 ? folder.string() + a.substr(3) : a);
    const PlayerRun run = runWithFileLimit(arguments, row.fileBytes);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string said = "cannot write '" + (folder / row.target).string() + "': File too large";
    EXPECT_NE(run.output.find(said), std::string::npos) << "expected: " << said << "\nsaid: " << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(fileText(folder / row.target), oldContent);
    EXPECT_EQ(unfinishedFiles(folder), std::vector<std::string>{});
    fs::remove_all(folder);
  }
}

// The shader export writes many files: those it wrote before the disk filled
// are whole, the one it could not write and those after it are as they were.
TEST(OutputTargets, AFullDiskLeavesEveryShaderFileWholeOrAsItWas) {
  const fs::path reference = freshFolder("shaders-reference");
  ASSERT_EQ(runPlayer("--export-shaders '" + reference.string() + "'").exitCode, 0);
  const std::map<fs::path, std::string> exported = filesUnder(reference);
  const fs::path folder = freshFolder("shaders-full");
  for (const auto& [name, text] : exported) {
    fs::create_directories((folder / name).parent_path());
    writeText(folder / name, oldContent);
  }
  const PlayerRun run = runWithFileLimit({"--export-shaders", folder.string()}, 4096);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("': File too large"), std::string::npos) << run.output;
  int kept = 0;
  for (const auto& [name, text] : filesUnder(folder)) {
    ASSERT_TRUE(exported.count(name)) << name << " was left beside the shader files";
    EXPECT_TRUE(text == oldContent || text == exported.at(name)) << name << " holds part of a file";
    kept += text == oldContent;
  }
  EXPECT_GT(kept, 0);
  EXPECT_NE(run.output.find("--export-shaders: cannot write '" + folder.string()), std::string::npos) << run.output;
  fs::remove_all(reference);
  fs::remove_all(folder);
}

}  // namespace
