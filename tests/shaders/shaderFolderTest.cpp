// A shader folder on disk, read as the player reads it: its bounds at, just
// under and just over each limit, and links that stay inside the folder or
// lead out of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "shaders/shaderJoin.h"
#include "shaders/shaderSources.h"

namespace {

namespace fs = std::filesystem;

// An empty folder of the test's own, and the built-in folder back afterwards
// is not needed: every case chooses its folder afresh.
fs::path freshFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("brantivo-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  // Adding the process id keeps two test processes from sharing a folder, and remove_all first
  // drops anything left under that name, so each case starts with an empty folder holding only
  // lib.
  fs::create_directories(folder / "lib");
  // lib is made up front because the link cases create symlinks inside it without writing a file
  // there first, and create_symlink does not make parent folders.
  return folder;
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Binary mode writes the text byte for byte with no newline translation, and the temporary
  // stream is flushed and closed at the end of the statement, before any case reads the file.
  std::ofstream(path, std::ios::binary) << text;
}

// Builds the quoted form of an include with its newline; the angle-bracket form is refused as
// malformed by the joiner.
std::string include(const std::string& name) { return "#include \"" + name + "\"\n"; }

// A line of `length` bytes and its newline.
std::string line(std::size_t length) { return std::string(length, 'x') + "\n"; }

struct Outcome {
  bool joined;
  std::string text;  // the joined text, or why there is none
};

// Points the player at the folder, failing the test if that is refused, then asks for the stage; a
// null source means the stage was refused, and the problem text becomes the outcome's text
// instead.
Outcome join(const fs::path& folder, const std::string& stage) {
  std::string error;
  EXPECT_TRUE(useShaderFolder(folder.string(), error)) << error;
  const char* text = shaderSource(stage.c_str());
  return text ? Outcome{true, text} : Outcome{false, shaderSourceProblem(stage.c_str())};
}

TEST(ShaderFolderTest, LimitsHoldAtUnderAndOverTheirBoundsOnDisk) {
  const std::string version = "#version 430\n";
  const std::size_t file = maxShaderFileBytes, joinedLimit = maxJoinedShaderBytes;
  // Three full files and a fourth that brings the joined text to `total`.
  const auto joinedTo = [&](std::size_t total) {
    return [total, &version](const fs::path& folder) {
      std::string stage = version;
      // Counted from the version line: each include line is replaced by its file's text in the
      // joined output, so the joined size is the version line plus the four files, and the include
      // lines themselves are not counted.
      std::size_t left = total - version.size();
      for (int k = 0; k < 4; ++k) {
        // Parts 0 to 2 are full files and part 3 takes the remainder, total minus the version line
        // minus three full files, so the four parts plus the version line add up to exactly total.
        const std::size_t bytes = k < 3 ? maxShaderFileBytes : left;
        // line(n) yields n + 1 bytes, so passing bytes - 1 gives a file of exactly bytes.
        write(folder / "lib" / ("part" + std::to_string(k)), line(bytes - 1));
        stage += include("lib/part" + std::to_string(k));
        left -= bytes;
      }
      write(folder / "s.glsl", stage);
    };
  };
  const auto nested = [&version](int depth) {
    // The stage includes lib/d1, each lib/dk includes the next, and the last one is empty, so the
    // chain is depth files deep below the stage.
    return [depth, &version](const fs::path& folder) {
      write(folder / "s.glsl", version + include("lib/d1"));
      for (int k = 1; k <= depth; ++k)
        write(folder / "lib" / ("d" + std::to_string(k)), k < depth ? include("lib/d" + std::to_string(k + 1)) : "");
    };
  };
  const auto includesMany = [&version](int count) {
    // The stage itself counts as a file, so count includes make count + 1 files; that is why the
    // case at the limit passes maxShaderFilesPerStage - 1.
    return [count, &version](const fs::path& folder) {
      std::string stage = version;
      for (int k = 0; k < count; ++k) {
        write(folder / "lib" / ("f" + std::to_string(k)), "float f" + std::to_string(k) + ";\n");
        stage += include("lib/f" + std::to_string(k));
      }
      write(folder / "s.glsl", stage);
    };
  };
  const auto oneFileOf = [&version](std::size_t bytes) {
    return [bytes, &version](const fs::path& folder) {
      write(folder / "s.glsl", version + include("lib/big"));
      write(folder / "lib" / "big", line(bytes - 1));
    };
  };
  const auto namedOfLength = [&version](std::size_t length) {
    return [length, &version](const fs::path& folder) {
      // The name is "lib/" plus length - 4 letters, so it is exactly length characters; one over
      // the limit is refused as naming no file at all.
      const std::string name = "lib/" + std::string(length - 4, 'n');
      write(folder / "s.glsl", version + include(name));
      write(folder / name, "float named;\n");
    };
  };
  // Each bound is tried at, one under and one over its limit; refusal is a substring to find in
  // the problem text, with FOLDER standing for the folder's path.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> lay;
    const char* refusal;  // null where the stage joins
  } cases[] = {
      {"a file at the size limit", oneFileOf(file), nullptr},
      {"a file just under it", oneFileOf(file - 1), nullptr},
      {"a file just over it", oneFileOf(file + 1),
       "s.glsl:2: lib/big (FOLDER/lib/big) is larger than the player reads"},
      {"a stage joined to the limit", joinedTo(joinedLimit), nullptr},
      {"a stage joined to just under it", joinedTo(joinedLimit - 1), nullptr},
      {"a stage joined to just over it", joinedTo(joinedLimit + 1),
       "s.glsl: joined with its includes is larger than the player reads"},
      {"includes nested to the limit", nested(maxShaderIncludeDepth), nullptr},
      {"includes nested just under it", nested(maxShaderIncludeDepth - 1), nullptr},
      {"includes nested just over it", nested(maxShaderIncludeDepth + 1), "lib/d16:1: includes nest too deeply"},
      {"files up to the limit", includesMany(maxShaderFilesPerStage - 1), nullptr},
      {"files just under it", includesMany(maxShaderFilesPerStage - 2), nullptr},
      {"files just over it", includesMany(maxShaderFilesPerStage), "the stage includes too many files"},
      {"a name at the length limit", namedOfLength(maxShaderNameLength), nullptr},
      {"a name just under it", namedOfLength(maxShaderNameLength - 1), nullptr},
      {"a name just over it", namedOfLength(maxShaderNameLength + 1), "names no file inside the shader folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = freshFolder("limits");
    c.lay(folder);
    const Outcome outcome = join(folder, "s.glsl");
    // A stage joins exactly when no refusal is expected; only the first 200 characters are printed
    // so that a large joined text does not flood the output.
    EXPECT_EQ(outcome.joined, c.refusal == nullptr) << outcome.text.substr(0, 200);
    if (c.refusal) {
      std::string expected = c.refusal;
      const auto at = expected.find("FOLDER");
      // Only the first FOLDER is replaced, which is enough because the messages here hold it at
      // most once.
      if (at != std::string::npos) expected.replace(at, 6, folder.string());
      EXPECT_NE(outcome.text.find(expected), std::string::npos) << outcome.text;
      // A refusal must fit on one line.
      EXPECT_EQ(outcome.text.find('\n'), std::string::npos) << "one line";
    }
    fs::remove_all(folder);
  }
}

// A file of the folder must be inside it once every link is followed: a link
// that leads out is refused (the built-in file stands in where there is one),
// so no file outside reaches the compiler or its log.
TEST(ShaderFolderTest, LinksMayNotLeadOutOfTheFolder) {
  const std::string secret = "float secretOutsideTheFolder;\n";
  // A second fresh folder that is never used as the shader folder; it also holds lib/sky.glsl, so
  // the same relative name exists outside as well.
  const fs::path outside = freshFolder("outside");
  write(outside / "secret.glsl", secret);
  write(outside / "lib" / "sky.glsl", secret);
  // Every case that uses this stage turns lib/mine.glsl into a link.
  const std::string stage = "#version 430\n" + include("lib/mine.glsl");
  const struct {
    const char* what;
    std::function<void(const fs::path&)> lay;
    const char* refusal;   // null where the stage joins
    const char* contains;  // what the joined text holds
  } cases[] = {
      {"a link to a file inside",
       [&](const fs::path& f) {
         write(f / "s.glsl", stage);
         write(f / "real.glsl", "float inside;\n");
         // A relative target is resolved against the folder of the link, lib, so ../real.glsl is
         // the real.glsl of the shader folder and stays inside.
         fs::create_symlink("../real.glsl", f / "lib" / "mine.glsl");
       },
       nullptr, "float inside;"},
      {"a link to a file outside",
       [&](const fs::path& f) {
         write(f / "s.glsl", stage);
         fs::create_symlink(outside / "secret.glsl", f / "lib" / "mine.glsl");
       },
       "s.glsl:2: lib/mine.glsl (FOLDER/lib/mine.glsl) leads outside FOLDER", nullptr},
      {"a relative link that climbs out",
       [&](const fs::path& f) {
         write(f / "s.glsl", stage);
         // fs::relative gives a path from the lib folder to the secret file, which climbs out of
         // the shader folder with "..".
         fs::create_symlink(fs::relative(outside / "secret.glsl", f / "lib"), f / "lib" / "mine.glsl");
       },
       "leads outside FOLDER", nullptr},
      {"a linked folder outside",
       [&](const fs::path& f) {
         write(f / "s.glsl", "#version 430\n" + include("ext/secret.glsl"));
         // ext is a link to a whole folder outside, so the file named through it lies outside even
         // though the name looks inside.
         fs::create_directory_symlink(outside, f / "ext");
       },
       "s.glsl:2: ext/secret.glsl (FOLDER/ext/secret.glsl) leads outside FOLDER", nullptr},
      {"a stage that is a link outside",
       [&](const fs::path& f) { fs::create_symlink(outside / "secret.glsl", f / "s.glsl"); },
       "s.glsl (FOLDER/s.glsl) leads outside FOLDER", nullptr},
      {"a dangling link outside, which has nothing to read",
       [&](const fs::path& f) {
         write(f / "s.glsl", stage);
         // The target does not exist, so the expected problem is that the file does not exist
         // rather than that it leads outside.
         fs::create_symlink(outside / "none.glsl", f / "lib" / "mine.glsl");
       },
       "s.glsl:2: lib/mine.glsl (FOLDER/lib/mine.glsl) does not exist", nullptr},
      {"a link to itself",
       [&](const fs::path& f) {
         write(f / "s.glsl", stage);
         // A link to itself never resolves, and is expected to be reported as unreadable.
         fs::create_symlink("mine.glsl", f / "lib" / "mine.glsl");
       },
       "s.glsl:2: lib/mine.glsl (FOLDER/lib/mine.glsl) cannot be read", nullptr},
      {"a built-in file linked outside: the built-in one stands in",
       [&](const fs::path& f) {
         write(f / "s.glsl", "#version 430\n" + include("lib/sky.glsl"));
         // The expected outcome here is a join, not a refusal, and the marker must still be
         // absent, so the text cannot come from the linked file.
         fs::create_symlink(outside / "lib" / "sky.glsl", f / "lib" / "sky.glsl");
       },
       nullptr, "#version 430\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = freshFolder("links");
    c.lay(folder);
    const Outcome outcome = join(folder, "s.glsl");
    EXPECT_EQ(outcome.joined, c.refusal == nullptr) << outcome.text.substr(0, 200);
    EXPECT_EQ(outcome.text.find("secretOutsideTheFolder"), std::string::npos);
    if (c.contains) {
      EXPECT_NE(outcome.text.find(c.contains), std::string::npos) << outcome.text.substr(0, 200);
    }
    if (c.refusal) {
      std::string expected = c.refusal;
      // Every FOLDER is replaced, because link messages name the folder twice.
      for (auto at = expected.find("FOLDER"); at != std::string::npos; at = expected.find("FOLDER"))
        expected.replace(at, 6, folder.string());
      EXPECT_NE(outcome.text.find(expected), std::string::npos) << outcome.text;
    }
    fs::remove_all(folder);
  }
  // outside is shared by all cases, so it is removed only after the loop.
  fs::remove_all(outside);
}

}  // namespace
