// The shipped show, node by node and clip by clip. Node numbers are their
// indices in the graph; "from(n, k)" links an input to output k of node n.
#include "graph/nodeType.h"
#include "show/showModel.h"

namespace show {
namespace {

using Inputs = std::vector<InputSpec>;
using Outputs = std::vector<OutputSpec>;

using enum NodeType;

// An unlinked float constant.
InputSpec constant(float v) { return InputSpec{slotFloat, notLinked, Cell{.f = v}}; }
InputSpec integer(int32_t v) { return InputSpec{slotInt, notLinked, Cell{.i = v}}; }
// A program index, stored as an integer cell in a program slot.
InputSpec program(int32_t index) { return InputSpec{slotProgram, notLinked, Cell{.i = index}}; }
// An unlinked texture slot with a zero cell.
InputSpec noTexture() { return InputSpec{slotTexture, notLinked, Cell{.f = 0.0f}}; }
// A linked input: the link names the source node and the cell holds its output index, as serialize
// writes linked cells to i; the type defaults to float so callers name it only for textures,
// framebuffers and integers.
InputSpec from(int32_t node, int32_t output, int32_t type = slotFloat) {
  return InputSpec{type, node, Cell{.i = output}};
}
// The window's framebuffer 0, fed through a link that names no node.
InputSpec windowFramebuffer() { return InputSpec{slotFramebuffer, -31337, Cell{.i = 0}}; }

void add(Inputs& to, const Inputs& more) { to.insert(to.end(), more.begin(), more.end()); }

Inputs constants(std::initializer_list<float> values) {
  Inputs list;
  for (float v : values) list.push_back(constant(v));
  return list;
}

// Outputs first..first+count-1 of a node, as consecutive inputs.
Inputs fromRange(int32_t node, int32_t first, int32_t count, int32_t type = slotFloat) {
  Inputs list;
  for (int32_t k = 0; k < count; ++k) list.push_back(from(node, first + k, type));
  return list;
}

// A framebuffer triple (framebuffer, width, height) from outputs 0-2 of a node.
Inputs framebufferOf(int32_t node, int32_t first = 0) {
  // The first parameter reads a triple at an offset: attachmentNode(1, 7, 1) reads outputs 1-3 of
  // node 7, past its texture output 0.
  return {from(node, first, slotFramebuffer), from(node, first + 1, slotInt), from(node, first + 2, slotInt)};
}

// A mirror of -1 means the output mirrors no input; serialize writes it as 0.
Outputs floats(int count) { return Outputs(count, OutputSpec{slotFloat, -1}); }
Outputs textures(int count) { return Outputs(count, OutputSpec{slotTexture, -1}); }
// Output k mirrors input mirroredFrom + k: a clear node takes three colour constants and a depth
// flag, so framebufferTriple(4) mirrors its framebuffer inputs 4-6.
Outputs framebufferTriple(int32_t mirroredFrom = -1) {
  auto mirror = [&](int32_t k) { return mirroredFrom < 0 ? -1 : mirroredFrom + k; };
  return {{slotFramebuffer, mirror(0)}, {slotInt, mirror(1)}, {slotInt, mirror(2)}};
}
// Output 0 is the texture; outputs 1-3 mirror the framebuffer triple at inputs 1-3, so the
// framebuffer passes on to whoever reads this node.
Outputs attachmentOutputs() { return {{slotTexture, -1}, {slotFramebuffer, 1}, {slotInt, 2}, {slotInt, 3}}; }

// Clips and text are left empty.
NodeSpec node(NodeType type, Inputs inputs, Outputs outputs) {
  return NodeSpec{typeCode(type), inputs, outputs, {}, {}, {}, false};
}

// Attachment `index` of the framebuffer triple at outputs first..first+2 of source.
NodeSpec attachmentNode(int32_t index, int32_t source, int32_t first) {
  // Input 0 is the attachment index, inputs 1-3 the framebuffer triple.
  Inputs in{integer(index)};
  add(in, framebufferOf(source, first));
  return node(attachment, in, attachmentOutputs());
}

// No inputs; the file name goes in the text field, which serialize writes with the file strings.
NodeSpec imageNode(const char* fileName) { return NodeSpec{typeCode(image), {}, textures(1), {}, fileName, {}, false}; }

// One scene parameter: its uniform and the values of the two scene passes.
struct SceneParameter {
  const char* uniform;
  std::vector<float> geometryPass;  // node 2
  // Each row's two vectors are the same length, so both passes get the same count of values in the
  // same order.
  std::vector<float> lightingPass;  // node 5
};

// Rows become inputs in this order, one input per value: 109 values per pass.
const SceneParameter sceneParameters[] = {
    {"deferredPassIndexFloat", {2}, {5.337f}},
    {"fontplane_pos", {-0.637f, 2.485f, -0.364f}, {0, 5, 0}},
    {"fontplane_rot", {1.534f}, {0}},
    {"fontplane_scale", {0.867f}, {8.929f}},
    {"fontplane_color", {0.58928f, 1.10036f, 5.50366f}, {5.50366f, 5.50366f, 5.50366f}},
    {"fontplane_enabled", {1}, {1}},
    {"main_debug_mode", {0}, {0}},
    {"main_debug_syncOverlay", {0}, {0}},
    {"main_env_airClarity", {10}, {10}},
    {"main_env_fogColor", {0.05f, 0.1f, 0.15f}, {0.05f, 0.1f, 0.15f}},
    {"main_env_cubemapRoughness", {0.3f}, {0.3f}},
    {"main_env_cubemapMultiplier", {1, 1, 1}, {1, 1, 1}},
    {"main_env_useSkydome", {1}, {1}},
    {"main_marcher_groundplane", {0}, {0}},
    {"main_marcher_groundplaneOnly", {0}, {0}},
    {"main_marcher_boostSteps", {96}, {96}},
    {"main_marcher_orthoPerspective", {0}, {0}},
    {"main_marcher_orthoFovDistance", {100}, {100}},
    {"main_shading_IBLmultiplier", {1, 1, 1}, {1, 1, 1}},
    {"main_shading_lightprobeRadius", {1000}, {1000}},
    {"main_shading_edgeRoughnessFake", {5}, {5}},
    {"main_shading_useSurfaceNormals", {1}, {1}},
    {"main_shading_doTemporalAA", {1}, {1}},
    {"main_shading_strengthTemporalAA", {1}, {1}},
    {"main_shading_decreaseGrazingRoughness", {1}, {1}},
    {"main_shading_ssao_Falloff", {2}, {2}},
    {"main_shading_ssao_Strength", {0.95f}, {0.95f}},
    {"nebula_enable", {0}, {0}},
    {"nebula_randseed", {0}, {0}},
    {"nebula_frequency", {1}, {1}},
    {"nebula_colorSpread", {0.2f}, {0.2f}},
    {"nebula_ColorA", {0.077f, 0, 0}, {0.077f, 0, 0}},
    {"nebula_ColorB", {0, 0.04f, 0}, {0, 0.04f, 0}},
    {"nebula_ColorC", {0, 0, 0.083f}, {0, 0, 0.083f}},
    {"skymodel_A", {0.82f, 0.82f, 0.7f}, {0.82f, 0.82f, 0.7f}},
    {"skymodel_B", {0.78f, 0.75f, 0.52f}, {0.78f, 0.75f, 0.52f}},
    {"skymodel_C", {0.6f, 0.55f, 0.1f}, {0.6f, 0.55f, 0.1f}},
    {"skymodel_D", {0.7f, 0.45f, 0.47f}, {0.7f, 0.45f, 0.47f}},
    {"skymodel_E", {0.2f, 0.3f, 0.95f}, {0.2f, 0.3f, 0.95f}},
    {"skymodel_F", {0.522f, 0.52f, 0.498f}, {0.522f, 0.52f, 0.498f}},
    {"skymodel_G", {0.25f, 0.142f, 0.033f}, {0.25f, 0.142f, 0.033f}},
    {"skymodel_H", {0.4f, 0.07f, 0.08f}, {0.4f, 0.07f, 0.08f}},
    {"skymodel_I", {0.684f, 0.682f, 0.673f}, {0.684f, 0.682f, 0.673f}},
    {"skymodel_multiplier", {1, 1, 1}, {12.0502f, 12.0502f, 12.0502f}},
    {"skymodel_cloudStrength", {1}, {0.702f}},
    {"sun_south", {0}, {0}},
    {"sun_tilt", {-0.5f}, {-0.5f}},
    {"sun_period", {0.8f}, {0.8f}},
    {"sun_color", {1, 1, 1}, {1, 1, 1}},
    {"sun_strength", {800}, {800}},
    {"sun_sizeDegrees", {0.5f}, {0.5f}},
    {"test_roughness", {0.3f}, {0.3f}},
    {"test_colorA", {0.0350432f, 0.0302016f, 0.0257534f}, {0.2f, 0.2f, 0.2f}},
    {"test_LightColor", {300, 300, 300}, {300, 300, 300}},
    {"test_LightRainbow", {0}, {0}},
    {"test_params", {0.303f, 2.236f, 1.315f, 3.375f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {"test_floorColor", {0, 0, 0}, {0.1f, 0.1f, 0.1f}},
    {"test_floorMetallic", {0.133f}, {0}},
    {"test_floorRoughness", {0.208f}, {0.6f}},
    {"test_floorBump", {2.208f}, {0.1f}},
    {"test_tubeLength", {12}, {12}},
    {"test_tubeRadius", {0.5f}, {0.5f}},
};

// Only the values are written, row after row, from the pass chosen.
Inputs sceneParameterInputs(bool lightingPass) {
  Inputs list;
  for (const SceneParameter& p : sceneParameters)
    for (float v : lightingPass ? p.lightingPass : p.geometryPass) list.push_back(constant(v));
  return list;
}

// The camera of node 18: position, direction, up and field of view.
Inputs camera() { return fromRange(18, 0, 10); }
// The previous frame's camera from node 17: position, direction and up.
Inputs previousCamera() { return fromRange(17, 0, 9); }

// Inputs: program, text texture from node 25, four empty texture slots, camera at 6-15, parameters
// at 16-124, framebuffer at 125-127; framebufferTriple(125) passes that framebuffer on.
NodeSpec sceneGeometryPass() {  // node 2
  Inputs in{program(44), from(25, 0, slotTexture), noTexture(), noTexture(), noTexture(), noTexture()};
  add(in, camera());
  add(in, sceneParameterInputs(false));
  add(in, framebufferOf(1));
  return node(screenPass, in, framebufferTriple(125));
}

// Draws to four textures and passes no framebuffer on; it reads attachment 0 from node 7 and
// attachments 1 and 2 from nodes 3 and 4.
NodeSpec sceneLightingPass() {  // node 5
  Inputs in{program(44),
            integer(1920),
            integer(810),
            from(25, 0, slotTexture),
            from(7, 0, slotTexture),
            from(3, 0, slotTexture),
            from(4, 0, slotTexture),
            noTexture()};
  add(in, camera());
  add(in, sceneParameterInputs(true));
  return node(pass, in, textures(4));
}

// Program index and the fixed 1920 by 810 size that open every pass.
Inputs passHeader(int32_t programIndex) { return {program(programIndex), integer(1920), integer(810)}; }

// Blurs the antialiased image with the current and previous cameras, two constants between them.
NodeSpec motionBlur() {  // node 9
  Inputs in = passHeader(26);
  in.push_back(from(10, 0, slotTexture));
  add(in, camera());
  add(in, constants({0.064f, 1}));
  add(in, previousCamera());
  return node(pass, in, textures(1));
}

// The link from(10, 1) makes this node one of its own inputs.
NodeSpec temporalAntialiasing() {  // node 10: its output 1 is the history it reads back
  Inputs in = passHeader(35);
  in.push_back(from(5, 0, slotTexture));
  in.push_back(from(10, 1, slotTexture));
  add(in, camera());
  add(in, previousCamera());
  in.push_back(constant(1));
  return node(feedbackPass, in, textures(2));
}

// Its two output textures both feed node 12; focus comes from node 13 and aperture from node 14.
NodeSpec depthOfFieldFirst() {  // node 11
  Inputs in = passHeader(13);
  in.push_back(from(9, 0, slotTexture));
  in.push_back(from(14, 0));
  in.push_back(from(13, 0));
  add(in, constants({10, 2}));
  return node(pass, in, textures(2));
}

NodeSpec depthOfFieldSecond() {  // node 12
  Inputs in = passHeader(14);
  in.push_back(from(11, 0, slotTexture));
  in.push_back(from(11, 1, slotTexture));
  in.push_back(noTexture());
  in.push_back(from(14, 0));
  in.push_back(from(13, 0));
  add(in, constants({10, 2}));
  return node(pass, in, textures(1));
}

// Combines the lens layer (node 16) with the pyramid pass (node 8), which reads the depth of field
// result.
NodeSpec bloomComposite() {  // node 15
  Inputs in = passHeader(21);
  in.push_back(from(16, 0, slotTexture));
  in.push_back(from(8, 0, slotTexture));
  add(in, constants({0.1f, 0.1f, 0, 0.2f}));  // bloom_amount, bloom_amountasdasd, bloom_shape, bloom_color
  return node(pass, in, textures(1));
}

// Uses a fixed camera given here as constants, not the animated one from node 18.
NodeSpec lensLayer() {  // node 16
  Inputs in = passHeader(17);
  in.push_back(from(12, 0, slotTexture));
  add(in, constants({
              1,     1, 1,   // cam_pos
              0,     0, -1,  // cam_dir
              0,     1, 0,   // cam_up
              60,            // cam_fov
              1,             // post_effects_vignette_naturalV
              0.1f,          // post_mixer_dirt
              0,             // post_mixer_sunFlare
              0.1f,          // post_mixer_bloom
              1,             // post_mixer_sunAnalyticBloom
              0.3f,          // post_mixer_sunOffscreenBrightness
              0,             // sun_south
              -0.5f,         // sun_tilt
              0.8f,          // sun_period
              1,     1, 1,   // sun_color
              800,           // sun_strength
              0.5f,          // sun_sizeDegrees
          }));
  return node(pass, in, textures(1));
}

// Fifteen inputs: mode 1, centre from timeline outputs 0-2, a constant, azimuth and distance from
// 3-4, a constant, pitch and yaw from 5-6, four constants and field of view from 7.
NodeSpec orbitCameraRig() {  // node 26, driven by timeline outputs 0-7
  Inputs in{integer(1)};
  add(in, fromRange(43, 0, 3));
  in.push_back(constant(0));
  add(in, fromRange(43, 3, 2));
  in.push_back(constant(0.011f));
  add(in, fromRange(43, 5, 2));
  add(in, constants({0, 0, -0.005f, 0}));
  in.push_back(from(43, 7));
  return node(orbitCamera, in, floats(10));
}

// Seven placement values fill inputs 0-6, so the framebuffer sits at 7-9 and framebufferTriple(7)
// passes it on; text nodes chain this way: 23 clears, 24 and 27 draw, 25 takes the texture.
NodeSpec textNode(std::initializer_list<float> placement, int32_t framebufferSource, const char* words) {
  Inputs in = constants(placement);  // x, y, size, r, g, b, a
  add(in, framebufferOf(framebufferSource));
  NodeSpec spec = node(text, in, framebufferTriple(7));
  spec.text = words;
  return spec;
}

// Draws the graded picture (node 30) and the image crossfade (node 35), weighted by timeline
// output 8, into the window framebuffer that node 6 clears; inputs 5-7 carry it.
NodeSpec finalComposite() {  // node 29
  Inputs in{program(9), from(30, 0, slotTexture), from(35, 0, slotTexture), from(43, 8), constant(0)};
  add(in, framebufferOf(6));
  return node(screenPass, in, framebufferTriple(5));
}

// Timeline outputs 11-19 are the three 3-component grading tracks (targets 11, 14 and 17), in
// lift, gamma, gain order.
NodeSpec colourGrade() {  // node 30
  Inputs in = passHeader(36);
  in.push_back(from(15, 0, slotTexture));
  add(in, fromRange(43, 11, 9));  // cg_global_lift, cg_global_gamma, cg_global_gain
  add(in, constants({
              0.729f,                   // cg_global_saturation
              0,                        // cg_global_vibrance
              1,                        // cg_global_exposure
              1, 1, 1,                  // cg_global_lift/gamma/gainSaturation
              1, 0.355579f, 0.355579f,  // cg_overlay_A
              0.320422f, 0.70528f, 1,   // cg_overlay_B
              -4.072f,                  // cg_overlay_angle
              0.225f,                   // cg_overlay_strength
              0,                        // noiseAmount
              -0.797f,                  // vignette_offset
              0.512f,                   // vignette_exponent
          }));
  return node(pass, in, textures(1));
}

// Input 0 is 8, the count of image nodes each call passes; input 1 is the index from node 42.
NodeSpec imageSwitch(std::initializer_list<int32_t> imageNodes) {
  Inputs in{integer(8), from(42, 0, slotInt)};
  for (int32_t n : imageNodes) in.push_back(from(n, 0, slotTexture));
  return node(switcher, in, textures(1));
}

// Mixes image A (node 31) and image B (node 41) by timeline output 10.
NodeSpec crossfade() {  // node 35
  Inputs in = passHeader(25);
  in.push_back(from(31, 0, slotTexture));
  in.push_back(from(41, 0, slotTexture));
  in.push_back(from(43, 10));
  return node(pass, in, textures(1));
}

// Timeline data.

KeySpec key(float time, std::vector<float> values, uint8_t flags = 0) { return KeySpec{time, values, flags}; }

// The six camera tracks of a camera clip: the orbit centre (outputs 0-2)
// together, then the orbit azimuth, orbit distance, view pitch, view yaw and
// field of view (outputs 3 to 7) one each.
struct CameraKeys {
  float time;
  float centre[3];
  float azimuth, distance, pitch, yaw, fieldOfView;
  uint8_t flags = 0;
};

// Interpolation is per clip and blend mode 0; each CameraKeys entry adds one key to each of the
// six tracks, all with its time and flags.
ClipSpec cameraClip(float start, float length, int32_t interpolation, std::vector<CameraKeys> keys) {
  ClipSpec clip{
      start, length, interpolation, 0, {{0, 3, {}}, {3, 1, {}}, {4, 1, {}}, {5, 1, {}}, {6, 1, {}}, {7, 1, {}}}};
  for (const CameraKeys& k : keys) {
    clip.tracks[0].keys.push_back(key(k.time, {k.centre[0], k.centre[1], k.centre[2]}, k.flags));
    const float singles[] = {k.azimuth, k.distance, k.pitch, k.yaw, k.fieldOfView};
    for (int t = 0; t < 5; ++t) clip.tracks[1 + t].keys.push_back(key(k.time, {singles[t]}, k.flags));
  }
  return clip;
}

// The image-layer tracks: output 8 (blend), 9 (image index), 10 (crossfade).
struct LayerKey {
  float time;
  float blend, index, fade;
  uint8_t flags = 0;
};

// Three single-value tracks with interpolation 1; each LayerKey adds one key to each, with its
// time and flags.
ClipSpec layerClip(float start, float length, std::vector<LayerKey> keys) {
  ClipSpec clip{start, length, 1, 0, {{8, 1, {}}, {9, 1, {}}, {10, 1, {}}}};
  for (const LayerKey& k : keys) {
    clip.tracks[0].keys.push_back(key(k.time, {k.blend}, k.flags));
    clip.tracks[1].keys.push_back(key(k.time, {k.index}, k.flags));
    clip.tracks[2].keys.push_back(key(k.time, {k.fade}, k.flags));
  }
  return clip;
}

ClipSpec gradingClip() {
  // Lift, gamma and gain of all three channels at each key time.
  struct GradeKey {
    float time, lift, gamma, gain;
  };
  const GradeKey keys[] = {
      {0, 0.741705f, 1.19902f, 0},           {2, 0.741705f, 1.19902f, 0.874777f}, {15, 0.741705f, 1.19902f, 0.874777f},
      {46, 0.741705f, 1.19902f, 0.874777f},  {47, 0.741705f, 1.19902f, 0},        {48, 0.741705f, 1.19902f, 0.874777f},
      {94, 0.741705f, 1.19902f, 0.874777f},  {95, 0.741705f, 0, 0.146753f},       {96, 0.741705f, 1.19902f, 0.874777f},
      {126, 0.741705f, 1.19902f, 0.874777f}, {131, 0.741705f, 1.19902f, 0},
  };
  // One clip over beats 0 to 142; each key writes its value to all three channels, so lift stays
  // 0.741705 throughout while gamma drops to 0 only at 95.
  ClipSpec clip{0, 142, 1, 0, {{11, 3, {}}, {14, 3, {}}, {17, 3, {}}}};
  for (const GradeKey& k : keys) {
    clip.tracks[0].keys.push_back(key(k.time, {k.lift, k.lift, k.lift}));
    clip.tracks[1].keys.push_back(key(k.time, {k.gamma, k.gamma, k.gamma}));
    clip.tracks[2].keys.push_back(key(k.time, {k.gain, k.gain, k.gain}));
  }
  return clip;
}

// Camera clips cover 0 to 131 without gaps: 0+18 is 18, 18+29 is 47, 47+48 is 95, 95+18 is 113,
// 113+18 is 131.
std::vector<ClipSpec> showTimeline() {
  // Used twice, by the clips at beats 0 and 95.
  const std::vector<CameraKeys> opening = {
      {1, {0, 1.856f, 0}, 1.8f, 2.619f, -0.489f, 3.142f, 28.161f},
      {16, {0, 2.681f, 0}, 2.004f, 1.967f, -0.207f, 3.142f, 29.727f},
  };
  std::vector<ClipSpec> clips = {
      cameraClip(0, 18, 1, opening),
      cameraClip(18, 29, 4,
                 {
                     {1, {0, 3, 0}, 1.746f, 4.12f, 0, 3.477f, 28.161f},
                     {17, {0, 3, 0}, -4.462f, 2.786f, 0, 3.431f, 28.161f, 2},
                     {28, {0, 3, 0}, -4.66f, 2.552f, 0, 3.176f, 19.83f},
                 }),
      cameraClip(47, 48, 1,
                 {
                     {1, {0, 3, 0}, 1.746f, 4.12f, 0, 2.797f, 28.161f},
                     {17, {0, 3, 0}, -4.511f, 4.12f, 0, 2.797f, 28.161f},
                 }),
      cameraClip(95, 18, 1, opening),
      cameraClip(113, 18, 1,
                 {
                     {1, {0, 3, 0}, 1.746f, 4.12f, 0, 3.477f, 28.161f},
                     {17, {0, 3, 0}, 0.052f, 2.786f, 0, 3.431f, 28.161f},
                 }),
      layerClip(0, 17, {{3, 0, 0, 0.5f}}),
      layerClip(17, 14,
                {{0, 0, 0, 0.5f}, {2, 1, 0, 0.5f, 164}, {11, 1, 0, 0.5f, 23}, {13, 0, 0, 0.5f, 231}, {14, 0, 0, 0.5f}}),
      layerClip(48, 4, {{0, 0, 2, 0, 164}, {4, 1, 2, 0, 199}}),
  };
  // Six clips at beats 52, 58 and on to 82, showing indices 2 to 7; the clip at 88 holds index 7
  // and ends at 94.
  for (int k = 0; k < 6; ++k) {  // one image step every 6 beats
    const float index = 2.0f + k;
    clips.push_back(layerClip(52 + 6 * k, 6, {{0, 1, index, 0, 164}, {2, 1, index, 1, 199}, {6, 1, index, 1}}));
  }
  clips.push_back(layerClip(88, 6, {{0, 1, 7, 1, 164}, {2, 0, 7, 1, 199}, {6, 0, 7, 1}}));
  clips.push_back(layerClip(
      115, 16, {{0, 0, 1, 0.5f}, {3, 1, 1, 0.5f, 164}, {12, 1, 1, 0.5f, 23}, {14, 0, 1, 0.5f, 231}, {16, 0, 1, 0.5f}}));
  // The grading clip goes last, after the camera and layer clips.
  clips.push_back(gradingClip());
  return clips;
}

NodeSpec timelineNode() {  // node 43
  // Input 0 is the music time from node 19; outputs 0-19 carry the track values the clips target.
  NodeSpec spec = node(timeline, {from(19, 0), constant(141.458f)}, floats(20));
  spec.clips = showTimeline();
  return spec;
}

}  // namespace

// End time 140 and output node 20; each node's index is its push order, which every from() link
// relies on.
ProjectSpec shippedShow() {
  ProjectSpec project{140.0f, 20, {}};
  auto& n = project.nodes;
  // Node 0: the 1920 by 810 scene target with two more integer settings.
  n.push_back(node(target, {integer(1920), integer(810), integer(3), integer(0)}, framebufferTriple()));  // 0
  {  // 1: clears the scene target to (0, 0, 1) with depth
    Inputs in = constants({0, 0, 1});
    in.push_back(integer(1));
    add(in, framebufferOf(0));
    n.push_back(node(clear, in, framebufferTriple(4)));
  }
  n.push_back(sceneGeometryPass());      // 2
  n.push_back(attachmentNode(1, 7, 1));  // 3
  n.push_back(attachmentNode(2, 3, 1));  // 4
  n.push_back(sceneLightingPass());      // 5
  {                                      // 6: clears the window to black with depth
    Inputs in = constants({0, 0, 0});
    in.push_back(integer(1));
    in.push_back(windowFramebuffer());
    in.push_back(integer(1920));
    in.push_back(integer(810));
    n.push_back(node(clear, in, framebufferTriple(4)));
  }
  // Node 7 comes after nodes 3 and 4, which read it: links name indices, not earlier nodes.
  n.push_back(attachmentNode(0, 2, 0));  // 7
  n.push_back(node(pyramidPass, {program(20), integer(1920), integer(810), from(12, 0, slotTexture)},
                   textures(1)));                                    // 8
  n.push_back(motionBlur());                                         // 9
  n.push_back(temporalAntialiasing());                               // 10
  n.push_back(depthOfFieldFirst());                                  // 11
  n.push_back(depthOfFieldSecond());                                 // 12
  n.push_back(node(value, {constant(5.59f)}, floats(1)));            // 13: focus
  n.push_back(node(value, {constant(0.729f)}, floats(1)));           // 14: aperture
  n.push_back(bloomComposite());                                     // 15
  n.push_back(lensLayer());                                          // 16
  // Delays the camera, giving the previous frame's camera that motion blur and antialiasing read.
  n.push_back(node(delay, fromRange(18, 0, 10), floats(10)));        // 17: previous camera
  n.push_back(node(cameraFrame, fromRange(26, 0, 10), floats(10)));  // 18: camera
  n.push_back(node(musicTime, {}, floats(1)));                       // 19
  // The scopes pass reads node 21, attachment 0 of the final composite's framebuffer.
  n.push_back(node(scopes,
                   {program(0), integer(1920), integer(810), integer(1729), from(21, 0, slotTexture), constant(1)},
                   textures(1)));         // 20: output node
  n.push_back(attachmentNode(0, 29, 0));  // 21
  // A separate 1024 by 1024 target for the text.
  n.push_back(node(target, {integer(1024), integer(1024), integer(1), integer(0)}, framebufferTriple()));  // 22
  {  // 23: clears the text target, colour only
    Inputs in = constants({0, 0, 0});
    in.push_back(integer(0));
    add(in, framebufferOf(22));
    n.push_back(node(clear, in, framebufferTriple(4)));
  }
  n.push_back(textNode({-0.008f, 0, 0.941f, 1, 1, 1, 1}, 23, "QVN"));           // 24
  n.push_back(attachmentNode(0, 27, 0));                                        // 25: the text texture
  n.push_back(orbitCameraRig());                                                // 26
  n.push_back(textNode({0, -0.282f, 0.234f, 1, 1, 1, 1}, 24, "VESK & TORAN"));  // 27
  n.push_back(imageNode("data/quorvelin1.png"));                                // 28
  n.push_back(finalComposite());                                                // 29
  n.push_back(colourGrade());                                                   // 30
  // For an index from 2 on, image B shows the file after image A's: at index 2, A shows node 33
  // and B node 34.
  n.push_back(imageSwitch({28, 32, 33, 34, 36, 37, 38, 39}));                   // 31: image A
  n.push_back(imageNode("data/quorvelin2.png"));                                // 32
  n.push_back(imageNode("data/quorvelin3a.png"));                               // 33
  n.push_back(imageNode("data/quorvelin3b.png"));                               // 34
  n.push_back(crossfade());                                                     // 35
  n.push_back(imageNode("data/quorvelin3c.png"));                               // 36
  n.push_back(imageNode("data/quorvelin3d.png"));                               // 37
  n.push_back(imageNode("data/quorvelin3e.png"));                               // 38
  n.push_back(imageNode("data/quorvelin3f.png"));                               // 39
  n.push_back(imageNode("data/quorvelin3g.png"));                               // 40
  n.push_back(imageSwitch({28, 32, 34, 36, 37, 38, 39, 40}));                   // 41: image B, one step ahead
  // Rounds timeline output 9 to the integer index both image switches read.
  n.push_back(node(floatToInt, {from(43, 9)}, {{slotInt, -1}}));                // 42: image index
  n.push_back(timelineNode());                                                  // 43
  return project;
}

}  // namespace show
