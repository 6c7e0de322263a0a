// Reading a file again and again into the block its caller keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/support/playerRun.h"

namespace {

struct Reread {
  const char* name;
  std::string contents;  // empty: nothing is written, the file is gone
  platform::FileStatus status;
  bool sameBlock;  // the block of the read before is the one read into
};

// Each row reads the same path after the rows above it: a shorter or equal
// file lands in the block already there, a longer one gets a larger block,
// and a failed read keeps the block for the next one.
TEST(RereadWholeFile, ReadsIntoTheKeptBlockAndGrowsItOnlyForALongerFile) {
  const std::filesystem::path folder = freshFolder("reread");
  const std::string path = (folder / "music.ogg").string();
  const Reread rows[] = {
      {"first read", std::string(1000, 'a'), platform::FileStatus::Ok, false},
      {"the same length", std::string(1000, 'b'), platform::FileStatus::Ok, true},
      {"shorter", "cd", platform::FileStatus::Ok, true},
      {"longer", std::string(5000, 'e'), platform::FileStatus::Ok, false},
      {"over the limit", std::string(9000, 'f'), platform::FileStatus::TooLarge, true},
      {"gone", "", platform::FileStatus::Missing, true},
      {"back again", "g", platform::FileStatus::Ok, true},
  };
  unsigned char* block = nullptr;
  std::size_t capacity = 0;
  for (const Reread& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(path);
    if (!row.contents.empty()) std::ofstream(path, std::ios::binary) << row.contents;
    const unsigned char* before = block;
    std::size_t size = 12345;
    EXPECT_EQ(platform::rereadWholeFile(path.c_str(), 8000, block, capacity, size), row.status);
    if (row.sameBlock) {
      EXPECT_EQ(block, before);
    }
    if (row.status != platform::FileStatus::Ok) {
      EXPECT_EQ(size, 0u);
      continue;
    }
    ASSERT_EQ(size, row.contents.size());
    ASSERT_GT(capacity, size) << "room for the NUL past the end";
    EXPECT_EQ(std::memcmp(block, row.contents.data(), size), 0);
    EXPECT_EQ(block[size], 0);
  }
  platform::releaseFile(block);
  std::filesystem::remove_all(folder);
}

}  // namespace
