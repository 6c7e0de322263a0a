// The lookup of the show's files: the current directory first, then the
// installed folders beside the executable.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/showFiles.h"

namespace fs = std::filesystem;

namespace {

struct ShowFileFolders : ::testing::Test {
  fs::path root;
  std::string first, second;
  void SetUp() override {
    char pattern[] = "/tmp/showFilesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    first = (root / "first").string();
    second = (root / "second").string();
    fs::create_directories(root / "first" / "data");
    fs::create_directories(root / "second" / "data");
    put(first + "/music.ogg");
    put(second + "/music.ogg");
    put(second + "/data/picture.png");
    fs::create_directories(root / "second" / "only-here");
  }
  void TearDown() override { fs::remove_all(root); }
  static void put(const std::string& path) { std::ofstream(path) << "x"; }
};

TEST_F(ShowFileFolders, FirstFolderThatHoldsTheNameWins) {
  const std::vector<std::string> search{first, second};
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"music.ogg", first + "/music.ogg"},                 // in both: the first
      {"data/picture.png", second + "/data/picture.png"},  // only in the second, below a folder the first has too
      {"only-here", second + "/only-here"},                // folders count
      {"data/missing.png", "data/missing.png"},            // nowhere: as named, for the report
      {second + "/music.ogg", second + "/music.ogg"},      // absolute: as it is
  };
  for (const Case& c : cases) EXPECT_EQ(platform::findShowFileIn(c.name, search), c.expected) << c.name;
  // A folder given with its separator is not doubled.
  EXPECT_EQ(platform::findShowFileIn("music.ogg", {second + "/"}), second + "/music.ogg");
}

TEST(ShowFiles, ReportsNameEveryPlaceLookedIn) {
  EXPECT_EQ(platform::describeFolders({""}), "the current directory");
  EXPECT_EQ(platform::describeFolders({"", "/usr/share/brantivo"}), "the current directory and /usr/share/brantivo");
  EXPECT_EQ(platform::describeFolders({"/a", "", "/b"}), "/a, the current directory and /b");
}

TEST(ShowFiles, InstalledFolderIsShareBesideTheExecutablesFolder) {
  // This test program is build/tests/platform_tests, so its "prefix" is build/.
  const fs::path build = fs::canonical(BRANTIVO_BUILD_DIR);
  const std::vector<std::string> folders = platform::installedShowFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0], (build / "share" / "brantivo").string());
  // A folder is named where a file was looked for only if it exists.
  const std::string searched = platform::showFoldersSearched();
  EXPECT_EQ(searched.find(folders[0]) != std::string::npos, fs::exists(folders[0])) << searched;
}

TEST_F(ShowFileFolders, ShowFolderGoesFirst) {
  platform::useShowFolder(second);
  EXPECT_EQ(platform::findShowFile("music.ogg"), second + "/music.ogg");
  EXPECT_EQ(platform::findShowFile("nowhere.ogg"), "nowhere.ogg");
  const std::string searched = platform::showFoldersSearched();
  EXPECT_EQ(searched.rfind(second, 0), 0u) << searched;
  EXPECT_NE(searched.find("the current directory", second.size()), std::string::npos) << searched;
}

}  // namespace
