// The GLSL files the programs are built from: the shader folder embedded at
// build time (stage files, prelude.glsl and lib/, as in the tree), or a
// folder on disk chosen at start-up whose files take the place of the
// embedded ones. A stage's text is joined with what it includes when first
// asked for and kept until one of its files changes.
#pragma once

#include <string>
#include <vector>

#include "shaders/shaderJoin.h"

// One file of the embedded folder, by its name relative to the folder.
struct EmbeddedShaderFile {
  const char* name;
  const char* text;
};
// The embedded folder, ended by an entry with a null name.
extern const EmbeddedShaderFile embeddedShaderFiles[];

// Builds from the folder `folder` from now on. A file of the embedded folder
// that is missing there is taken from the embedded one; the files missing at
// the first build are said in one line, as a count. A file there that the
// player cannot take (unreadable, not a regular file, larger than it reads,
// or a link that leads out of `folder`) is taken from the embedded folder
// too, said in one line once per file; one the embedded folder lacks leaves
// the stages that include it without text. False with a reason when `folder`
// is not a readable folder.
bool useShaderFolder(const std::string& folder, std::string& error);

// The folder on disk in use; empty for the embedded one.
const std::string& shaderFolder();

// Writes the embedded folder into `folder` (made if missing), every file
// under its own name; false with a reason naming the file that failed.
bool exportShaders(const std::string& folder, std::string& error);

// The joined text of a stage file such as "44_MainScene.frag.glsl"; null if
// the stage cannot be joined (see shaderSourceProblem). The text stays valid
// until forgetShaderFile drops it.
const char* shaderSource(const char* fileName);

// Why shaderSource gave null for this stage: one line naming the file and
// line ("lib/sky.glsl:3: malformed #include"), or empty when no stage of
// that name exists anywhere.
std::string shaderSourceProblem(const char* fileName);

// The join that `source` (a pointer shaderSource returned) came from, for
// placing a compiler's positions; null for any other text.
const JoinedShader* joinedShaderOf(const char* source);

// Drops every joined stage that `fileName` (relative to the folder) went
// into, so the next shaderSource reads the files again, and returns the
// names of those stages.
std::vector<std::string> forgetShaderFile(const std::string& fileName);
