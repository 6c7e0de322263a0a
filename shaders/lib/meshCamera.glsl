// Camera of the mesh programs. The aspect ratio comes from the pixel size
// that the pass nodes set; before any node has set it, the show's 1920x810
// frame is assumed.
layout(location = 1) uniform vec3 cam_pos = vec3(1.0, 1.0, 1.0);  // camera position
layout(location = 2) uniform vec3 cam_dir = vec3(0.0, 0.0, -1.0);  // camera view direction
layout(location = 3) uniform vec3 cam_up = vec3(0.0, 1.0, 0.0);  // camera up direction
layout(location = 10) uniform float cam_fov = 60.0;  // vertical field of view, in degrees
layout(location = 1000) uniform vec2 pixelSize;

const float meshNear = 0.01;
const float meshFar = 10000.0;

float meshAspect() { return pixelSize.x > 0.0 && pixelSize.y > 0.0 ? pixelSize.y / pixelSize.x : 1920.0 / 810.0; }
