// The terrain, voxel, mesh, sky-fill and stylized-scene programs: each builds,
// and probes check what their formulas give on small fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "tests/support/headlessGl.h"
#include "tests/support/shaderProbe.h"

namespace {

using Pixels = std::vector<float>;

// Turns each (stage type, file name) pair into a ProbeStage read through stageFile, in the given
// order, and links them with buildProbeProgram. The tests treat a returned 0 as a failed build.
GLuint buildFromFiles(const std::vector<std::pair<GLenum, const char*>>& files) {
  std::vector<ProbeStage> stages;
  for (const auto& [type, file] : files) stages.push_back({type, stageFile(file)});
  return buildProbeProgram(stages);
}

// Shorthand for a one-stage compute program; it returns whatever buildFromFiles returns, so 0
// still means the build failed.
GLuint computeProgram(const char* file) { return buildFromFiles({{GL_COMPUTE_SHADER, file}}); }

// Textures are made and read on a spare unit, so that the units a probe has
// bound stay as they are.
constexpr GLenum scratchUnit = GL_TEXTURE31;

// Makes a w x h 2D texture from RGBA floats, which must hold w*h*4 values with the bottom row
// first. Nearest filtering and edge clamping keep each read on one texel. With mipmaps set,
// minification becomes trilinear and the chain is generated from level 0. The texture stays bound
// on the scratch unit, and unit 0 is active again on return.
GLuint texture(int w, int h, GLenum format, const Pixels& rgba, bool mipmaps = false) {
  GLuint t = 0;
  glActiveTexture(scratchUnit);
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, GL_RGBA, GL_FLOAT, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  return t;
}

// Binds t to the given unit and then makes unit 0 active again, the same state texture() leaves
// behind.
void bindTexture(int unit, GLuint t) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, t);
  glActiveTexture(GL_TEXTURE0);
}

// Runs `draw` with the program current into `count` RGBA32F targets and
// returns every target, bottom row first.
std::vector<Pixels> renderTargets(GLuint program, int w, int h, int count, const std::function<void()>& draw) {
  // Each call makes its own framebuffer and targets and deletes them before returning, so calls
  // share no GL objects. Targets start all zero, so a pixel the draw does not cover reads back as
  // 0 in every channel; the "stays empty" checks rely on this.
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  std::vector<GLuint> targets(count);
  std::vector<GLenum> buffers(count);
  // Target k is attached as colour attachment k, and glDrawBuffers routes fragment output k to it.
  for (int k = 0; k < count; ++k) {
    targets[k] = texture(w, h, GL_RGBA32F, Pixels(static_cast<std::size_t>(w) * h * 4, 0.0f));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D, targets[k], 0);
    buffers[k] = GL_COLOR_ATTACHMENT0 + k;
  }
  glDrawBuffers(count, buffers.data());
  glViewport(0, 0, w, h);
  // Depth test and culling are off, so every fragment the draw produces is kept whatever its
  // winding. There is no depth attachment.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glUseProgram(program);
  // renderTargets only makes the program current, so the caller must have set its uniforms and
  // bound its textures before this call.
  draw();
  glUseProgram(0);
  std::vector<Pixels> result;
  // Every target is read back before the framebuffer and textures are deleted.
  for (int k = 0; k < count; ++k) result.push_back(readTexture(targets[k], w, h));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(count, targets.data());
  return result;
}

// Returns a pointer to the four floats of pixel (x, y) in a row-major RGBA buffer of width w. For
// example, x = 16, y = 16, w = 32 starts at float (16*32+16)*4 = 2112. The caller keeps x and y in
// range.
const float* pixel(const Pixels& p, int w, int x, int y) { return &p[(static_cast<std::size_t>(y) * w + x) * 4]; }

