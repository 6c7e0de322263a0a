#version 430
// Scopes of the picture: an RGB parade (or a luma waveform) and a
// vectorscope. Every point adds half its colour; the blending turns counts
// into brightness.

in vec4 gColor;
layout(location = 0) out vec4 out0;

void main() { out0 = vec4(gColor.rgb, 0.5); }
