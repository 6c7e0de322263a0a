// The player with --export-shaders and --shaders: the exported folder is the
// tree's, a folder with a file missing draws the same frame from the built-in
// file, and a fault in an included file is named by that file and line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

const std::string showRoot = std::string(BRANTIVO_BUILD_DIR) + "/show-root";

TEST(ShaderFolderRun, ExportedFolderIsTheTreesAndAMissingFileFallsBackToTheBuiltInOne) {
  const fs::path folder = freshFolder("shaders-export");
  const PlayerRun exported = runPlayer("--export-shaders " + (folder / "shaders").string());
  ASSERT_EQ(exported.exitCode, 0) << exported.output;
  const fs::path tree = fs::path(BRANTIVO_SOURCE_DIR) / "shaders";
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.path().extension() != ".glsl") continue;
    const fs::path relative = fs::relative(entry.path(), tree);
    EXPECT_TRUE(fileText(entry.path()) == fileText(folder / "shaders" / relative)) << relative;
    ++compared;
  }
  EXPECT_GT(compared, 70);

  fs::remove(folder / "shaders" / "lib" / "sky.glsl");
  const std::string frame = "--headless --mode 320x180 --start 50 --frames 2 --screenshot ";
  const PlayerRun builtIn = runPlayer(frame + (folder / "builtIn.png").string(), showRoot);
  const PlayerRun fromFolder = runPlayer(
      "--shaders " + (folder / "shaders").string() + " " + frame + (folder / "folder.png").string(), showRoot);
  ASSERT_EQ(builtIn.exitCode, 0) << builtIn.output;
  ASSERT_EQ(fromFolder.exitCode, 0) << fromFolder.output;
  EXPECT_EQ(occurrences(fromFolder.output, "does not exist; using the built-in one"), 1u) << fromFolder.output;
  EXPECT_NE(fromFolder.output.find("lib/sky.glsl does not exist"), std::string::npos) << fromFolder.output;
  const std::string a = fileText(folder / "builtIn.png"), b = fileText(folder / "folder.png");
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "the frames differ";

  std::ofstream(folder / "aFile") << "x";
  const PlayerRun ontoFile = runPlayer("--export-shaders " + (folder / "aFile").string());
  EXPECT_EQ(ontoFile.exitCode, 1) << ontoFile.output;
  EXPECT_NE(ontoFile.output.find("--export-shaders: cannot"), std::string::npos) << ontoFile.output;
  fs::remove_all(folder);
}

TEST(ShaderFolderRun, FaultsInTheFolderNameTheFileAndLine) {
  const fs::path folder = freshFolder("shaders-broken");
  ASSERT_EQ(runPlayer("--export-shaders " + folder.string()).exitCode, 0);
  const fs::path library = folder / "lib" / "filterInputs.glsl";
  const std::string original = fileText(library);
  const auto secondLineEnd = original.find('\n', original.find('\n') + 1);
  std::ofstream(library, std::ios::binary)
      << original.substr(0, secondLineEnd + 1) << "float brokenLine = undeclaredThing;\n"
      << original.substr(secondLineEnd + 1);
  const std::string run = "--headless --mode 64x36 --frames 1 --shaders " + folder.string();
  const PlayerRun broken = runPlayer(run, showRoot);
  EXPECT_EQ(broken.exitCode, 1) << broken.output;
  EXPECT_NE(broken.output.find("does not compile at lib/filterInputs.glsl:3:\n"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find("lib/filterInputs.glsl:3:"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find("undeclaredThing"), std::string::npos) << broken.output;

  std::ofstream(library, std::ios::binary) << original;
  std::ofstream(folder / "08_AddInputs.frag.glsl", std::ios::app) << "#include \"../outside.glsl\"\n";
  const PlayerRun escaping = runPlayer(run, showRoot);
  EXPECT_EQ(escaping.exitCode, 1) << escaping.output;
  EXPECT_NE(escaping.output.find("names no file inside the shader folder"), std::string::npos) << escaping.output;
  EXPECT_NE(escaping.output.find("08_AddInputs.frag.glsl:"), std::string::npos) << escaping.output;
  fs::remove_all(folder);
}

}  // namespace
