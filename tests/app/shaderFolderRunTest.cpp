// The player with --export-shaders and --shaders: the exported folder is the
// tree's, a folder with a file missing draws the same frame from the built-in
// file, a fault in an included file is named by that file and line, and
// every fault of a folder is one line with its documented outcome.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

// A show folder under the build tree, which the runs that draw frames pass to runPlayer.
const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";

TEST(ShaderFolderRun, ExportedFolderIsTheTreesAndAMissingFileFallsBackToTheBuiltInOne) {
  const fs::path folder = freshFolder("shaders-export");
  // The export goes into a "shaders" folder that does not exist yet inside a fresh folder.
  const PlayerRun exported = runPlayer("--export-shaders " + (folder / "shaders").string());
  ASSERT_EQ(exported.exitCode, 0) << exported.output;
  const fs::path tree = fs::path(BRANTIVO_SOURCE_DIR) / "shaders";
  int compared = 0;
  // Every .glsl file in the source tree must appear in the export with the same bytes at the same
  // relative path.
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.path().extension() != ".glsl") continue;
    const fs::path relative = fs::relative(entry.path(), tree);
    EXPECT_TRUE(fileText(entry.path()) == fileText(folder / "shaders" / relative)) << relative;
    ++compared;
  }
  // The count keeps a tree or an iteration that finds no files from passing with nothing compared.
  EXPECT_GT(compared, 70);

  // With one library file gone, the same frame is drawn once from the built-in shaders and once
  // from the folder.
  fs::remove(folder / "shaders" / "lib" / "sky.glsl");
  const std::string frame = "--headless --mode 320x180 --start 50 --frames 2 --screenshot ";
  const PlayerRun builtIn = runPlayer(frame + (folder / "builtIn.png").string(), showRoot);
  const PlayerRun fromFolder = runPlayer(
      "--shaders " + (folder / "shaders").string() + " " + frame + (folder / "folder.png").string(), showRoot);
  ASSERT_EQ(builtIn.exitCode, 0) << builtIn.output;
  ASSERT_EQ(fromFolder.exitCode, 0) << fromFolder.output;
  // The fallback is reported once, even if several programs include the missing file.
  EXPECT_EQ(occurrences(fromFolder.output, "does not exist; using the built-in one"), 1u) << fromFolder.output;
  EXPECT_NE(fromFolder.output.find("lib/sky.glsl does not exist"), std::string::npos) << fromFolder.output;
  const std::string a = fileText(folder / "builtIn.png"), b = fileText(folder / "folder.png");
  EXPECT_FALSE(a.empty());
  // Identical PNG bytes show that the built-in sky.glsl stood in exactly.
  EXPECT_TRUE(a == b) << "the frames differ";

  std::ofstream(folder / "aFile") << "x";
  // Exporting onto an existing regular file must fail with exit code 1 and a message that starts
  // with the option.
  const PlayerRun ontoFile = runPlayer("--export-shaders " + (folder / "aFile").string());
  EXPECT_EQ(ontoFile.exitCode, 1) << ontoFile.output;
  EXPECT_NE(ontoFile.output.find("--export-shaders: cannot"), std::string::npos) << ontoFile.output;
  fs::remove_all(folder);
}