// Every stage list must link to a nonzero program. The 07 extrude program reuses the 06 fragment
// stage.
TEST(OtherProgramsATest, EveryProgramBuilds) {
  ASSERT_TRUE(useHeadlessGl());
  const std::vector<std::vector<std::pair<GLenum, const char*>>> programs = {
      {{GL_COMPUTE_SHADER, "01_TerrainIndirectLight.comp.glsl"}},
      {{GL_COMPUTE_SHADER, "02_VoxelQuadExtraction.comp.glsl"}},
      {{GL_COMPUTE_SHADER, "03_TerrainWater.comp.glsl"}},
      {{GL_COMPUTE_SHADER, "04_TerrainOutflow.comp.glsl"}},
      {{GL_VERTEX_SHADER, "05_TerrainTessellation.vert.glsl"},
       {GL_TESS_CONTROL_SHADER, "05_TerrainTessellation.tesc.glsl"},
       {GL_TESS_EVALUATION_SHADER, "05_TerrainTessellation.tese.glsl"},
       {GL_FRAGMENT_SHADER, "05_TerrainTessellation.frag.glsl"}},
      {{GL_VERTEX_SHADER, "06_MeshGbuffer.vert.glsl"},
       {GL_GEOMETRY_SHADER, "06_MeshGbuffer.geom.glsl"},
       {GL_FRAGMENT_SHADER, "06_MeshGbuffer.frag.glsl"}},
      {{GL_VERTEX_SHADER, "07_MeshGbufferExtrude.vert.glsl"},
       {GL_GEOMETRY_SHADER, "07_MeshGbufferExtrude.geom.glsl"},
       {GL_FRAGMENT_SHADER, "06_MeshGbuffer.frag.glsl"}},
      {{GL_VERTEX_SHADER, "fullscreen.vert.glsl"}, {GL_FRAGMENT_SHADER, "37_SkyFill.frag.glsl"}},
      {{GL_VERTEX_SHADER, "fullscreen.vert.glsl"}, {GL_FRAGMENT_SHADER, "46_StylizedScene.frag.glsl"}},
  };
  for (const auto& files : programs) {
    // The trace names the last file of each list, its fragment or compute stage, so a failing
    // build can be told apart from the others.
    SCOPED_TRACE(files.back().second);
    EXPECT_NE(buildFromFiles(files), 0u);
  }
}

TEST(OtherProgramsATest, SkyFillWritesSkyOnlyWhereTheDistanceIsExactlyOne) {
  ASSERT_TRUE(useHeadlessGl());
  // 4 x 2 pixels, so row y = 0 is fixture pixels 0 to 3 and row y = 1 is pixels 4 to 7. Pixel 0
  // has distance 1, pixel 1 has 1.0001, pixel 2 has 7, pixel 3 has colour (-1, 0, 0) at distance
  // 3, and pixels 4 to 7 all have distance 1.
  const int w = 4, h = 2;
  // Distances 1 (empty), 1.0001, 7 and a negative colour that the guard zeroes.
  Pixels colorDepth = {0.2f, 0.3f,  0.4f, 1.0f, 0.1f, 0.1f, 0.1f, 1.0001f, 0.5f, 0.5f, 0.5f,
                       7.0f, -1.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f,    1.0f, 0.0f, 0.0f,
                       0.0f, 1.0f,  0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,    0.0f, 1.0f};
  // Each float gets its own value, so a swapped or shifted channel changes the result. Normals
  // cycle from 0 to 0.6 in steps of 0.1. Emissive rises from 0.25 by 0.01 per float, so float 3 is
  // 0.28.
  Pixels normals(w * h * 4), emissive(w * h * 4);
  for (int k = 0; k < w * h * 4; ++k) {
    normals[k] = 0.1f * (k % 7);
    emissive[k] = 0.25f + 0.01f * k;
  }
  const GLuint program =
      buildFromFiles({{GL_VERTEX_SHADER, "fullscreen.vert.glsl"}, {GL_FRAGMENT_SHADER, "37_SkyFill.frag.glsl"}});
  ASSERT_NE(program, 0u);
  bindTexture(0, texture(w, h, GL_RGBA32F, colorDepth));
  bindTexture(1, texture(w, h, GL_RGBA32F, normals));
  bindTexture(2, texture(w, h, GL_RGBA32F, emissive));
  // The checks below read every pixel of all three targets, so the three-vertex draw has to cover
  // the whole 4 x 2 viewport.
  const auto out = renderTargets(program, w, h, 3, [] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 3); });

  // The same sky for the bottom-left pixel, computed directly.
  const GLuint reference = buildProbeProgram(
      {{GL_VERTEX_SHADER, stageFile("fullscreen.vert.glsl")},
       {GL_FRAGMENT_SHADER,
        "#version 430\n#include \"prelude.glsl\"\n#include \"lib/sky.glsl\"\nout vec4 out0;\nvoid main() {\n"
        "  vec2 sc = vec2(-1.0 + 1.0 / 4.0, -1.0 + 1.0 / 2.0) * vec2(2.0, 1.0);\n"
        "  vec3 c = normalize(vec3(sc, -1.0 / tan(60.0 * PI / 360.0)));\n"
        "  vec3 d = normalize(cross(vec3(0.0, 0.0, -1.0), vec3(0.0, 1.0, 0.0)) * c.x + vec3(0.0, 1.0, 0.0) * c.y + "
        "vec3(0.0, 0.0, 1.0) * c.z);\n"
        "  currentSunDir = normalize(computeSunDir());\n  out0 = vec4(renderSkyWithClouds(d), 0.0);\n}\n"}});
  // The reference takes the centre of pixel (0,0) in a 4 x 2 view, (-1 + 1/4, -1 + 1/2) = (-0.75,
  // -0.5), and scales it by (2, 1) to (-1.5, -0.5). It sets z to -1/tan(30 degrees). The cross
  // product is (1, 0, 0), so d is just c normalised. The sky for d is rendered into a 1 x 1 image.
  ASSERT_NE(reference, 0u);
  const Pixels sky = renderProbe(reference, 1, 1);

  // For each pixel, normals must pass through in all four channels and emissive alpha must be
  // kept. Emissive RGB must be replaced by something positive and different only where distance is
  // exactly 1.0, and the colour target is copied everywhere except (3,0).
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
      // The compare is exact, so pixel 1 at 1.0001 counts as not empty and keeps its emissive
      // colour.
      const bool empty = colorDepth[i + 3] == 1.0f;
      for (int c = 0; c < 4; ++c) EXPECT_EQ(out[1][i + c], normals[i + c]);
      EXPECT_EQ(out[2][i + 3], emissive[i + 3]);
      for (int c = 0; c < 3; ++c) {
        if (empty) {
          EXPECT_GT(out[2][i + c], 0.0f);
          EXPECT_NE(out[2][i + c], emissive[i + c]);
        } else {
          EXPECT_EQ(out[2][i + c], emissive[i + c]);
        }
      }
      // Pixel (3,0) holds colour (-1, 0, 0) at distance 3. All four channels are expected to be
      // zero, the distance included.
      if (x == 3 && y == 0) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[0][i + c], 0.0f) << "a negative colour is zeroed";
      } else {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[0][i + c], colorDepth[i + c]);
      }
    }
  // Only pixel (0,0) is compared with the reference sky; its RGB is out[2][0..2]. The tolerance is
  // 1e-4 absolute up to 1 and relative above that, so a channel of 2 allows 2e-4.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[2][c], sky[c], 1e-4f * std::max(1.0f, sky[c]));
}

