layout(location = 660) uniform float sun_south = 0.0;  // turns the sun's path about the vertical, in radians
layout(location = 661) uniform float sun_tilt = -0.5;  // tilts the sun's path, in radians
layout(location = 662) uniform float sun_period = 0.8;  // where the sun stands along its path, in radians
layout(location = 663) uniform vec3 sun_color = vec3(1.0, 1.0, 1.0);  // colour of the sunlight
layout(location = 664) uniform float sun_strength = 800.0;  // brightness of the sunlight
layout(location = 667) uniform float sun_sizeDegrees = 0.5;  // apparent diameter of the sun's disc, in degrees

vec3 computeSunDir() {
  vec3 dir = vec3(-1.0, 0.0, 0.0);
  R(dir.xy, sun_period);
  R(dir.zy, sun_tilt);
  R(dir.xz, sun_south);
  return dir;
}
