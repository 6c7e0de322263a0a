#version 430
// Every point adds half its colour; the blending turns counts into brightness.

in vec4 gColor;
layout(location = 0) out vec4 out0;

void main() { out0 = vec4(gColor.rgb, 0.5); }