// The water programs on a 64 x 64 grid: one row of cells per work group.
struct WaterGrid {
  // dispatch() assumes this is a multiple of 32.
  static constexpr int size = 64;
  // Both programs are built during member initialisation and may be 0. The tests assert on them
  // after constructing the grid.
  GLuint outflowProgram = computeProgram("04_TerrainOutflow.comp.glsl");
  GLuint waterProgram = computeProgram("03_TerrainWater.comp.glsl");
  // The tests read cells channel 0 as height and channel 1 as water. flows is the image the
  // outflow step updates and the water step samples.
  GLuint cells = 0, flows = 0;

  explicit WaterGrid(const Pixels& initial) {
    cells = texture(size, size, GL_RGBA32F, initial);
    // flows starts at a nonzero 7, so the frame-0 check can see that the outflow step cleared it
    // rather than finding it zero already.
    flows = texture(size, size, GL_RGBA32F, Pixels(size * size * 4, 7.0f));
  }
  void dispatch() {
    // With size 64 this is 32 x 2 groups. The barrier makes the image writes visible to the next
    // step or to the read-back.
    glDispatchCompute(32, size / 32, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
  }
  // Outflow samples cells on unit 0 and updates flows as a read-write image on unit 1. The frame
  // number goes to location 101.
  void outflowStep(float frameno) {
    glUseProgram(outflowProgram);
    glUniform1f(101, frameno);
    bindTexture(0, cells);
    glBindImageTexture(1, flows, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA32F);
    dispatch();
  }
  // Water updates cells in place as image unit 0 and samples flows on unit 1. Location 99 gets the
  // grid size, and locations 203 and 207 are fixed at 0 and 1 in every test.
  void waterStep(float frameno) {
    glUseProgram(waterProgram);
    glUniform2i(99, size, size);
    glUniform1f(101, frameno);
    glUniform1f(203, 0.0f);
    glUniform1f(207, 1.0f);
    glBindImageTexture(0, cells, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA32F);
    bindTexture(1, flows);
    dispatch();
  }
  // Sums channel 1 of every RGBA cell in double, which keeps rounding across 4096 additions well
  // under the 1e-4 relative tolerance it is checked against.
  static double totalWater(const Pixels& p) {
    double sum = 0;
    for (std::size_t i = 1; i < p.size(); i += 4) sum += p[i];
    return sum;
  }
};

TEST(OtherProgramsATest, WaterFlowsDownhillAndIsConservedOnAFlatGrid) {
  ASSERT_TRUE(useHeadlessGl());
  const int n = WaterGrid::size;
  // A mound of water in a corner, so that the border cells have to hold it.
  Pixels initial(n * n * 4, 0.0f);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Water is 2 - 0.25 times the distance from cell (0,0), clamped at 0. That gives 2 at the
      // corner, 1 at (4,0), and 0 from distance 8 outward. Height stays 0.
      float* c = &initial[(static_cast<std::size_t>(y) * n + x) * 4];
      c[1] = std::max(0.0f, 2.0f - 0.25f * std::hypot(float(x), float(y)));
      c[3] = 1.0f;
    }
  WaterGrid grid(initial);
  ASSERT_NE(grid.outflowProgram, 0u);
  ASSERT_NE(grid.waterProgram, 0u);

