// The constant tables of the program library: which stages make up each
// program, and how a node's parameter inputs map onto each program's
// uniforms and units. Shared by the build, the binding and their tests.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <string>

#include "programs/programs.h"

// One stage of the stage table. Its source text is the embedded, already
// joined text of `file` in the shader folder.
struct ShaderStage {
  uint32_t type;     // GL shader type
  const char* file;  // stage file name, e.g. "44_MainScene.frag.glsl"
};

constexpr int stageTableSize = 97;
constexpr const char* fullscreenStageFile = "fullscreen.vert.glsl";

// The stages of one program are contiguous and in attachment order; program
// p's stages follow those of programs 0 to p - 1.
// clang-format off
inline constexpr ShaderStage stageTable[] = {
    {GL_VERTEX_SHADER, "00_Scopes.vert.glsl"},
    {GL_GEOMETRY_SHADER, "00_Scopes.geom.glsl"},
    {GL_FRAGMENT_SHADER, "00_Scopes.frag.glsl"},
    {GL_COMPUTE_SHADER, "01_TerrainIndirectLight.comp.glsl"},
    {GL_COMPUTE_SHADER, "02_VoxelQuadExtraction.comp.glsl"},
    {GL_COMPUTE_SHADER, "03_TerrainWater.comp.glsl"},
    {GL_COMPUTE_SHADER, "04_TerrainOutflow.comp.glsl"},
    {GL_VERTEX_SHADER, "05_TerrainTessellation.vert.glsl"},
    {GL_TESS_CONTROL_SHADER, "05_TerrainTessellation.tesc.glsl"},
    {GL_TESS_EVALUATION_SHADER, "05_TerrainTessellation.tese.glsl"},
    {GL_FRAGMENT_SHADER, "05_TerrainTessellation.frag.glsl"},
    {GL_VERTEX_SHADER, "06_MeshGbuffer.vert.glsl"},
    {GL_GEOMETRY_SHADER, "06_MeshGbuffer.geom.glsl"},
    {GL_FRAGMENT_SHADER, "06_MeshGbuffer.frag.glsl"},
    {GL_VERTEX_SHADER, "07_MeshGbufferExtrude.vert.glsl"},
    {GL_GEOMETRY_SHADER, "07_MeshGbufferExtrude.geom.glsl"},
    // The extruded meshes write the same G-buffer as the plain ones.
    {GL_FRAGMENT_SHADER, "06_MeshGbuffer.frag.glsl"},
    // Programs 8 to 47: the shared full-screen triangle and a fragment stage each.
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "08_AddInputs.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "09_BlendModes.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "10_SsaoUpsample.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "11_BlurVertical.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "12_BlurHorizontal.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "13_BokehFirstPass.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "14_BokehSecondPass.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "15_CopyTwo.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "16_VectorSmear.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "17_PostMixer.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "18_FlipVertical.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "19_ValueNoise.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "20_BloomPyramid.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "21_BloomCombine.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "22_LumaMask.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "23_LumaGradient.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "24_MirrorHorizontal.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "25_AlphaMix.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "26_MotionBlur.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "27_MultiplyInputs.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "28_SsaoApply.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "29_AlphaOver.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "30_RotateImage.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "31_Scanlines.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "32_Sharpen.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "33_WaveDistort.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "34_HorizonAo.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "35_TemporalAa.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "36_ColorGrade.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "37_SkyFill.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "38_Checkerboard.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "39_CubeTunnel.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "40_ScalePattern.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "41_FourCornerGradient.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "42_HalfPlane.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "43_NoiseImage.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "44_MainScene.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "45_SolidColor.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "46_StylizedScene.frag.glsl"},
    {GL_VERTEX_SHADER, fullscreenStageFile}, {GL_FRAGMENT_SHADER, "47_Arrows.frag.glsl"},
};
// clang-format on
static_assert(sizeof(stageTable) / sizeof(stageTable[0]) == stageTableSize);

