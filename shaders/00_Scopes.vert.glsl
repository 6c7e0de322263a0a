#version 430
#include "lib/hashNoise.glsl"
// Each vertex picks one sample of the picture; the geometry stage places it
// in the scopes. The start of the scan moves every frame so that successive
// frames together cover more of the picture.

out vec4 vColor;
out float vPosx;
out float vIndex;

layout(binding = 0) uniform sampler2D scene;  // the picture the scopes measure
layout(location = 1000) uniform vec2 pixelSize;
layout(location = 100) uniform int frameIndex;
layout(location = 101) uniform float numSamples;

int LFSR_Rand_Gen(int n) { return noise1i(n); }

void main() {
  float pixels = (1.0 / pixelSize.x) * (1.0 / pixelSize.y);
  float w = numSamples / pixels / pixelSize.x;
  float index = float(gl_VertexID) + float(LFSR_Rand_Gen(frameIndex) % 1337) / w;
  // The vertical coordinate runs far past 1; the sampler's wrap mode folds it back.
  vec2 lookup = vec2(mod(index, w), index / w) / w;
  vPosx = 2.0 * lookup.x - 1.0;
  vIndex = index;
  vColor = textureLod(scene, lookup, 0.0);
  gl_Position = vec4(0.0);
}