  // Frame 0 is expected to zero all four channels of every flow texel, replacing the 7s.
  grid.outflowStep(0.0f);
  const Pixels reset = readTexture(grid.flows, n, n);
  EXPECT_TRUE(std::all_of(reset.begin(), reset.end(), [](float v) { return v == 0.0f; })) << "frame 0 clears the flows";

  // Both steps run frames 2 to 13. Frame 1 is left out; the next test shows frame 1 rewriting
  // every cell.
  for (int step = 0; step < 12; ++step) {
    grid.outflowStep(2.0f + step);
    grid.waterStep(2.0f + step);
  }
  const Pixels flows = readTexture(grid.flows, n, n);
  const Pixels after = readTexture(grid.cells, n, n);
  // The initial total is positive because of the mound, so the bound is a real 1e-4 relative
  // tolerance.
  EXPECT_NEAR(WaterGrid::totalWater(after), WaterGrid::totalWater(initial), 1e-4 * WaterGrid::totalWater(initial));
  EXPECT_LT(pixel(after, n, 0, 0)[1], 1.5f) << "the mound spreads";
  EXPECT_GT(pixel(after, n, 10, 0)[1], 0.0f);
  // Channel 0 of flows along x = 0 and channel 2 along y = 0 must stay exactly 0 at each of the 64
  // positions.
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(pixel(flows, n, 0, k)[0], 0.0f) << "no flow off the -x border";
    EXPECT_EQ(pixel(flows, n, k, 0)[2], 0.0f) << "no flow off the -y border";
  }
  // after[k*4] is height, which started at 0 and must stay exactly 0 in every cell.
  for (int k = 0; k < n * n; ++k) EXPECT_EQ(after[k * 4], 0.0f) << "height is unchanged";
}

TEST(OtherProgramsATest, WaterStartsWithPoolsBelowHeightFourOnTheDunes) {
  ASSERT_TRUE(useHeadlessGl());
  const int n = WaterGrid::size;
  // Every channel starts at -5, so any height other than -5 afterwards was written by the frame-1
  // step.
  WaterGrid grid(Pixels(n * n * 4, -5.0f));
  grid.waterStep(1.0f);
  const Pixels cells = readTexture(grid.cells, n, n);
  float lowest = 1e9f, highest = -1e9f;
  for (int k = 0; k < n * n; ++k) {
    const float height = cells[k * 4], water = cells[k * 4 + 1];
    // Water must fill each cell up to level 4: a height of 1.5 gets 2.5 and a height of 6 gets 0.
    // ASSERT stops at the first cell index k that fails.
    ASSERT_NEAR(water, std::max(0.0f, 4.0f - height), 1e-5f) << k;
    EXPECT_EQ(cells[k * 4 + 3], 1.0f);
    lowest = std::min(lowest, height);
    highest = std::max(highest, height);
  }
  // Together the two checks require the generated heights to straddle 4.
  EXPECT_LT(lowest, 4.0f) << "some pools";
  EXPECT_GT(highest, 4.0f) << "some dry dunes";
}