// Number of stages of each program.
constexpr int32_t maxStagesPerProgram = 4;
// clang-format off
inline constexpr int32_t stageCounts[programCount] = {
    3, 1, 1, 1, 1, 4, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
};
// clang-format on

// Index of a program's first entry in the stage table.
constexpr uint32_t firstStage(int32_t program) {
  uint32_t first = 0;
  for (int32_t p = 0; p < program; ++p) first += static_cast<uint32_t>(stageCounts[p]);
  return first;
}
static_assert(firstStage(programCount) == stageTableSize);

// One float parameter uniform: its explicit location and its number of floats.
struct UniformSlot {
  int32_t location;
  int32_t components;  // 1 to 4: float, vec2, vec3, vec4
};

constexpr int parameterSlotCount = 356;
constexpr int parameterUnitCount = 87;

// The float parameters of every program, program by program, in the order of
// a node's parameter inputs (not always the order of the declarations).
// clang-format off
inline constexpr UniformSlot parameterSlots[] = {
    // 0
    {102, 1},
    // 1
    {200, 1}, {201, 1},
    // 2: none
    // 3
    {101, 1}, {203, 1}, {204, 3}, {205, 1}, {207, 1}, {208, 1}, {620, 3}, {621, 1}, {622, 1},
    // 4
    {101, 1},
    // 5
    {1, 3}, {2, 3}, {3, 3}, {4, 1}, {5, 1},
    // 6
    {1, 3}, {2, 3}, {3, 3}, {10, 1}, {20, 1}, {101, 3}, {106, 1}, {107, 1}, {112, 3},
    // 7
    {1, 3}, {2, 3}, {3, 3}, {10, 1}, {199, 1}, {20, 1}, {101, 3}, {106, 1}, {107, 1}, {112, 3},
    // 8
    {101, 1},
    // 9
    {101, 1}, {100, 1},
    // 10
    {13, 1},
    // 11: none
    // 12
    {200, 1}, {201, 1},
    // 13
    {9, 1}, {10, 1}, {11, 1}, {12, 1},
    // 14
    {9, 1}, {10, 1}, {11, 1}, {12, 1},
    // 15: none
    // 16
    {101, 1},
    // 17
    {1, 3}, {2, 3}, {3, 3}, {4, 1}, {820, 1}, {816, 1}, {814, 1}, {811, 1}, {819, 1}, {821, 1},
    {660, 1}, {661, 1}, {662, 1}, {663, 3}, {664, 1}, {667, 1},
    // 18: none
    // 19
    {104, 1}, {105, 1}, {102, 1}, {103, 1}, {101, 1},
    // 20: none
    // 21
    {202, 1}, {203, 1}, {204, 1}, {205, 1},
    // 22: none
    // 23
    {103, 1},
    // 24: none
    // 25
    {200, 1},
    // 26
    {1, 3}, {2, 3}, {3, 3}, {4, 1}, {991, 1}, {20, 1}, {11, 3}, {12, 3}, {13, 3},
    // 27: none
    // 28
    {200, 1}, {201, 1},
    // 29: none
    // 30
    {200, 1},
    // 31
    {101, 1}, {102, 1},
    // 32
    {102, 1},
    // 33
    {103, 1}, {101, 1}, {102, 1},
    // 34
    {1, 3}, {2, 3}, {3, 3}, {4, 1}, {15, 1}, {18, 1}, {19, 1}, {11, 1}, {12, 1}, {13, 1}, {17, 1},
    {14, 1},
    // 35
    {1, 3}, {2, 3}, {3, 3}, {10, 1}, {11, 3}, {12, 3}, {13, 3}, {15, 1},
    // 36
    {900, 3}, {901, 3}, {902, 3}, {903, 1}, {904, 1}, {905, 1}, {992, 1}, {993, 1}, {994, 1},
    {929, 3}, {930, 3}, {931, 1}, {932, 1}, {809, 1}, {807, 1}, {808, 1},
    // 37
    {1, 3}, {2, 3}, {3, 3}, {4, 1}, {11, 1}, {570, 1}, {571, 1}, {572, 1}, {573, 1}, {574, 3},
    {575, 3}, {576, 3}, {650, 3}, {651, 3}, {652, 3}, {653, 3}, {654, 3}, {655, 3}, {656, 3},
    {657, 3}, {658, 3}, {659, 3}, {665, 1}, {660, 1}, {661, 1}, {662, 1}, {663, 3}, {664, 1},
    {667, 1},
    // 38
    {200, 1}, {201, 1},
    // 39
    {101, 1},
    // 40
    {200, 1}, {201, 1}, {204, 4}, {205, 4}, {203, 1}, {206, 1}, {202, 2},
    // 41
    {200, 3}, {201, 3}, {202, 3}, {203, 3},
    // 42
    {200, 1}, {202, 3}, {201, 1},
    // 43
    {201, 1}, {200, 2},
    // 44
    {1, 3}, {2, 3}, {3, 3}, {4, 1}, {1023, 1}, {892, 3}, {893, 1}, {894, 1}, {896, 3}, {897, 1},
    {24, 1}, {32, 1}, {19, 1}, {27, 3}, {29, 1}, {30, 3}, {34, 1}, {53, 1}, {42, 1}, {43, 1},
    {44, 1}, {45, 1}, {50, 3}, {51, 1}, {18, 1}, {38, 1}, {39, 1}, {40, 1}, {35, 1}, {1010, 1},
    {1011, 1}, {570, 1}, {571, 1}, {572, 1}, {573, 1}, {574, 3}, {575, 3}, {576, 3}, {650, 3},
    {651, 3}, {652, 3}, {653, 3}, {654, 3}, {655, 3}, {656, 3}, {657, 3}, {658, 3}, {659, 3},
    {665, 1}, {660, 1}, {661, 1}, {662, 1}, {663, 3}, {664, 1}, {667, 1}, {200, 1}, {201, 3},
    {202, 3}, {203, 1}, {204, 4}, {205, 3}, {206, 1}, {207, 1}, {208, 1}, {209, 1}, {210, 1},
    // 45
    {200, 4},
    // 46
    {605, 1}, {1, 3}, {2, 3}, {3, 3}, {4, 1}, {1023, 1}, {892, 3}, {893, 1}, {894, 1}, {896, 3},
    {897, 1}, {600, 3}, {601, 1}, {602, 3}, {603, 3}, {604, 3}, {24, 1}, {32, 1}, {19, 1}, {27, 3},
    {29, 1}, {30, 3}, {34, 1}, {53, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1},
    {25, 1}, {42, 1}, {43, 1}, {44, 1}, {45, 1}, {46, 1}, {18, 1}, {26, 1}, {38, 1}, {39, 1},
    {40, 1}, {35, 1}, {1010, 1}, {1011, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {570, 1}, {571, 1},
    {572, 1}, {573, 1}, {574, 3}, {575, 3}, {576, 3}, {300, 1}, {650, 3}, {651, 3}, {652, 3},
    {653, 3}, {654, 3}, {655, 3}, {656, 3}, {657, 3}, {658, 3}, {659, 3}, {665, 1}, {500, 3},
    {501, 1}, {502, 1}, {400, 3}, {401, 3}, {402, 3}, {403, 3}, {404, 3}, {405, 3}, {406, 3},
    {407, 3}, {408, 1}, {409, 1}, {410, 1}, {660, 1}, {661, 1}, {662, 1}, {663, 3}, {664, 1},
    {667, 1}, {200, 1}, {201, 3}, {202, 3}, {203, 1}, {204, 4}, {205, 3}, {206, 1}, {207, 1},
    {208, 1}, {209, 1}, {210, 1},
    // 47
    {200, 2}, {202, 1}, {207, 1}, {201, 2}, {203, 1}, {208, 1}, {204, 4}, {205, 4}, {209, 2},
    {206, 1},
};
// clang-format on
static_assert(sizeof(parameterSlots) / sizeof(parameterSlots[0]) == parameterSlotCount);

// clang-format off
inline constexpr int32_t parameterSlotCounts[programCount] = {
    1, 2, 0, 9, 1, 5, 9, 10, 1, 2, 1, 0, 2, 4, 4, 0, 1, 16, 0, 5, 0, 4, 0, 1,
    0, 1, 9, 0, 2, 0, 1, 2, 1, 3, 12, 8, 16, 29, 2, 1, 7, 4, 3, 2, 66, 1, 98, 10,
};
// clang-format on

// The texture, image and storage-buffer units of every program, in the order
// of a node's texture, image and buffer inputs, whatever their kind.
// clang-format off
inline constexpr int32_t parameterUnits[] = {
    0,  // 0
    0, 1, 0,  // 1
    1, 3, 4,  // 2
    1, 3, 4, 0,  // 3
    0, 1,  // 4
    0, 1,  // 5
    // 6: none
    // 7: none
    0, 1, 2, 3, 4, 5, 6, 7,  // 8
    0, 1,  // 9
    0, 1, 2,  // 10
    0,  // 11
    0,  // 12
    0,  // 13
    0, 1, 2,  // 14
    0, 2,  // 15
    0, 1,  // 16
    1,  // 17
    0,  // 18
    // 19: none
    0,  // 20
    0, 1,  // 21
    0, 1,  // 22
    0,  // 23
    0,  // 24
    0, 1,  // 25
    0,  // 26
    0, 1, 2, 3, 4, 5, 6, 7,  // 27
    0, 1,  // 28
    0, 1,  // 29
    0,  // 30
    0,  // 31
    0, 1,  // 32
    0,  // 33
    0, 1,  // 34
    0, 1,  // 35
    0,  // 36
    0, 1, 2,  // 37
    // 38: none
    // 39: none
    // 40: none
    1,  // 41
    // 42: none
    // 43: none
    0, 1, 2, 3, 4,  // 44
    // 45: none
    // 46: the font, then the G-buffer that its deferred pass reads, as 44
    0, 1, 2, 3, 4,  // 46
    0,  // 47
};
// clang-format on
static_assert(sizeof(parameterUnits) / sizeof(parameterUnits[0]) == parameterUnitCount);

// clang-format off
inline constexpr int32_t parameterUnitCounts[programCount] = {
    1, 3, 3, 4, 2, 2, 0, 0, 8, 2, 3, 1, 1, 1, 3, 2, 2, 1, 1, 0, 1, 2, 2, 1,
    1, 2, 1, 8, 2, 2, 1, 1, 2, 1, 2, 2, 1, 3, 0, 0, 0, 1, 0, 0, 5, 0, 5, 1,
};
// clang-format on

// One program's rows of the slot and unit tables.
struct ParameterRows {
  const UniformSlot* slots;
  int32_t slotCount;
  const int32_t* units;
  int32_t unitCount;
};

// Index of each program's first entry in a flat table, from the per-program counts.
constexpr std::array<int32_t, programCount> firstEntries(const int32_t (&counts)[programCount]) {
  std::array<int32_t, programCount> first{};
  for (int32_t p = 1; p < programCount; ++p) first[p] = first[p - 1] + counts[p - 1];
  return first;
}
inline constexpr std::array<int32_t, programCount> firstSlots = firstEntries(parameterSlotCounts);
inline constexpr std::array<int32_t, programCount> firstUnits = firstEntries(parameterUnitCounts);

constexpr ParameterRows parameterRows(int32_t program) {
  return {parameterSlots + firstSlots[program], parameterSlotCounts[program], parameterUnits + firstUnits[program],
          parameterUnitCounts[program]};
}

// The tables must agree with each other: every program's stages, slots and
// units lie inside the flat tables, and the slots are float vectors.
constexpr bool sameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// A stage file is named after its program index and its kind, as in
// "05_TerrainTessellation.tesc.glsl".
constexpr bool namedAfter(const ShaderStage& stage, int32_t program) {
  const char* kind = stage.type == GL_VERTEX_SHADER            ? ".vert.glsl"
                     : stage.type == GL_TESS_CONTROL_SHADER    ? ".tesc.glsl"
                     : stage.type == GL_TESS_EVALUATION_SHADER ? ".tese.glsl"
                     : stage.type == GL_GEOMETRY_SHADER        ? ".geom.glsl"
                     : stage.type == GL_FRAGMENT_SHADER        ? ".frag.glsl"
                                                               : ".comp.glsl";
  const char* file = stage.file;
  if (file[0] != '0' + program / 10 || file[1] != '0' + program % 10 || file[2] != '_') return false;
  while (*file && *file != '.') ++file;
  return sameText(file, kind);
}

constexpr bool tablesAgree() {
  int32_t stages = 0, slots = 0, units = 0;
  for (int32_t p = 0; p < programCount; ++p) {
    if (stageCounts[p] < 1 || stageCounts[p] > maxStagesPerProgram) return false;
    stages += stageCounts[p];
    slots += parameterSlotCounts[p];
    units += parameterUnitCounts[p];
  }
  if (stages != stageTableSize || slots != parameterSlotCount || units != parameterUnitCount) return false;
  for (const UniformSlot& slot : parameterSlots)
    if (slot.location <= 0 || slot.components < 1 || slot.components > 4) return false;
  for (int32_t p = 0; p < 7; ++p)
    for (uint32_t s = firstStage(p); s < firstStage(p + 1); ++s)
      if (!namedAfter(stageTable[s], p)) return false;
  if (!namedAfter(stageTable[14], 7) || !namedAfter(stageTable[15], 7)) return false;
  for (int32_t p = 8; p < programCount; ++p) {
    const uint32_t first = firstStage(p);
    if (firstStage(p) != 17 + 2 * static_cast<uint32_t>(p - 8)) return false;
    if (!sameText(stageTable[first].file, fullscreenStageFile)) return false;
    if (!namedAfter(stageTable[first + 1], p) || stageTable[first + 1].type != GL_FRAGMENT_SHADER) return false;
  }
  if (firstSlots[programCount - 1] + parameterSlotCounts[programCount - 1] != parameterSlotCount ||
      firstUnits[programCount - 1] + parameterUnitCounts[programCount - 1] != parameterUnitCount)
    return false;
  return firstStage(5) == 7 && firstStage(6) == 11 && firstStage(7) == 14 &&
         sameText(stageTable[firstStage(7) + 2].file, stageTable[firstStage(6) + 2].file);
}
static_assert(tablesAgree());

// Uniforms that a program's fragment stage may have compiled in as constants.
// The CPU renderer runs both sides of every branch under a mask, so code that
// a switch turns off (the nebula sky, the lens flare, the other passes of a
// program with several) costs as much as when it is on. When a node feeds one
// of these uniforms from a constant of the project (an unlinked input), its
// program is built again with that value written in place of the uniform's
// declaration, and the compiler leaves out what the value switches off. Each
// must be declared in the fragment stage as "layout(location = N) uniform
// float NAME" or "... uniform int NAME" (a default may follow).
struct Specialisable {
  int32_t program;
  int32_t count;
  int32_t locations[maxSpecialised];
};
// clang-format off
inline constexpr Specialisable specialisables[] = {
    // Bokeh: focus at 0 and a size of at most one pixel take other paths.
    {13, 2, {10, 11}},
    {14, 2, {10, 11}},
    // PostMixer: the sun's flare and the lens dirt.
    {17, 2, {814, 816}},
    // The bloom pyramid's level, blur direction and whether its taps fall on
    // texel centres (set by its node per draw): its weights and the level it
    // reads become constants.
    {20, 3, {751, 750, 752}},
    // BloomCombine: the levels' weights and tints become constants.
    {21, 2, {204, 205}},
    // MotionBlur: a closed shutter and the debug view; taps on texel centres.
    {26, 3, {20, 991, 752}},
    // TemporalAa: taps on texel centres.
    {35, 1, {752}},
    // The scenes: the pass index, nebula instead of sky, the sky dome, the
    // debug views and the ground plane alone.
    {44, 5, {1023, 570, 34, 24, 42}},
    {46, 5, {1023, 570, 34, 24, 42}},
};
// clang-format on

// The uniforms a program may have compiled in; null when it has none.
constexpr const Specialisable* specialisable(int32_t program) {
  for (const Specialisable& entry : specialisables)
    if (entry.program == program) return &entry;
  return nullptr;
}

constexpr bool specialises(int32_t program, int32_t location) {
  const Specialisable* entry = specialisable(program);
  if (!entry) return false;
  for (int32_t l = 0; l < entry->count; ++l)
    if (entry->locations[l] == location) return true;
  return false;
}

constexpr bool specialisablesAgree() {
  for (const Specialisable& entry : specialisables) {
    if (entry.program < 0 || entry.program >= programCount) return false;
    if (entry.count < 1 || entry.count > maxSpecialised) return false;
    // The fragment stage is the one built again.
    if (stageTable[firstStage(entry.program) + stageCounts[entry.program] - 1].type != GL_FRAGMENT_SHADER) return false;
  }
  return true;
}
static_assert(specialisablesAgree());

// Locations that nodes set themselves, whatever their program's rows. A
// specialised build compiles in the declared default of every other scalar
// uniform that its program's rows do not feed, since nothing ever changes those.
constexpr int32_t frameIndexLocation = 100;
constexpr int32_t pointCountLocation = 101;  // the scopes' point count
constexpr int32_t pyramidLevelLocation = 750;
constexpr int32_t pyramidPassLocation = 751;
constexpr int32_t tapsOnTexelsLocation = 752;  // whether whole-pixel taps land on texel centres
constexpr int32_t pixelSizeLocation = 1000;
inline constexpr int32_t nodeSetLocations[] = {frameIndexLocation,  pointCountLocation,   pyramidLevelLocation,
                                               pyramidPassLocation, tapsOnTexelsLocation, pixelSizeLocation};

// Programs with a layer that depends on the pixel alone (PostMixer's lens
// dirt): their fragment stage, built once more with "#define PATTERN_PASS",
// draws that layer, which a pass node draws once per target size and binds on
// `unit` for the program's own draws.
struct PixelPattern {
  int32_t program;
  int32_t unit;
};
inline constexpr PixelPattern pixelPatterns[] = {{17, 2}};

constexpr const PixelPattern* pixelPattern(int32_t program) {
  for (const PixelPattern& entry : pixelPatterns)
    if (entry.program == program) return &entry;
  return nullptr;
}

// A build that did not come about. `what` is its first line as start-up
// ends with it ("program 8: the fragment stage 08_AddInputs.frag.glsl does
// not compile at lib/filterInputs.glsl:3"), `log` what follows (the
// compiler's log, placed in the files and lines people edit; empty for a
// fault in reading the folder, which is one line), and `line` the fault in
// one line without the program ("lib/filterInputs.glsl:3:20: error: ...").
struct BuildFault {
  std::string what, log, line;
};

// One step of buildProgram each, naming `program` in the fault. `define` (a
// line, or null) goes right after the source's first line, where GLSL wants
// #version to stay. A stage that does not compile, or has no source, gives 0.
GLuint compileStage(int32_t program, const ShaderStage& stage, const char* source, const char* define,
                    BuildFault& fault);
bool linkProgram(int32_t program, GLuint object, BuildFault& fault);

// "vertex", "tessellation control", ... "compute": a stage's kind in a sentence.
const char* stageKindName(uint32_t type);

// As compileStage, for builds that something else can stand in for: a stage
// that does not compile (or has no source) gives 0 and its info log in `log`,
// and the caller says what happens instead.
GLuint tryCompileStage(const ShaderStage& stage, const char* source, const char* define, std::string& log);

// Records the locations above 0 of a linked program's active uniforms into
// `list`, replacing what it held.
void recordActiveUniforms(GLuint program, UniformLocationList& list);
