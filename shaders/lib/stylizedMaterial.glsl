// The stylized surface: a plain colour ruled by black grid lines at two
// decades of scale, with coloured pulses running along the coarse lines.
// The pulse colours are named by the face's normal axis and the direction of
// travel (XY: a face facing x, pulses running along y).
layout(location = 300) uniform float pulsetime = 0.0;  // moves the pulses along the lines
layout(location = 500) uniform vec3 style_material_color;  // colour of the boxes between the lines
layout(location = 501) uniform float style_material_metallicLines = 0.1;  // metalness of the lines
layout(location = 502) uniform float style_material_roughnessLines = 0.8;  // roughness of the lines
layout(location = 400) uniform vec3 style_pulse_colorXY;  // pulse colour: faces across x, lines along y
layout(location = 401) uniform vec3 style_pulse_colorXZ;  // pulse colour: faces across x, lines along z
layout(location = 402) uniform vec3 style_pulse_colorYX;  // pulse colour: faces across y, lines along x
layout(location = 403) uniform vec3 style_pulse_colorYZ;  // pulse colour: faces across y, lines along z
layout(location = 404) uniform vec3 style_pulse_colorZX;  // pulse colour: faces across z, lines along x
layout(location = 405) uniform vec3 style_pulse_colorZY;  // pulse colour: faces across z, lines along y
layout(location = 406) uniform vec3 style_pulse_colorMultiplier;  // scales the pulses' light
layout(location = 407) uniform vec3 style_pulse_noiseScale;  // scale of the pulses' flicker
layout(location = 408) uniform float style_pulse_scramble1;  // how much the pulses' speeds differ
layout(location = 409) uniform float style_pulse_scramble2;  // how much the pulses' starts differ
layout(location = 410) uniform float style_pulse_scramble3;  // silences more lines as it grows
layout(location = 605) uniform float bumpu;  // depth the lines are cut into the surface

const float stylizedSurfaceRoughness = 0.35;

vec3 pulseColor(int index) {
  vec3 colors[6] = vec3[6](style_pulse_colorXY, style_pulse_colorXZ, style_pulse_colorYX, style_pulse_colorYZ,
                           style_pulse_colorZX, style_pulse_colorZY);
  return colors[index];
}

// How much of a pixel of footprint `pixel` a line of half-width `halfWidth`
// at the integers covers, for a coordinate already divided by the spacing.
float lineCoverage(float coord, float halfWidth, float pixel) {
  float d = abs(fract(coord + 0.5) - 0.5);
  return 1.0 - smoothstep(halfWidth - pixel, halfWidth + pixel, d);
}

// One pulse with a fading tail on the line `lineId`, at position s along it.
float pulse(float s, float lineId, vec3 q) {
  int id = int(lineId);
  float speed = 1.0 + 0.5 * style_pulse_scramble1 * noise1f(float(id * 7 + 1));
  float offset = 10.0 * style_pulse_scramble2 * noise1f(float(id * 13 + 5));
  // Scrambling also silences some lines altogether.
  if (style_pulse_scramble3 * (noise1f(float(id * 3 + 2)) + 0.5) > 1.0) return 0.0;
  float phase = fract(0.1 * s - pulsetime * speed + offset);
  float flicker = saturate(0.75 + fpn(q * style_pulse_noiseScale * 100.0 + pulsetime));
  return pow(1.0 - phase, 8.0) * flicker;
}

// params.x: which of the scene's boxes (0..2) the point belongs to, so that
// the normal can be taken into the box's own frame by `toObject`.
Material makeStylized(MaterialDef def, vec3 objectNormal) {
  vec3 q = def.pos * def.scale;
  vec3 an = abs(objectNormal);
  int axis = an.x > an.y ? (an.x > an.z ? 0 : 2) : (an.y > an.z ? 1 : 2);
  int b = (axis + 1) % 3;
  int c = (axis + 2) % 3;
  float pixel = max(globalMaterialConditions.pixelsize * def.scale, 1e-5);
  // Coarse lines every unit, fine lines every tenth; a line along axis b lies
  // at an integer of coordinate c.
  float alongB = lineCoverage(q[c], 0.03, pixel);
  float alongC = lineCoverage(q[b], 0.03, pixel);
  float fine = max(lineCoverage(q[c] * 10.0, 0.04, pixel * 10.0), lineCoverage(q[b] * 10.0, 0.04, pixel * 10.0));
  float coarse = max(alongB, alongC);
  float lines = max(coarse, 0.7 * fine);

  float faceId = floor(q[axis] + 0.5) * 101.0 + float(axis) * 7919.0;
  vec3 glow = alongB * pulse(q[b], faceId + floor(q[c] + 0.5), q) * pulseColor(axis * 2 + (b > axis ? b - 1 : b));
  glow += alongC * pulse(q[c], faceId + 53.0 + floor(q[b] + 0.5), q) * pulseColor(axis * 2 + (c > axis ? c - 1 : c));

  Material m = defaultMaterial();
  m.color = mix(def.color, vec3(0.0), lines);
  m.metallic = mix(0.0, style_material_metallicLines, lines);
  m.roughness = mix(stylizedSurfaceRoughness, style_material_roughnessLines, lines);
  m.emission = max(glow * style_pulse_colorMultiplier, vec3(0.0));
  // The lines are cut into the surface.
  m.height = -0.01 * bumpu * lines;
  return m;
}
