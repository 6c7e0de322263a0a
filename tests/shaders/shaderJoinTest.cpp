// Joining a stage with its includes from a folder that is outside input, and
// placing a real compiler's positions back in the files people edit.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "programs/programTable.h"
#include "shaders/shaderJoin.h"
#include "shaders/shaderSources.h"
#include "tests/support/headlessGl.h"

namespace {

using Folder = std::map<std::string, std::string>;

ShaderFileReader readerOf(const Folder& folder) {
  // The reader captures the map by reference, so the map must outlive it; for a missing name, the
  // comma expression first sets reason to "cannot be opened" and then returns false.
  return [&folder](const std::string& name, std::string& text, std::string& reason) {
    const auto found = folder.find(name);
    if (found == folder.end()) return reason = "cannot be opened", false;
    text = found->second;
    return true;
  };
}

// Where each line of the joined text came from.
std::string origins(const JoinedShader& joined) {
  std::string out;
  for (std::size_t k = 0; k < joined.lineFile.size(); ++k)
    out += joined.files[joined.lineFile[k]] + ":" + std::to_string(joined.lineNumber[k]) + " ";
  return out;
}

TEST(ShaderJoinTest, JoinsEachFileOnceAndKnowsWhereEveryLineCameFrom) {
  const Folder folder = {
      {"s.frag.glsl", "#version 430\n#include \"lib/a.glsl\"\n#include \"lib/b.glsl\"\nvoid main() {}"},
      {"lib/a.glsl", "// a\n#include \"lib/b.glsl\"\nfloat a;\n"},
      {"lib/b.glsl", "float b;\n#include \"lib/a.glsl\"\n"},  // a cycle, cut by joining each file once
  };
  JoinedShader joined;
  std::string error;
  ASSERT_TRUE(joinShader("s.frag.glsl", readerOf(folder), joined, error)) << error;
  EXPECT_EQ(joined.text, "#version 430\n// a\nfloat b;\nfloat a;\nvoid main() {}\n");
  EXPECT_EQ(origins(joined), "s.frag.glsl:1 lib/a.glsl:1 lib/b.glsl:1 lib/a.glsl:3 s.frag.glsl:4 ");
  // Files are listed in the order they are first reached.
  EXPECT_EQ(joined.files, (std::vector<std::string>{"s.frag.glsl", "lib/a.glsl", "lib/b.glsl"}));
}

TEST(ShaderJoinTest, RefusesFoldersThatWouldEscapeOrExplode) {
  Folder chain;
  // Entries d0 to d[max] each include the next, and d[max + 1] is absent, so the depth must be
  // refused before the missing file is ever reached.
  for (int k = 0; k <= maxShaderIncludeDepth; ++k)
    chain["d" + std::to_string(k)] = "#include \"d" + std::to_string(k + 1) + "\"\n";
  // Each file is exactly at the size limit, so only the joined total of the five can be over.
  const std::string big(maxShaderFileBytes, 'x');
  const struct {
    const char* what;
    Folder folder;
    const char* says;
  } cases[] = {
      {"parent", {{"s", "#version 430\n#include \"../secret\"\n"}}, "s:2: #include \"../secret\" names no file inside"},
      {"absolute", {{"s", "#version 430\n#include \"/etc/passwd\"\n"}}, "s:2: #include \"/etc/passwd\" names no file"},
      {"hidden parent", {{"s", "#version 430\n#include \"lib/../../x\"\n"}}, "names no file inside the shader folder"},
      {"backslash", {{"s", "#version 430\n#include \"..\\\\x\"\n"}}, "names no file inside the shader folder"},
      {"empty part", {{"s", "#version 430\n#include \"lib//a\"\n"}}, "names no file inside the shader folder"},
      {"unquoted", {{"s", "#version 430\n\n#include <lib/a.glsl>\n"}}, "s:3: malformed #include"},
      {"missing", {{"s", "#version 430\n#include \"lib/none.glsl\"\n"}}, "s:2: lib/none.glsl cannot be opened"},
      {"no version", {{"s", "void main() {}\n"}}, "s:1: a stage must begin with #version 430"},
      {"NUL in include",
       {{"s", "#version 430\n#include \"lib/n\"\n"}, {"lib/n", std::string("a\0b", 3)}},
       "lib/n: holds a NUL byte"},
      {"too big when joined",
       {{"s", "#version 430\n#include \"a\"\n#include \"b\"\n#include \"c\"\n#include \"d\"\n#include \"e\"\n"},
        {"a", big},
        {"b", big},
        {"c", big},
        {"d", big},
        {"e", big}},
       "s: joined with its includes is larger than the player reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JoinedShader joined;
    std::string error;
    // Every case must be refused, with an error that contains its text.
    EXPECT_FALSE(joinShader("s", readerOf(c.folder), joined, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  chain["s"] = "#version 430\n#include \"d0\"\n";
  JoinedShader joined;
  std::string error;
  EXPECT_FALSE(joinShader("s", readerOf(chain), joined, error));
  EXPECT_NE(error.find("includes nest too deeply"), std::string::npos) << error;
}

TEST(ShaderJoinTest, NamesAreSafeOnlyInsideTheFolder) {
  for (const char* good : {"lib/sky.glsl", "prelude.glsl", "a-b_c.1/d.glsl"})
    EXPECT_TRUE(isSafeShaderName(good)) << good;
  for (const char* bad : {"", "/x", "..", "a/../b", "./a", "a/", "C:x", "a\\b", "a b", "lib/\x01"})
    EXPECT_FALSE(isSafeShaderName(bad)) << bad;
  // A name one character over the length limit is refused even though every character in it is
  // allowed.
  EXPECT_FALSE(isSafeShaderName(std::string(maxShaderNameLength + 1, 'a')));
}

TEST(ShaderJoinTest, PlacesTheLogsOfEveryCompilerFormatInTheirFiles) {
  const Folder folder = {{"s", "#version 430\n#include \"lib/a\"\nvoid main() {}\n"},
                         {"lib/a", "float a;\nfloat b;\n"}};
  JoinedShader joined;
  std::string error;
  ASSERT_TRUE(joinShader("s", readerOf(folder), joined, error)) << error;
  std::string first;
  // The joined lines are s:1, lib/a:1, lib/a:2 and s:3, so 0:3(7) maps to lib/a:2:7, 0(2) to
  // lib/a:1 and 0:4 to s:3; a line with no position, such as "link: w", passes through unchanged.
  EXPECT_EQ(mapShaderLog(joined, "0:3(7): error: x\n0(2) : error C1: y\nERROR: 0:4: z\nlink: w", 0, &first),
            "lib/a:2:7: error: x\nlib/a:1: error C1: y\nERROR: s:3: z\nlink: w");
  // first receives the first position that was placed.
  EXPECT_EQ(first, "lib/a:2");
  EXPECT_EQ(mapShaderLog(joined, "0:4(1): error: after a define", 1, &first), "lib/a:2:1: error: after a define");
  // A line past the end of the joined text is left as it is, and first is cleared because nothing
  // was placed.
  EXPECT_EQ(mapShaderLog(joined, "0:99(1): past the end", 0, &first), "0:99(1): past the end");
  EXPECT_TRUE(first.empty());
}

// Mesa's own log for a fault in an included file names that file and line.
TEST(ShaderJoinTest, RealCompilerFaultInAnIncludedFileIsPlacedThere) {
  // A headless GL context is needed for a real compile.
  ASSERT_TRUE(useHeadlessGl());
  const Folder folder = {
      {"s.frag.glsl",
       "#version 430\n#include \"lib/ok.glsl\"\n#include \"lib/bad.glsl\"\nout vec4 c;\n"
       "void main() { c = vec4(f()); }\n"},
      {"lib/ok.glsl", "// fine\nconst float k = 1.0;\n"},
      {"lib/bad.glsl", "// three lines\n// of comment\nfloat f() { return undeclaredThing; }\n"},
  };
  JoinedShader joined;
  std::string error;
  ASSERT_TRUE(joinShader("s.frag.glsl", readerOf(folder), joined, error)) << error;
  for (const char* define : {static_cast<const char*>(nullptr), "#define ONE\n#define TWO\n"}) {
    std::string log;
    // The compile must fail, which shows as a zero result.
    EXPECT_EQ(tryCompileStage({GL_FRAGMENT_SHADER, "s.frag.glsl"}, joined.text.c_str(), define, log), 0u);
    std::string first;
    const std::string placed = mapShaderLog(joined, log, define ? 2 : 0, &first);
    EXPECT_EQ(first, "lib/bad.glsl:3") << log;
    EXPECT_NE(placed.find("lib/bad.glsl:3:"), std::string::npos) << placed;
    EXPECT_NE(placed.find("undeclaredThing"), std::string::npos) << placed;
  }
}

// The embedded folder holds the tree's files as they stand, and every stage
// of the program table joins from it.
TEST(ShaderJoinTest, EmbeddedFolderJoinsEveryStageOfTheTable) {
  int files = 0, libraries = 0;
  // The embedded list ends at an entry whose name is null.
  for (const EmbeddedShaderFile* f = embeddedShaderFiles; f->name; ++f) {
    ++files;
    // rfind with position 0 matches only at the start, so this counts names that begin with
    // "lib/".
    libraries += std::string(f->name).rfind("lib/", 0) == 0;
  }
  EXPECT_GT(libraries, 10);
  EXPECT_GT(files, libraries + programCount);
  for (const ShaderStage& stage : stageTable) {
    const char* source = shaderSource(stage.file);
    ASSERT_NE(source, nullptr) << stage.file << ": " << shaderSourceProblem(stage.file);
    EXPECT_NE(joinedShaderOf(source), nullptr);
  }
  // An unknown name gives a null source and an empty problem, which tells an absent stage apart
  // from a refused one.
  EXPECT_EQ(shaderSource("99_None.frag.glsl"), nullptr);
  EXPECT_EQ(shaderSourceProblem("99_None.frag.glsl"), "");
}

}  // namespace
