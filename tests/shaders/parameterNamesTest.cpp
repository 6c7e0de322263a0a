// Each parameter slot of the program tables feeds the uniform that the
// program's description names at that position, so a node's n-th parameter
// reaches the uniform of its name (two slots of the same size swapped would
// still match every declaration's type).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "programs/programTable.h"
#include "tests/support/shaderProbe.h"

namespace {

// Starts with a space so the block can be appended straight after another name; words() splits on
// any whitespace, so the spacing adds or drops no name.
const std::string nebula =
    " nebula_enable nebula_randseed nebula_frequency nebula_colorSpread nebula_ColorA nebula_ColorB nebula_ColorC";
// Eleven names over two adjacent literals; the second literal's leading space keeps skymodel_I and
// skymodel_multiplier from fusing into one word.
const std::string sky =
    " skymodel_A skymodel_B skymodel_C skymodel_D skymodel_E skymodel_F skymodel_G skymodel_H skymodel_I"
    " skymodel_multiplier skymodel_cloudStrength";
// Six names, with the same leading space as the other appended blocks.
const std::string sun = " sun_south sun_tilt sun_period sun_color sun_strength sun_sizeDegrees";
// No leading space. Every entry that uses it puts it first and appends a string that starts with a
// space, so program 5 reads as five names: the four camera ones, then meshSideLength.
const std::string camera = "cam_pos cam_dir cam_up cam_fov";

// Parameter names in the order of a node's parameter inputs. Program 46's
// description leaves the names of its middle block to its declarations, so
// it is not listed.
const std::map<int, std::string> parameterNames = {
    {0, "brightness"},
    {1, "space_terrain_calcIndirectLighting space_terrain_interleave"},
    {3,
     "frameno space_terrain_rain space_terrain_waterSource space_terrain_waterSourceAmount "
     "space_terrain_initMethod space_terrain_waterSourceSize space_terrain_pos space_terrain_scale "
     "space_terrain_useTexplanetHeightmap"},
    {4, "frameno"},
    {5, camera + " meshSideLength"},
    {6, camera + " main_debug_mode mesh_albedoColor mesh_metallic mesh_roughness mesh_emissiveColor"},
    {7, camera + " mesh_moveAlongNormal main_debug_mode mesh_albedoColor mesh_metallic mesh_roughness "
                 "mesh_emissiveColor"},
    {8, "numInputs"},
    {9, "Blend Mode"},
    {10, "main_shading_ssao_Strength"},
    {12, "X Y"},
    {13, "bokeh_aperture bokeh_focus bokeh_maxSize bokeh_fudgefactor"},
    {14, "bokeh_aperture bokeh_focus bokeh_maxSize bokeh_fudgefactor"},
    {16, "vectorMultiplier"},
    {17, camera +
             " post_effects_vignette_naturalV post_mixer_dirt post_mixer_sunFlare post_mixer_bloom "
             "post_mixer_sunAnalyticBloom post_mixer_sunOffscreenBrightness" +
             sun},
    {19, "X Y contrast evolution size"},
    {21, "bloom_amount bloom_amountasdasd bloom_shape bloom_color"},
    {23, "multiplier"},
    {25, "alpha"},
    {26, camera + " debugMode motionBlurShutter prevCam_pos prevCam_dir prevCam_up"},
    {28, "main_shading_ssao_Falloff main_shading_ssao_Strength"},
    {30, "rotAngle"},
    {31, "X Y"},
    {32, "sharpen"},
    {33, "Time X mixval"},
    {34, camera + " main_marcher_drawDistance main_marcher_orthoPerspective main_marcher_orthoFovDistance "
                  "main_shading_ssao_radius main_shading_ssao_screenspaceRadius main_shading_ssao_Strength "
                  "main_shading_ssao_directions main_shading_ssao_samples"},
    {35, camera + " prevCam_pos prevCam_dir prevCam_up strengthTemporalAA"},
    {36,
     "cg_global_lift cg_global_gamma cg_global_gain cg_global_saturation cg_global_vibrance cg_global_exposure "
     "cg_global_liftSaturation cg_global_gammaSaturation cg_global_gainSaturation cg_overlay_A cg_overlay_B "
     "cg_overlay_angle cg_overlay_strength noiseAmount vignette_offset vignette_exponent"},
    {37, camera + " drawDistance" + nebula + sky + sun},
    {38, "X Y"},
    {39, "time"},
    {40, "X Y color1 color2 rotate scalyness shift"},
    {41, "colorA colorB colorC colorD"},
    {42, "angle color displace"},
    // The slot table puts the float before the vec2.
    {43, "offset scale"},
    {44, camera +
             " deferredPassIndexFloat fontplane_pos fontplane_rot fontplane_scale fontplane_color "
             "fontplane_enabled main_debug_mode main_debug_syncOverlay main_env_airClarity main_env_fogColor "
             "main_env_cubemapRoughness main_env_cubemapMultiplier main_env_useSkydome main_marcher_groundplane "
             "main_marcher_groundplaneOnly main_marcher_boostSteps main_marcher_orthoPerspective "
             "main_marcher_orthoFovDistance main_shading_IBLmultiplier main_shading_lightprobeRadius "
             "main_shading_edgeRoughnessFake main_shading_useSurfaceNormals main_shading_doTemporalAA "
             "main_shading_strengthTemporalAA main_shading_decreaseGrazingRoughness main_shading_ssao_Falloff "
             "main_shading_ssao_Strength" +
             nebula + sky + sun +
             " test_roughness test_colorA test_LightColor test_LightRainbow test_params test_floorColor "
             "test_floorMetallic test_floorRoughness test_floorBump test_tubeLength test_tubeRadius"},
    {45, "color"},
    {47,
     "arrow1_pos arrow1_rotate arrow1_scale arrow2_pos arrow2_rotate arrow2_scale color1 color2 global_pos "
     "scalyness"},
};

// Splits by stream extraction, so runs of spaces and leading spaces vanish and an empty or blank
// string gives no words. Program 9's "Blend Mode" becomes the two names Blend and Mode.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The explicit location of every uniform that the program's stages declare.
std::map<std::string, int> declaredLocations(int program) {
  // Keyed by uniform name. If several stages, or one stage twice, declare the same name, the match
  // read last sets the location.
  std::map<std::string, int> locations;
  // Group 1 captures the location digits and group 2 the name after a one-word type; whitespace is
  // optional around the parentheses and the equals sign. A declaration with other qualifiers
  // inside the layout, or without an explicit location, does not match and is absent from the map.
  const std::regex declaration(R"(layout\s*\(\s*location\s*=\s*(\d+)\s*\)\s*uniform\s+\w+\s+(\w+))");
  // A program's stages sit contiguously in stageTable: stageCounts[program] of them, starting at
  // firstStage(program).
  for (int s = 0; s < stageCounts[program]; ++s) {
    const std::string source = stageFile(stageTable[firstStage(program) + s].file);
    // The iterator walks every non-overlapping match in the raw source text.
    for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it)
      locations[(*it)[2]] = std::stoi((*it)[1]);
  }
  return locations;
}

