// Programs a show brings: found from the build, fed by name, drawn, rebuilt
// with the show, and every fault of theirs one placed line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "nodes/renderTarget.h"
#include "programs/ownPrograms.h"
#include "show/loadedShow.h"
#include "show/showFile.h"
#include "show/showPrograms.h"
#include "tests/support/headlessGl.h"
#include "tests/support/playerRun.h"

namespace {

namespace fs = std::filesystem;

// ASSERT inside a void helper only returns from the helper, so a failed write is reported but the
// calling test keeps running.
void write(const fs::path& path, const std::string& text) { ASSERT_TRUE(writeFileText(path, text)) << path; }

// A solid colour: its colour times its gain, everywhere.
const char* solidStage = R"(#version 430
layout(location = 0) out vec4 out0;
uniform vec3 color = vec3(0.2, 0.4, 0.6);
uniform float gain = 1.0;
void main() { out0 = vec4(color * gain, 1.0); }
)";

// The picture it reads, tinted; its include comes from the show's folder.
const char* tintStage = R"(#version 430
#include "tint.glsl"
in vec2 texcoord;
layout(location = 0) out vec4 out0;
uniform sampler2D source;
uniform vec3 tint = vec3(1.0);
void main() { out0 = vec4(tinted(texture(source, texcoord).rgb, tint), 1.0); }
)";

// Defines tinted for tintStage's include; the fingerprint test swaps this text and then restores
// it.
const char* tintInclude = "vec3 tinted(vec3 c, vec3 t) { return c * t; }\n";

// A window the size of the context, cleared, then `screen` drawn into it
// from a pass node of program Solid.
std::string showText(const std::string& solidParameters, const std::string& screenParameters) {
  // The two parameter strings are spliced in as JSON objects, so callers pass "{}" when no
  // parameter is named; screen is the show's output.
  return R"({"brantivoShow": 1, "music": "m.ogg", "endTime": 8, "output": "screen",
 "programs": [{"name": "Solid", "fragment": "solid.frag.glsl"}, {"name": "Tint", "fragment": "tint.frag.glsl"}],
 "nodes": [
  {"id": "solid", "type": "PassNode", "inputs": {"program": "Solid", "width": 16, "height": 16},
   "parameters": )" +
         solidParameters + R"(, "outputs": ["texture"]},
  {"id": "window", "type": "ClearNode",
   "inputs": {"depth": 1, "framebuffer": {"link": -31337, "value": 0}, "width": 64, "height": 64},
   "outputs": [{"type": "framebuffer", "mirror": "framebuffer"}, {"type": "int", "mirror": "width"}, {"type": "int", "mirror": "height"}]},
  {"id": "screen", "type": "ScreenPassNode",
   "inputs": {"program": "Tint", "framebuffer": {"link": {"node": "window", "output": 0}},
              "width": {"link": {"node": "window", "output": 1}}, "height": {"link": {"node": "window", "output": 2}}},
   "parameters": )" +
         screenParameters + R"(,
   "outputs": [{"type": "framebuffer", "mirror": "framebuffer"}, {"type": "int", "mirror": "width"}, {"type": "int", "mirror": "height"}]}
 ]})";
}

// Feeds Tint's source sampler from output 0 of the solid pass.
const std::string linkedSource = R"({"source": {"link": {"node": "solid", "output": 0}}})";

// Every file name written here matches one named in showText or in tintStage's include.
fs::path showFolder(const std::string& name, const std::string& show) {
  const fs::path folder = freshFolder("own-programs-" + name);
  write(folder / "solid.frag.glsl", solidStage);
  write(folder / "tint.frag.glsl", tintStage);
  write(folder / "tint.glsl", tintInclude);
  write(folder / "show.json", show);
  return folder;
}

std::array<int, 3> drawnPixel() {
  for (int frame = 0; frame < 2; ++frame) {
    // Every node is marked dirty before each frame, so all of them run whatever the previous frame
    // did.
    for (int32_t i = 0; i < graph->nodes.size(); ++i) graph->nodes[i]->dirty = true;
    runFrame();
  }
  // As the player does once a reloaded show has drawn: the targets of the
  // show before that no node took are given back.
  releaseKeptTargets();
  glFinish();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  unsigned char rgba[4] = {};
  // Reads the centre of the 64 by 64 default framebuffer, after glFinish has let the drawing
  // complete.
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return {rgba[0], rgba[1], rgba[2]};
}

class OwnPrograms : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(useHeadlessGl(64, 64));
    // The window's picture fills the whole of it.
    screenWidth = screenHeight = letterboxWidth = letterboxHeight = 64;
  }
  void TearDown() override {
    destroyGraph();
    while (glGetError() != GL_NO_ERROR) continue;
  }
};

