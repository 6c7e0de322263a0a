// Joins a GLSL stage file with the shared files it includes, remembering where
// every line of the result came from. A line of the form
//   #include "lib/name.glsl"
// is replaced by that file's text (names are relative to the shader folder);
// each file is joined at most once per stage. The files come from a reader,
// so the same joining serves the embedded folder, a folder on disk and the
// build step that embeds them. Folders on disk are outside input: names,
// sizes, counts and depth are bounded here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr std::size_t maxShaderFileBytes = 1 << 20;
constexpr std::size_t maxJoinedShaderBytes = 4 << 20;
constexpr int maxShaderIncludeDepth = 16;
constexpr int maxShaderFilesPerStage = 64;
constexpr std::size_t maxShaderNameLength = 200;

struct JoinedShader {
  std::string text;
  // Every file that went into the text, the stage first.
  std::vector<std::string> files;
  // For line N (from 1) of the text: its file (an index into files) and its
  // line there, at index N - 1.
  std::vector<uint16_t> lineFile;
  std::vector<int32_t> lineNumber;
};

// Reads one file of the folder by its relative name; on failure returns
// false with the reason ("cannot be opened", ...).
using ShaderFileReader = std::function<bool(const std::string& name, std::string& text, std::string& reason)>;

// True for a name that stays inside the folder: relative, made of letters,
// digits, '_', '-', '.' and '/', with no empty, "." or ".." part.
bool isSafeShaderName(const std::string& name);

// Joins the stage `stageName`. On failure returns false with one line naming
// the file and line of the fault ("lib/a.glsl:3: malformed #include").
bool joinShader(const std::string& stageName, const ShaderFileReader& read, JoinedShader& joined, std::string& error);

// The same for a stage held in memory, named `origin` in errors.
bool joinShaderText(const std::string& origin, const std::string& text, const ShaderFileReader& read,
                    JoinedShader& joined, std::string& error);

// Rewrites the positions of a GL info log about `joined` ("0:12(5): error",
// "0(12) : error", "ERROR: 0:12: ...") as the file and line they came from
// ("lib/sky.glsl:4:5: error"). `insertedLines` lines were compiled right
// after the text's first line (a #define), so later lines move by that much.
// Lines it cannot place are kept as they are. `first` receives the first
// position placed ("lib/sky.glsl:4"), empty when none.
std::string mapShaderLog(const JoinedShader& joined, const std::string& log, int insertedLines, std::string* first);