TEST(OtherProgramsATest, IndirectLightSeesOpenSkyOnFlatGroundAndOcclusionInAPit) {
  ASSERT_TRUE(useHeadlessGl());
  const int n = 64;
  const GLuint program = computeProgram("01_TerrainIndirectLight.comp.glsl");
  ASSERT_NE(program, 0u);
  // A uniform radiance of 1 with mipmaps, so any light that arrives comes from this texture.
  const GLuint radiance = texture(n, n, GL_RGBA32F, Pixels(n * n * 4, 1.0f), true);
  // run makes a mipmapped height texture with the height in all four channels and a half-float
  // target prefilled with -1. It sets location 200 to calc and dispatches n/32 x n/32 groups.
  auto run = [&](const Pixels& heights, float calc) {
    const GLuint heightPyramid = texture(n, n, GL_RGBA32F, heights, true);
    const GLuint target = texture(n, n, GL_RGBA16F, Pixels(n * n * 4, -1.0f));
    glUseProgram(program);
    glUniform2i(99, n, n);
    glUniform1f(200, calc);
    glUniform1f(201, 0.0f);
    bindTexture(0, heightPyramid);
    bindTexture(1, radiance);
    glBindImageTexture(0, target, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    glDispatchCompute(n / 32, n / 32, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    return readTexture(target, n, n);
  };
  // On flat ground with calc 1, every texel is expected to have alpha exactly 1 and red exactly 0.
  const Pixels flat = run(Pixels(n * n * 4, 0.0f), 1.0f);
  for (int k = 0; k < n * n; ++k) {
    ASSERT_EQ(flat[k * 4 + 3], 1.0f) << k;
    ASSERT_EQ(flat[k * 4], 0.0f) << k;
  }
  // With calc 0, the first texel must keep its -1 fill.
  EXPECT_EQ(run(Pixels(n * n * 4, 0.0f), 0.0f)[0], -1.0f) << "switched off, nothing is written";

  // A ring wall of height 6 between radii 2.5 and 8 around (32, 32). For example, (35, 32) at r =
  // 3 is wall, (32, 32) at r = 0 is floor, and (40, 32) at r = 8 is floor because the bound is
  // strict.
  Pixels pit(n * n * 4, 0.0f);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float r = std::hypot(x - 32.0f, y - 32.0f);
      for (int c = 0; c < 4; ++c)
        pit[(static_cast<std::size_t>(y) * n + x) * 4 + c] = r > 2.5f && r < 8.0f ? 6.0f : 0.0f;
    }
  const Pixels lit = run(pit, 1.0f);
  // At the pit centre, alpha is expected between 0 and 0.9 and red is expected to be positive.
  const float* bottom = pixel(lit, n, 32, 32);
  EXPECT_LT(bottom[3], 0.9f) << "the walls hide part of the sky";
  EXPECT_GE(bottom[3], 0.0f);
  EXPECT_GT(bottom[0], 0.0f) << "the lit walls send light down";
}

TEST(OtherProgramsATest, VoxelQuadsJoinTheFourVoxelsAroundEachCrossedEdge) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = computeProgram("02_VoxelQuadExtraction.comp.glsl");
  ASSERT_NE(program, 0u);
  // 31 samples per axis border 30 voxels per axis. Every edge is filled with 2.0, and the test
  // expects quads only for the 0.5 and -0.5 entries. The two 0.0 entries lie where not all four
  // neighbouring voxels exist.
  const int corners = 31, voxels = 30;
  std::vector<float> edges(3 * corners * corners * corners, 2.0f);
  // edges is laid out by axis, then z, y, x. For example, edge(0, 5, 6, 7) is ((0*31+7)*31+6)*31+5
  // = 6918.
  auto edge = [&](int axis, int x, int y, int z) -> float& {
    return edges[((axis * corners + z) * corners + y) * corners + x];
  };
  edge(0, 5, 6, 7) = 0.5f;    // along x, faces one way
  edge(2, 10, 3, 4) = -0.5f;  // along z, faces the other way
  edge(1, 0, 6, 7) = 0.0f;    // on the grid's side: its voxels at x = -1 do not exist
  edge(0, 30, 6, 7) = 0.0f;   // leaves the grid
  // Each voxel gets the distinct number 1000 plus its index, so every output index names its
  // voxel. For example, vox(5, 5, 6) = 1000 + (6*30+5)*30+5 = 6555.
  std::vector<uint32_t> vertexOf(voxels * voxels * voxels);
  std::iota(vertexOf.begin(), vertexOf.end(), 1000u);
  auto vox = [&](int x, int y, int z) { return vertexOf[(z * voxels + y) * voxels + x]; };

  // Four storage buffers at bindings 0 to 3, in order: command, voxel numbers, index output and
  // edge values.
  std::array<GLuint, 4> buffers{};
  glGenBuffers(4, buffers.data());
  // Word 0 starts at 0 and is read back as the index count, 12 for two quads of six indices.
  const std::array<uint32_t, 5> command{0, 1, 0, 0, 0};
  // The output holds 64 all-ones slots, room for ten quads, which is more than the 12 indices
  // expected.
  const std::vector<uint32_t> noIndices(64, 0xffffffffu);
  const std::array<std::pair<const void*, std::size_t>, 4> data = {
      std::pair<const void*, std::size_t>{command.data(), sizeof command},
      {vertexOf.data(), vertexOf.size() * 4},
      {noIndices.data(), noIndices.size() * 4},
      {edges.data(), edges.size() * 4}};
  for (int k = 0; k < 4; ++k) {
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[k]);
    glBufferData(GL_SHADER_STORAGE_BUFFER, data[k].second, data[k].first, GL_DYNAMIC_COPY);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, k, buffers[k]);
  }
  glUseProgram(program);
  glDispatchCompute(31, 3, 1);
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  // read maps the first count words of a buffer read-only and copies them out. The mapping is
  // released before the buffer is used again.
  auto read = [&](GLuint buffer, std::size_t count) {
    std::vector<uint32_t> out(count);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    const void* mapped = glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, count * 4, GL_MAP_READ_BIT);
    std::copy_n(static_cast<const uint32_t*>(mapped), count, out.begin());
    glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    return out;
  };
  const auto count = read(buffers[0], 1);
  ASSERT_EQ(count[0], 12u);
  const auto indices = read(buffers[2], 12);
  // The order in which the two quads were appended is not fixed.
  std::vector<std::vector<uint32_t>> quads = {{indices.begin(), indices.begin() + 6},
                                              {indices.begin() + 6, indices.end()}};
  // Sorting the two six-index quads makes the check independent of append order, while the order
  // inside each quad is still compared.
  std::sort(quads.begin(), quads.end());
  // The x edge at (5,6,7) touches the voxels at x = 5 with y in 5..6 and z in 6..7, taken in the
  // order a, b, c, d as triangles a-b-c and a-c-d. The opposite-signed z edge at (10,3,4) touches
  // the voxels at z = 4 with x in 9..10 and y in 2..3, in the order e, f, g, h.
  const uint32_t a = vox(5, 5, 6), b = vox(5, 6, 6), c = vox(5, 6, 7), d = vox(5, 5, 7);
  const uint32_t e = vox(9, 2, 4), f = vox(9, 3, 4), g = vox(10, 3, 4), h = vox(10, 2, 4);
  std::vector<std::vector<uint32_t>> expected = {{a, b, c, a, c, d}, {e, f, g, e, g, h}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(quads, expected);
}