TEST(ShaderFolderRun, FaultsInTheFolderNameTheFileAndLine) {
  const fs::path folder = freshFolder("shaders-broken");
  ASSERT_EQ(runPlayer("--export-shaders " + folder.string()).exitCode, 0);
  const fs::path library = folder / "lib" / "hashNoise.glsl";
  const std::string original = fileText(library);
  const auto secondLineEnd = original.find('\n', original.find('\n') + 1);
  std::ofstream(library, std::ios::binary)
      << original.substr(0, secondLineEnd + 1) << "float brokenLine = undeclaredThing;\n"
      << original.substr(secondLineEnd + 1);
  const std::string run = "--headless --mode 64x36 --frames 1 --shaders " + folder.string();
  const PlayerRun broken = runPlayer(run, showRoot);
  EXPECT_EQ(broken.exitCode, 1) << broken.output;
  EXPECT_NE(broken.output.find("does not compile at lib/hashNoise.glsl:3:\n"), std::string::npos) << broken.output;
  // The location appears twice: at the end of the player's own line, and again at the start of a
  // compiler log line.
  EXPECT_NE(broken.output.find("\nlib/hashNoise.glsl:3:"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find("undeclaredThing"), std::string::npos) << broken.output;

  // The library is restored so that the next run meets only the include that leads out of the
  // folder.
  std::ofstream(library, std::ios::binary) << original;
  std::ofstream(folder / "36_ColorGrade.frag.glsl", std::ios::app) << "#include \"../outside.glsl\"\n";
  const PlayerRun escaping = runPlayer(run, showRoot);
  EXPECT_EQ(escaping.exitCode, 1) << escaping.output;
  EXPECT_NE(escaping.output.find("names no file inside the shader folder"), std::string::npos) << escaping.output;
  EXPECT_NE(escaping.output.find("36_ColorGrade.frag.glsl:"), std::string::npos) << escaping.output;
  fs::remove_all(folder);
}

// Whether `text` is `pattern`, where "*" stands for any text.
bool matches(const char* pattern, const char* text) {
  // An empty pattern matches only empty text. A star either matches nothing and moves on in the
  // pattern, or takes one character of text and stays; for example, "a*c" matches "abbc" by taking
  // both b's.
  if (!*pattern) return !*text;
  if (*pattern == '*') return matches(pattern + 1, text) || (*text && matches(pattern, text + 1));
  return *text == *pattern && matches(pattern + 1, text + 1);
}

// Whether the lines of `output` match `expected` one by one.
bool linesMatch(const std::string& output, const std::vector<std::string>& expected) {
  std::vector<std::string> lines;
  // The output is split at each newline, and a final newline adds no empty line: "x\ny\n" gives
  // {"x","y"}, while "x\n\ny" gives {"x","","y"}.
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\n', start);
    lines.push_back(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? output.size() : end + 1;
  }
  // The counts must agree, so one extra or missing line fails the match even if every other line
  // matches.
  if (lines.size() != expected.size()) return false;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (!matches(expected[k].c_str(), lines[k].c_str())) return false;
  return true;
}

// For a file that ends in a newline, this is its number of lines, so adding 1 gives the number of
// a line appended to it.
std::size_t lineCount(const std::string& text) { return occurrences(text, "\n"); }

// Each fault of a --shaders folder, laid on a copy of the exported folder,
// with the run's exit code and every line it prints. The show draws with
// programs 9 and 39 only, so a fault in program 8 is one it does not use.
TEST(ShaderFolderRun, EveryFolderFaultIsOneLineWithItsOutcome) {
  const fs::path root = freshFolder("shaders-faults");
  const fs::path exported = root / "exported";
  ASSERT_EQ(runPlayer("--export-shaders " + exported.string()).exitCode, 0);
  std::size_t files = 0;
  // Each regular file counts once; the "one file" cases expect all but one of them to be reported
  // missing.
  for (const auto& entry : fs::recursive_directory_iterator(exported)) files += entry.is_regular_file();
  const std::string tunnel = "39_CubeTunnel.frag.glsl", unused = "08_AddInputs.frag.glsl";
  // For example, a 40-line tunnel file gives "41", the line on which the appended fault sits.
  const std::string tunnelEnd = std::to_string(lineCount(fileText(exported / tunnel)) + 1);
  const std::string unusedEnd = std::to_string(lineCount(fileText(exported / unused)) + 1);
  std::ofstream(root / "secret.glsl") << "#version 430\nfloat secretOutsideTheFolder;\n";
  // Root reads any file whatever its permissions, so the unreadable case runs
  // the player as nobody there.
  const std::string asNobody = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const auto append = [](const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::app) << text; };
  const struct {
    const char* what;
    const char* folderName;
    std::function<void(const fs::path&)> lay;
    int exitCode;
    std::vector<std::string> lines;  // DIR for the folder, N for the line after a stage's last
    // Text put before the player's command; it is empty except in the unreadable-file case.
    std::string prefix;
  } cases[] = {
      {"a folder of one file",
       "one",
       [&](const fs::path& f) {
         // The folder is rebuilt from scratch holding only the tunnel stage.
         fs::remove_all(f);
         fs::create_directories(f);
         fs::copy_file(exported / tunnel, f / tunnel);
       },
       0,
       {"brantivo: " + std::to_string(files - 1) + " shader files are not in DIR; using the built-in ones"},
       ""},
      {"a control character in the folder's name",
       "esc\x1b[31mred",
       [&](const fs::path& f) {
         // DIR is not used in this case's expected line, because replacing it would insert the raw
         // escape byte. The star covers the path instead, and the line expects the byte spelled as
         // the characters \x1b.
         fs::remove_all(f);
         fs::create_directories(f);
         fs::copy_file(exported / tunnel, f / tunnel);
       },
       0,
       {"brantivo: " + std::to_string(files - 1) +
        " shader files are not in *esc\\x1b[31mred; using the built-in ones"},
       ""},
      {"a stage linked to a file outside",
       "linked",
       [&](const fs::path& f) {
         fs::remove(f / tunnel);
         // The relative link resolves from the case folder to root/secret.glsl, so the stage file
         // itself points outside the folder.
         fs::create_symlink("../secret.glsl", f / tunnel);
       },
       0,
       {"brantivo: DIR/" + tunnel + " leads outside DIR; using the built-in one"},
       ""},
      {"a file the player may not read",
       "locked",
       [&](const fs::path& f) { fs::permissions(f / "lib" / "sky.glsl", fs::perms::none); },
       0,
       {"brantivo: DIR/lib/sky.glsl cannot be read; using the built-in one"},
       asNobody},
      {"a folder under a file's name",
       "folder",
       [&](const fs::path& f) {
         fs::remove(f / "lib" / "sky.glsl");
         // The name stays, but it now names a folder, so the entry exists yet is not a regular
         // file.
         fs::create_directory(f / "lib" / "sky.glsl");
       },
       0,
       {"brantivo: DIR/lib/sky.glsl is not a regular file; using the built-in one"},
       ""},
      {"a file over 1 MiB",
       "large",
       [&](const fs::path& f) { append(f / "lib" / "sky.glsl", "//" + std::string(1 << 20, 'x') + "\n"); },
       0,
       {"brantivo: DIR/lib/sky.glsl is larger than the player reads; using the built-in one"},
       ""},
      {"an include out of the folder in a program the show uses",
       "escaping",
       [&](const fs::path& f) { append(f / tunnel, "#include \"../secret.glsl\"\n"); },
       1,
       {"brantivo: " + tunnel + ":N: #include \"../secret.glsl\" names no file inside the shader folder (program 39)"},
       ""},
      {"an include of a file not there, in a program the show uses",
       "absent",
       [&](const fs::path& f) { append(f / tunnel, "#include \"lib/none.glsl\"\n"); },
       1,
       {"brantivo: " + tunnel + ":N: lib/none.glsl (DIR/lib/none.glsl) does not exist (program 39)"},
       ""},
      {"a compile fault in a program the show does not use",
       "unused",
       [&](const fs::path& f) { append(f / unused, "float brokenLine = undeclaredThing;\n"); },
       0,
       {"brantivo: " + unused + ":N:*undeclaredThing* (program 8; the show does not use it and plays on)"},
       ""},
      {"a read fault in a program the show does not use",
       "unusedInclude",
       [&](const fs::path& f) { append(f / unused, "#include \"lib/none.glsl\"\n"); },
       0,
       {"brantivo: " + unused +
        ":N: lib/none.glsl (DIR/lib/none.glsl) does not exist (program 8; the show does not use it and plays on)"},
       ""},
  };
  // Programs 9 and 39 are the ones this show draws with, as the test's comment states, so faults
  // in 39 end the run and faults in 8 do not.
  const std::string show = std::string(BRANTIVO_SOURCE_DIR) + "/examples/hello-tunnel/show.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root / c.folderName;
    // Each case starts from its own full copy of the export, so a layout from one case never
    // reaches another.
    fs::copy(exported, folder, fs::copy_options::recursive);
    c.lay(folder);
    const PlayerRun run = runPlayer(
        "--show " + show + " --headless --mode 64x36 --frames 1 --audio none --shaders '" + folder.string() + "'", "",
        c.prefix);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    std::vector<std::string> lines = c.lines;
    for (std::string& l : lines) {
      // Every DIR is replaced by this case's folder path.
      for (auto at = l.find("DIR"); at != std::string::npos; at = l.find("DIR")) l.replace(at, 3, folder.string());
      const auto n = l.find(":N:");
      // Only the N after the colon is replaced: with the unused file's line number if the line
      // names that file, otherwise with the tunnel's.
      if (n != std::string::npos) l.replace(n + 1, 1, l.find(unused) != std::string::npos ? unusedEnd : tunnelEnd);
    }
    EXPECT_TRUE(linesMatch(run.output, lines)) << run.output;
    // No outcome, including the symlink and include cases, may echo text from the file outside the
    // folder.
    EXPECT_EQ(run.output.find("secretOutsideTheFolder"), std::string::npos) << run.output;
  }
  fs::remove_all(root);
}

