#version 430
// Places one sample in the scopes: an RGB parade (or a luma waveform) on the
// left and a vectorscope on the right, all drawn as single pixels that the
// blending adds up.

layout(points) in;
layout(points, max_vertices = 4) out;

in vec4 vColor[];
in float vPosx[];
out vec4 gColor;

layout(location = 102) uniform float brightness = 1.0;  // how much each sample adds to its pixel
layout(location = 1) uniform float singleWaveform;

const float SCOPES_HEIGHT = 256.0;
const float RGBPARADE_WIDTH = 256.0 * 1280.0 / 720.0;
const float SCOPES_WIDTH = RGBPARADE_WIDTH + SCOPES_HEIGHT;

void emitPoint(float x, float y, vec4 colour) {
  gl_Position = vec4(x, y, 1.0, 1.0);
  gl_PointSize = 1.0;
  gColor = colour;
  EmitVertex();
}

void emitLeft(float x, float y, vec4 colour) {
  emitPoint(x * RGBPARADE_WIDTH / SCOPES_WIDTH - SCOPES_HEIGHT / SCOPES_WIDTH, y, colour);
}

void emitRight(float x, float y, vec4 colour) {
  emitPoint(x * SCOPES_HEIGHT / SCOPES_WIDTH + RGBPARADE_WIDTH / SCOPES_WIDTH, y, colour);
}

float colorToY(float v) { return (2.0 * v - 1.0) * 255.0 / 256.0; }

vec3 normalizeColor(vec3 c) { return c == vec3(0.0) ? vec3(0.6) : normalize(c); }

vec2 colorToVectorscope(vec3 c) {
  float u = 255.0 * dot(c, vec3(-0.0006671, -0.001299, 0.0019608)) / 0.632;
  float v = 255.0 * dot(c, vec3(0.001961, -0.001642, -0.0003189)) / -0.632;
  return vec2(u, v);
}

void main() {
  vec3 c = vColor[0].rgb;
  float x = vPosx[0];
  if (singleWaveform > 0.5) {
    emitLeft(x, colorToY(dot(c, vec3(1.0 / 3.0))), vec4(normalizeColor(c) * brightness, 1.0));
  } else {
    emitLeft(x / 3.0 - 2.0 / 3.0, colorToY(c.r), vec4(1.0, 0.02, 0.02, 1.0) * brightness);
    emitLeft(x / 3.0, colorToY(c.g), vec4(0.02, 1.0, 0.02, 1.0) * brightness);
    emitLeft(x / 3.0 + 2.0 / 3.0, colorToY(c.b), vec4(0.02, 0.02, 1.0, 1.0) * brightness);
  }
  vec2 uv = colorToVectorscope(c);
  emitRight(uv.x, uv.y, vec4(normalizeColor(c) * brightness, 1.0));
  EndPrimitive();
}