TEST(OtherProgramsATest, TessellatedTerrainWritesAlbedoNormalAndDistance) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = buildFromFiles({{GL_VERTEX_SHADER, "05_TerrainTessellation.vert.glsl"},
                                         {GL_TESS_CONTROL_SHADER, "05_TerrainTessellation.tesc.glsl"},
                                         {GL_TESS_EVALUATION_SHADER, "05_TerrainTessellation.tese.glsl"},
                                         {GL_FRAGMENT_SHADER, "05_TerrainTessellation.frag.glsl"}});
  ASSERT_NE(program, 0u);
  const int w = 32, h = 32;
  // A terrain at height 2 seen from 10 units straight above.
  bindTexture(0, texture(8, 8, GL_RGBA32F, Pixels(8 * 8 * 4, 2.0f)));
  Pixels color(4 * 4 * 4);
  for (int k = 0; k < 16; ++k) {
    color[k * 4] = 0.2f;
    color[k * 4 + 1] = 0.4f;
    color[k * 4 + 2] = 0.6f;
    color[k * 4 + 3] = 1.0f;
  }
  bindTexture(1, texture(4, 4, GL_RGBA32F, color));
  glUseProgram(program);
  // Location 1 gets the camera position (0, 12, 0), which is 10 above a terrain at height 2, the
  // distance expected at the centre. Location 2 gets (0, -1, 0), 3 gets (0, 0, -1), 5 gets 4, and
  // 1000 gets the reciprocal target size.
  glUniform3f(1, 0.0f, 12.0f, 0.0f);
  glUniform3f(2, 0.0f, -1.0f, 0.0f);
  glUniform3f(3, 0.0f, 0.0f, -1.0f);
  glUniform1f(5, 4.0f);
  glUniform2f(1000, 1.0f / w, 1.0f / h);
  const auto out = renderTargets(program, w, h, 3, [] {
    // 64 vertices drawn as patches of 4 make 16 patches.
    glPatchParameteri(GL_PATCH_VERTICES, 4);
    glDrawArrays(GL_PATCHES, 0, 4 * 4 * 4);
  });
  // Pixel (16,16) is the centre of the 32 x 32 view, straight below the camera. Target 0 there
  // must hold the colour texture's RGB and a distance of 10 within 0.05.
  const float* albedo = pixel(out[0], w, 16, 16);
  EXPECT_NEAR(albedo[0], 0.2f, 1e-6f);
  EXPECT_NEAR(albedo[1], 0.4f, 1e-6f);
  EXPECT_NEAR(albedo[2], 0.6f, 1e-6f);
  EXPECT_NEAR(albedo[3], 10.0f, 0.05f) << "distance from the camera";
  // On flat ground, the normal target's y must be 1 and its alpha 0.
  const float* normal = pixel(out[1], w, 16, 16);
  EXPECT_NEAR(normal[1], 1.0f, 1e-5f);
  EXPECT_EQ(normal[3], 0.0f);
  EXPECT_GT(pixel(out[2], w, 16, 16)[3], 0.0f) << "roughness";
  // The 4 x 4 terrain spans 2 * atan(2 / 10) of the 60 degree view: the corners stay empty.
  EXPECT_EQ(pixel(out[0], w, 0, 0)[3], 0.0f);
}