TEST_F(OwnPrograms, TheBuildFindsParametersThatNodesFeedByName) {
  const fs::path folder = showFolder("draw", showText(R"({"color": [1, 0.5, 0]})", linkedSource));
  std::string error;
  ASSERT_TRUE(chooseShowFile((folder / "show.json").string(), error)) << error;
  loadShow();
  ASSERT_EQ(ownProgramCount(), 2);
  // The show's own programs are numbered from programCount onward, in the order of its programs
  // list.
  const OwnProgramBuild* solid = ownProgram(programCount);
  ASSERT_NE(solid, nullptr);
  ASSERT_EQ(solid->parameters.size(), 2u);
  EXPECT_EQ(solid->parameters[0].name, "color");
  EXPECT_EQ(solid->parameters[0].components, 3);
  // 0.4 is the second component of color's initializer in solidStage.
  EXPECT_FLOAT_EQ(solid->parameters[0].defaults[1], 0.4f);
  EXPECT_EQ(solid->parameters[1].name, "gain");
  EXPECT_FLOAT_EQ(solid->parameters[1].defaults[0], 1.0f);
  const OwnProgramBuild* tint = ownProgram(programCount + 1);
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(tint->parameters[0].name, "source");  // textures first
  EXPECT_EQ(tint->parameters[0].kind, slotTexture);
  // The one sampler, source, takes the single texture unit.
  EXPECT_EQ(tint->units.size(), 1u);
  const std::array<int, 3> pixel = drawnPixel();
  EXPECT_EQ(pixel[0], 255);
  // color (1, 0.5, 0) times gain 1 under the default tint of 1 gives 0.5 x 255 = 127.5, so green
  // may round to 127 or 128.
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_EQ(pixel[2], 0);

  // Left out: the shader's own initial values; a tint given by name.
  write(folder / "show.json",
        showText("{}", R"({"source": {"link": {"node": "solid", "output": 0}}, "tint": [0.5, 1, 1]})"));
  ASSERT_TRUE(replaceShow((folder / "show.json").string(), error)) << error;
  const std::array<int, 3> defaults = drawnPixel();
  EXPECT_NEAR(defaults[0], 26, 1);  // 0.2 x 0.5
  // Green is 0.4 x 1 x 255 = 102 and blue 0.6 x 1 x 255 = 153.
  EXPECT_NEAR(defaults[1], 102, 1);
  EXPECT_NEAR(defaults[2], 153, 1);

  // An edited stage is built again with the show; a broken one leaves the
  // show as it was and says where.
  write(folder / "solid.frag.glsl",
        std::string(solidStage).replace(std::string(solidStage).find("color * gain"), 12, "color.bgr * gain"));
  ASSERT_TRUE(replaceShow((folder / "show.json").string(), error)) << error;
  EXPECT_NEAR(drawnPixel()[0], 77, 1);  // 0.6 x 0.5
  write(folder / "solid.frag.glsl",
        "#version 430\nlayout(location = 0) out vec4 out0;\nvoid main() { out0 = nope; }\n");
  EXPECT_FALSE(replaceShow((folder / "show.json").string(), error));
  EXPECT_EQ(error.compare(0, error.find(':'), (folder / "solid.frag.glsl").string()), 0) << error;
  EXPECT_NE(error.find(":3: program Solid: the fragment stage"), std::string::npos) << error;
  // The previous show still draws the same pixel and keeps its two programs, so a failed replace
  // changes nothing.
  EXPECT_NEAR(drawnPixel()[0], 77, 1);
  EXPECT_EQ(ownProgramCount(), 2);
}

// A segment of a render farm keeps a finished file only for the same show:
// an edited stage file makes another show though the show file is the same.
TEST_F(OwnPrograms, AnEditedStageMakesAnotherShow) {
  const fs::path folder = showFolder("fingerprint", showText("{}", linkedSource));
  const std::string path = (folder / "show.json").string();
  std::string error;
  ASSERT_TRUE(chooseShowFile(path, error)) << error;
  const std::string first = showFingerprint();
  write(folder / "tint.glsl", "vec3 tinted(vec3 c, vec3 t) { return c * t * 0.5; }\n");
  ASSERT_TRUE(chooseShowFile(path, error)) << error;
  // Only the include's text changed, yet the fingerprint differs, so it covers the stage files and
  // not only the show file.
  EXPECT_NE(showFingerprint(), first);
  write(folder / "tint.glsl", tintInclude);
  ASSERT_TRUE(chooseShowFile(path, error)) << error;
  // Restoring the original text brings back the first fingerprint, so the fingerprint follows the
  // files' contents.
  EXPECT_EQ(showFingerprint(), first);
}