// A program the show draws with still ends the start-up when it does not
// compile, with its place and the compiler's log.
TEST(ShaderFolderRun, ACompileFaultInAProgramTheShowUsesEndsTheStartUp) {
  const fs::path folder = freshFolder("shaders-used");
  ASSERT_EQ(runPlayer("--export-shaders " + folder.string()).exitCode, 0);
  const std::string tunnel = "39_CubeTunnel.frag.glsl";
  // end is the number of the line about to be appended, the place the compiler is expected to
  // report.
  const std::string end = std::to_string(lineCount(fileText(folder / tunnel)) + 1);
  std::ofstream(folder / tunnel, std::ios::app) << "float brokenLine = undeclaredThing;\n";
  const std::string show = std::string(BRANTIVO_SOURCE_DIR) + "/examples/hello-tunnel/show.json";
  const PlayerRun run =
      runPlayer("--show " + show + " --headless --mode 64x36 --frames 1 --audio none --shaders " + folder.string());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  // The output must begin with the player's line, which ends at the place followed by a newline,
  // and then a log line that begins with the same file and line.
  EXPECT_EQ(run.output.rfind("brantivo: program 39: the fragment stage " + tunnel + " does not compile at " + tunnel +
                                 ":" + end + ":\n" + tunnel + ":" + end + ":",
                             0),
            0u)
      << run.output;
  EXPECT_NE(run.output.find("undeclaredThing"), std::string::npos) << run.output;
  fs::remove_all(folder);
}

}  // namespace