// One square at z = 0 facing +z, drawn by a mesh program from (0, 0, 5).
struct MeshCase {
  // Vertex stage file of the case; the fragment stage is 06 for every case.
  const char* vertexFile;
  const char* geometryFile;
  // Sent to location 199. The extrude case's 1.5 puts the square at z = 1.5, which is 3.5 from the
  // camera.
  float moveAlongNormal;
  // When set, the bone matrix at location 534 translates by (0, 0, 1), which puts the square 4
  // from the camera.
  bool liftWithBone;
  // Distance expected in the alpha of target 0 at the centre pixel.
  float expectedDistance;
};

TEST(OtherProgramsATest, MeshProgramsWriteTheGbufferOfASkinnedOrExtrudedSquare) {
  ASSERT_TRUE(useHeadlessGl());
  const std::vector<MeshCase> cases = {
      {"06_MeshGbuffer.vert.glsl", "06_MeshGbuffer.geom.glsl", 0.0f, false, 5.0f},
      {"06_MeshGbuffer.vert.glsl", "06_MeshGbuffer.geom.glsl", 0.0f, true, 4.0f},
      {"07_MeshGbufferExtrude.vert.glsl", "07_MeshGbufferExtrude.geom.glsl", 1.5f, false, 3.5f},
  };
  // position, normal, uv, bone indices, bone weights
  std::vector<float> vertices;
  // Two triangles cover the square from (-1,-1) to (1,1), both counter-clockwise seen from +z.
  const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    // Each vertex is 16 floats: position (x, y, 0), normal (0, 0, 1), uv mapped from -1..1 to
    // 0..1, bone indices 0, and weights (1, 0, 0, 0), so bone 0 carries the whole vertex.
    const float v[] = {c[0], c[1], 0, 0, 0, 1, c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f, 0, 0, 0, 0, 1, 0, 0, 0};
    vertices.insert(vertices.end(), std::begin(v), std::end(v));
  }
  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, vertices.size() * 4, vertices.data(), GL_STATIC_DRAW);
  const int sizes[] = {3, 3, 2, 4, 4};
  // Offsets add up the sizes, so the attributes start at floats 0, 3, 6, 8 and 12 of a 64-byte
  // stride.
  for (int k = 0, offset = 0; k < 5; offset += sizes[k], ++k) {
    glVertexAttribPointer(k, sizes[k], GL_FLOAT, GL_FALSE, 16 * 4, reinterpret_cast<const void*>(offset * 4));
    glEnableVertexAttribArray(k);
  }
  const int w = 16, h = 16;
  for (const MeshCase& mesh : cases) {
    SCOPED_TRACE(testing::Message() << mesh.geometryFile << " lifted " << mesh.liftWithBone);
    // Each case builds its own program and sets all its uniforms again; only the lifted case gets
    // a bone matrix.
    const GLuint program = buildFromFiles({{GL_VERTEX_SHADER, mesh.vertexFile},
                                           {GL_GEOMETRY_SHADER, mesh.geometryFile},
                                           {GL_FRAGMENT_SHADER, "06_MeshGbuffer.frag.glsl"}});
    ASSERT_NE(program, 0u);
    glUseProgram(program);
    // The camera is at (0, 0, 5). The colour at location 101 is checked in target 0 red and blue,
    // and the 0.25 at location 106 is checked as target 1 alpha.
    glUniform3f(1, 0.0f, 0.0f, 5.0f);
    glUniform3f(101, 0.3f, 0.5f, 0.7f);
    glUniform1f(106, 0.25f);
    glUniform1f(199, mesh.moveAlongNormal);
    glUniform2f(1000, 1.0f / w, 1.0f / h);
    if (mesh.liftWithBone) {
      // In column-major order, the last four floats (0, 0, 1, 1) are the translation column,
      // moving z by 1.
      const float lift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1};
      glUniformMatrix4fv(534, 1, GL_FALSE, lift);
    }
    // Four targets are written; target 2 is not checked here.
    const auto out = renderTargets(program, w, h, 4, [] { glDrawArrays(GL_TRIANGLES, 0, 6); });
    const float* colorDepth = pixel(out[0], w, 8, 8);
    EXPECT_NEAR(colorDepth[0], 0.3f, 1e-6f);
    EXPECT_NEAR(colorDepth[2], 0.7f, 1e-6f);
    EXPECT_NEAR(colorDepth[3], mesh.expectedDistance, 0.01f);
    // The square faces +z toward the camera, so both the shading normal in target 1 and the
    // geometric normal in target 3 must have z near 1.
    EXPECT_NEAR(pixel(out[1], w, 8, 8)[2], 1.0f, 1e-5f) << "shading normal faces the camera";
    EXPECT_NEAR(pixel(out[1], w, 8, 8)[3], 0.25f, 1e-6f) << "metallic";
    EXPECT_NEAR(pixel(out[3], w, 8, 8)[2], 1.0f, 1e-4f) << "geometric normal";
    // Pixel (0,0) must keep the cleared distance of 0.
    EXPECT_EQ(pixel(out[0], w, 0, 0)[3], 0.0f) << "the square does not fill the view";
  }
  for (int k = 0; k < 5; ++k) glDisableVertexAttribArray(k);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST(OtherProgramsATest, StylizedSceneGeometryAndDeferredPasses) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program =
      buildFromFiles({{GL_VERTEX_SHADER, "fullscreen.vert.glsl"}, {GL_FRAGMENT_SHADER, "46_StylizedScene.frag.glsl"}});
  ASSERT_NE(program, 0u);
  const int w = 480, h = 202;
  glUseProgram(program);
  // The direction points from the camera at (17, 10, 21) toward (0, 3, 0). Its length is sqrt(289
  // + 49 + 441) = sqrt(779), about 27.9.
  const float len = std::sqrt(17.0f * 17.0f + 7.0f * 7.0f + 21.0f * 21.0f);
  glUniform3f(1, 17.0f, 10.0f, 21.0f);
  glUniform3f(2, -17.0f / len, -7.0f / len, -21.0f / len);
  glUniform3f(3, 0.0f, 1.0f, 0.0f);
  glUniform2f(1000, 1.0f / w, 1.0f / h);
  glUniform1f(53, -9.0f);               // ground below the boxes
  glUniform3f(603, 0.3f, 0.5f, 0.2f);   // geometry_rotation
  glUniform3f(500, 0.8f, 0.75f, 0.7f);  // style_material_color
  glUniform3f(400, 4.0f, 0.5f, 0.1f);   // pulse colours
  glUniform3f(401, 0.2f, 2.0f, 4.0f);
  glUniform3f(402, 4.0f, 0.5f, 0.1f);
  glUniform3f(403, 0.2f, 2.0f, 4.0f);
  glUniform3f(404, 4.0f, 0.5f, 0.1f);
  glUniform3f(405, 0.2f, 2.0f, 4.0f);
  glUniform3f(406, 1.0f, 1.0f, 1.0f);
  glUniform1f(300, 0.35f);  // pulsetime
  glUniform1f(34, 1.0f);    // sky with clouds
  // Location 1023 is 2.0 for the pass that fills the four g-buffer targets and 5.0 for the
  // lighting pass below; the same program serves both.
  glUniform1f(1023, 2.0f);
  const auto gbuffer = renderTargets(program, w, h, 4, [] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 3); });
  int hits = 0, glowing = 0;
  // A pixel is a hit when target 0 alpha is below 1000, and every hit's normal in target 1 must
  // have length within 0.1 of 1. A pixel glows when target 2 red is above 0.1.
  for (int k = 0; k < w * h; ++k) {
    hits += gbuffer[0][k * 4 + 3] < 1000.0f;
    glowing += gbuffer[2][k * 4] > 0.1f;
    const float* n = &gbuffer[1][k * 4];
    if (gbuffer[0][k * 4 + 3] < 1000.0f) {
      ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 0.1f) << k;
    }
  }
  // Hits must cover more than a tenth of the 96960 pixels, that is 9696, but not all of them.
  EXPECT_GT(hits, w * h / 10);
  EXPECT_LT(hits, w * h);
  EXPECT_GT(glowing, 0) << "pulses run along the lines";

  // The four g-buffer targets become textures on units 1 to 4. The program is made current again
  // because renderTargets leaves program 0 current, and glUniform1f needs it.
  for (int k = 0; k < 4; ++k) bindTexture(1 + k, texture(w, h, GL_RGBA32F, gbuffer[k]));
  glUseProgram(program);
  glUniform1f(1023, 5.0f);
  const auto lit = renderTargets(program, w, h, 2, [] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 3); });
  // Every lit float must be finite and non-negative, and lit alpha must equal the g-buffer
  // distance exactly.
  for (int k = 0; k < w * h * 4; ++k) ASSERT_TRUE(std::isfinite(lit[0][k]) && lit[0][k] >= 0.0f) << k;
  for (int k = 0; k < w * h; ++k) ASSERT_EQ(lit[0][k * 4 + 3], gbuffer[0][k * 4 + 3]) << "distance passes on";
  // Exposure for looking: the lit radiance is in the hundreds.
  Pixels picture = lit[0];
  // Each channel, alpha included, maps to 1 - exp(-0.2 v), which lies in [0, 1): v = 5 gives about
  // 0.63, and v = 500 gives almost 1.
  for (float& v : picture) v = 1.0f - std::exp(-v * 0.2f);
  // The picture is written under the build directory; nothing is asserted on it.
  writeProbePng((std::string(BRANTIVO_BUILD_DIR) + "/stylizedScene.png").c_str(), w, h, picture);
}

}  // namespace
