#version 430
#include "prelude.glsl"
#include "lib/color.glsl"
// The picture with a soft glow around what is bright, flaring on every beat,
// tinted, darkened towards the corners and faded.

in vec2 vp;
in vec2 texcoord;
layout(location = 0) out vec4 out0;
layout(location = 1000) uniform vec2 pixelSize;

uniform sampler2D image;
uniform float beat = 0.0;        // the music's beat: each whole beat starts a flare
uniform float kick = 0.0;        // how strongly each beat flares
uniform float glow = 0.5;        // the glow's strength between beats
uniform vec3 tint = vec3(1.0);   // multiplies the picture
uniform float brightness = 1.0;  // 0 is black
uniform float vignette = 0.5;    // how much darker the corners are

void main() {
  vec3 picture = textureLod(image, texcoord, 0.0).rgb;
  // Eight taps on each of two circles: a cheap, wide blur.
  vec3 halo = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    vec2 direction = vec2(cos(float(i) * TAU / 8.0), sin(float(i) * TAU / 8.0));
    halo += textureLod(image, texcoord + 10.0 * pixelSize * direction, 0.0).rgb;
    halo += textureLod(image, texcoord + 24.0 * pixelSize * direction.yx, 0.0).rgb;
  }
  halo /= 16.0;
  float flare = kick * exp(-5.0 * fract(beat));
  vec3 colour = (picture + halo * (glow + flare)) * tint;
  // Brought into range by its brightness, not channel by channel, so that
  // bright colours keep their hue.
  colour /= 1.0 + getLumaPerceptional(colour);
  colour *= 1.0 - vignette * square(length(vp * vec2(0.7, 1.0)) * 0.7);
  out0 = vec4(saturate(colour * brightness), 1.0);
}
