// The tessellated terrain: a square of `meshSideLength` x `meshSideLength`
// world units centred on the origin, one quad patch per unit, heights read
// from the red channel of `heightmap`.
layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position
layout(location = 2) uniform vec3 cam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction
layout(location = 3) uniform vec3 cam_up = vec3(0.0, 1.0, 0.0);  // camera up direction
layout(location = 4) uniform float cam_fov = 60.0;  // vertical field of view, in degrees
layout(location = 5) uniform float meshSideLength = 16.0;  // side of the terrain square, in world units and patches
layout(location = 1000) uniform vec2 pixelSize;

layout(binding = 0) uniform sampler2D heightmap;  // heights in the red channel

const float terrainNear = 0.01;
const float terrainFar = 10000.0;

// The target's size, from the pixel size the pass nodes set; the show's
// 1920x810 frame until a node has set it.
vec2 terrainResolution() { return pixelSize.x > 0.0 && pixelSize.y > 0.0 ? 1.0 / pixelSize : vec2(1920.0, 810.0); }

float terrainHeight(vec2 uv) { return textureLod(heightmap, uv, 0.0).r; }

vec3 terrainPoint(vec2 uv) { return vec3((uv.x - 0.5) * meshSideLength, terrainHeight(uv), (uv.y - 0.5) * meshSideLength); }
