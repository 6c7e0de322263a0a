// Whole-file reads: what each kind of name gives, and reading a file again
// and again into the block its caller keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "tests/support/playerRun.h"

namespace {

struct Read {
  const char* name;
  const char* file;  // under the test's folder
  platform::FileStatus status;
  std::size_t size;  // when Ok
};

// A FIFO with no writer would block any open: it must be refused before one.
TEST(ReadWholeFile, GivesEachKindOfNameItsStatusAndABlockOnlyWhenOk) {
  const std::filesystem::path folder = freshFolder("read");
  std::ofstream(folder / "picture.png", std::ios::binary) << std::string(100, 'p');
  std::ofstream(folder / "limit.png", std::ios::binary) << std::string(200, 'l');
  std::ofstream(folder / "over.png", std::ios::binary) << std::string(201, 'o');
  std::ofstream(folder / "empty.png", std::ios::binary);
  std::filesystem::create_directory(folder / "folder.png");
  ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
  const Read rows[] = {
      {"a regular file", "picture.png", platform::FileStatus::Ok, 100},
      {"exactly the limit", "limit.png", platform::FileStatus::Ok, 200},
      {"one byte over the limit", "over.png", platform::FileStatus::TooLarge, 0},
      {"an empty file", "empty.png", platform::FileStatus::Empty, 0},
      {"nothing under the name", "gone.png", platform::FileStatus::Missing, 0},
      {"a directory", "folder.png", platform::FileStatus::NotAFile, 0},
      {"a FIFO", "fifo.png", platform::FileStatus::NotAFile, 0},
  };
  for (const Read& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = (folder / row.file).string();
    unsigned char before = 0;
    unsigned char* data = &before;  // replaced whatever the status
    std::size_t size = 12345;
    EXPECT_EQ(platform::readWholeFile(path.c_str(), 200, data, size), row.status);
    if (row.status != platform::FileStatus::Ok) {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(size, 0u);
      continue;
    }
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(size, row.size);
    std::ifstream stored(path, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::memcmp(data, contents.data(), size), 0);
    EXPECT_EQ(data[size], 0) << "the NUL past the end";
    platform::releaseFile(data);
  }
  std::filesystem::remove_all(folder);
}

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
