// An export never replaces the show file the run reads, whatever name leads
// to it: the names are compared by the file they lead to, so a different
// spelling of the path, a hard link and a symbolic link are the file too,
// while a copy of it is another file and is written. Real files, the real
// player.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

ino_t inodeOf(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A small show file written as an export would not write it, so that a
// replacement shows in its bytes as well as in its inode.
const std::string showText = R"(// kept as it is
{"brantivoShow": 1, "music": "none.ogg", "beatsPerMinute": 120, "endTime": 8, "output": null, "nodes": []})";

fs::path showIn(const fs::path& folder) {
  std::ofstream(folder / "s.json") << showText;
  return folder / "s.json";
}

TEST(ExportOverShow, AnyNameOfTheShowFileIsRefusedAndTheFileLeftAsItIs) {
  const fs::path folder = freshFolder("export-over-show");
  const fs::path show = showIn(folder);
  fs::create_directory(folder / "sub");
  fs::create_hard_link(show, folder / "hard.json");
  fs::create_symlink("s.json", folder / "link.json");
  const std::string before = fileText(show);
  const ino_t inode = inodeOf(show);
  const struct {
    const char* option;
    std::string showName, exportName;
  } cases[] = {
      {"--export-show", "s.json", "s.json"},
      {"--export-show", "s.json", "./sub/../s.json"},
      {"--export-show", "s.json", show.string()},
      {"--export-show", "s.json", "hard.json"},
      {"--export-show", "hard.json", "s.json"},
      // Through a symbolic link the file itself is named first: the writer
      // would refuse the link too, but for another reason.
      {"--export-show", "s.json", "link.json"},
      {"--export-show", "link.json", "s.json"},
      {"--export-graph", "s.json", "sub/../s.json"},
      {"--export-graph", "s.json", "link.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.exportName + " --show " + c.showName);
    const PlayerRun run =
        runPlayer(std::string(c.option) + " '" + c.exportName + "' --show " + c.showName, folder.string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, std::string("brantivo: ") + c.option + ": '" + c.exportName + "' is the --show file '" +
                              c.showName + "'; it is left as it is\n");
    EXPECT_EQ(fileText(show), before);
    EXPECT_EQ(inodeOf(show), inode) << "the show file was replaced";
    EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
  }
  // Nothing unfinished was left beside it either.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
  fs::remove_all(folder);
}

TEST(ExportOverShow, AnotherFileIsWrittenEvenWhenItHoldsTheSameBytes) {
  const fs::path folder = freshFolder("export-beside-show");
  const fs::path show = showIn(folder);
  fs::copy_file(show, folder / "copy.json");
  const ino_t copyInode = inodeOf(folder / "copy.json");
  for (const char* target : {"copy.json", "new.json"}) {
    SCOPED_TRACE(target);
    const PlayerRun run = runPlayer(std::string("--show s.json --export-show ") + target, folder.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    const std::string written = fileText(folder / target);
    EXPECT_EQ(written.rfind("// A Brantivo show", 0), 0u) << written;
    EXPECT_NE(written.find("\"endTime\": 8,"), std::string::npos) << written;
  }
  EXPECT_NE(inodeOf(folder / "copy.json"), copyInode) << "the copy was not replaced";
  EXPECT_EQ(fileText(show), showText);
  fs::remove_all(folder);
}

}  // namespace