// For each program, the listed names are split into one word per slot and their count must equal
// the slot count. Slot k's location must then equal the location that the stage sources declare
// for the k-th name.
TEST(ParameterNamesTest, EverySlotFeedsTheUniformOfItsName) {
  for (int program = 0; program < programCount; ++program) {
    const ParameterRows rows = parameterRows(program);
    const auto listed = parameterNames.find(program);
    if (listed == parameterNames.end()) {
      // A program missing from the table passes only when it has no slots, with program 46 as the
      // one exception.
      EXPECT_TRUE(rows.slotCount == 0 || program == 46) << "program " << program << " has slots but no names";
      continue;
    }
    const std::vector<std::string> names = words(listed->second);
    // ASSERT stops the whole test here, so a count mismatch in one program hides the checks of
    // every later program.
    ASSERT_EQ(static_cast<int>(names.size()), rows.slotCount) << "program " << program;
    const std::map<std::string, int> locations = declaredLocations(program);
    for (int k = 0; k < rows.slotCount; ++k) {
      const auto declared = locations.find(names[k]);
      // A name not found among the explicit declarations aborts the test before any location
      // comparison.
      ASSERT_NE(declared, locations.end()) << "program " << program << " declares no " << names[k];
      // Slots are compared by location rather than by type, so two same-size slots in swapped
      // order fail here.
      EXPECT_EQ(rows.slots[k].location, declared->second)
          << "program " << program << " slot " << k << " should feed " << names[k];
    }
  }
}

}  // namespace