// Each case reads and collects its sources without error, so its fault can only be found once
// buildShowPrograms knows the uniforms.
TEST_F(OwnPrograms, WhatTheBuildFindsIsCheckedAgainstWhatTheNodesGive) {
  struct Case {
    const char* name;
    std::string solid, screen;
    const char* said;
  } cases[] = {
      {"a misspelt parameter", R"({"colour": [1, 0, 0]})", linkedSource,
       "parameters colour: program Solid has no parameter 'colour' (did you mean 'color'?)"},
      {"one number for a vec3", R"({"color": 1})", linkedSource,
       "'color' is a vec3: expected a list of 3 numbers or inputs"},
      {"a number for a texture", "{}", R"({"source": 0})", "'source' is a texture: link it to a node's texture output"},
      {"a texture given a float's link", "{}", R"({"source": {"link": {"node": "window", "output": 1}}})",
       "'source' is a texture; output 1 of the node it links to is an int"},
      {"a float typed as a texture", R"({"gain": {"type": "texture", "value": 0}})", linkedSource,
       "'gain' is a float, not a texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = showFolder("faults", showText(c.solid, c.screen));
    show::ShowDocument document;
    std::string error;
    ASSERT_TRUE(show::readShowFile((folder / "show.json").string(), document, error)) << error;
    show::ShowProgramSources sources;
    std::vector<std::string> files;
    ASSERT_TRUE(show::readShowPrograms(document, folder.string() + "/", sources, files, error)) << error;
    // Two stage files and tint.glsl.
    EXPECT_EQ(files.size(), 3u);  // two stages and the include
    std::vector<OwnProgramBuild> builds;
    EXPECT_FALSE(show::buildShowPrograms(document, sources, builds, error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // The message is placed in show.json, where the offending parameter is given.
    EXPECT_NE(error.find("show.json:"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_F(OwnPrograms, StagesAreReadAsAShaderFolderIs) {
  const fs::path folder = showFolder("stages", showText("{}", linkedSource));
  const fs::path outside = freshFolder("own-programs-outside");
  write(outside / "secret.glsl", "vec3 tinted(vec3 c, vec3 t) { return c; }\n");
  struct Case {
    const char* name;
    std::string tint;  // the text of tint.frag.glsl, or of the file named
    const char* said;
  } cases[] = {
      {"an include that leaves the folder", "#version 430\n#include \"../secret.glsl\"\nvoid main() {}\n",
       "names no file inside"},
      {"an include through a link out", "#version 430\n#include \"linked.glsl\"\nvoid main() {}\n",
       "leads out of the show's folder"},
      {"an include that exists nowhere", "#version 430\n#include \"nowhere.glsl\"\nvoid main() {}\n", "nowhere.glsl"},
      {"a uniform a node cannot feed",
       "#version 430\nlayout(location = 0) out vec4 out0;\nuniform mat4 m;\nvoid main() { out0 = m[0]; }\n",
       "program Tint: the uniform 'm' is mat4"},
  };
  // A link inside the show's folder that points at a file outside it, used by the second case.
  fs::create_symlink(outside / "secret.glsl", folder / "linked.glsl");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites only tint.frag.glsl, so the rest of the folder and the link stay the same
    // for all cases.
    write(folder / "tint.frag.glsl", c.tint);
    show::ShowDocument document;
    std::string error;
    ASSERT_TRUE(show::readShowFile((folder / "show.json").string(), document, error)) << error;
    show::ShowProgramSources sources;
    std::vector<std::string> files;
    std::vector<OwnProgramBuild> builds;
    const bool read = show::readShowPrograms(document, folder.string() + "/", sources, files, error);
    // Short-circuiting skips the build when reading already fails, so the error comes from
    // whichever step failed.
    EXPECT_FALSE(read && show::buildShowPrograms(document, sources, builds, error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
  // The built-in library is there to include.
  write(folder / "tint.frag.glsl",
        "#version 430\n#include \"prelude.glsl\"\nin vec2 texcoord;\nlayout(location = 0) out vec4 out0;\n"
        "uniform sampler2D source;\nvoid main() { out0 = texture(source, texcoord); }\n");
  show::ShowDocument document;
  std::string error;
  ASSERT_TRUE(show::readShowFile((folder / "show.json").string(), document, error)) << error;
  show::ShowProgramSources sources;
  std::vector<std::string> files;
  std::vector<OwnProgramBuild> builds;
  ASSERT_TRUE(show::readShowPrograms(document, folder.string() + "/", sources, files, error)) << error;
  EXPECT_TRUE(show::buildShowPrograms(document, sources, builds, error)) << error;
}

}  // namespace
