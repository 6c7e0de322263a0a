// The eight generic inputs on units 0 to 7, addressable by number.
layout(binding = 0) uniform sampler2D in0;  // input picture 1
layout(binding = 1) uniform sampler2D in1;  // input picture 2
layout(binding = 2) uniform sampler2D in2;  // input picture 3
layout(binding = 3) uniform sampler2D in3;  // input picture 4
layout(binding = 4) uniform sampler2D in4;  // input picture 5
layout(binding = 5) uniform sampler2D in5;  // input picture 6
layout(binding = 6) uniform sampler2D in6;  // input picture 7
layout(binding = 7) uniform sampler2D in7;  // input picture 8

vec4 inputSample(int i, vec2 tc) {
  switch (i) {
    case 0: return textureLod(in0, tc, 0.0);
    case 1: return textureLod(in1, tc, 0.0);
    case 2: return textureLod(in2, tc, 0.0);
    case 3: return textureLod(in3, tc, 0.0);
    case 4: return textureLod(in4, tc, 0.0);
    case 5: return textureLod(in5, tc, 0.0);
    case 6: return textureLod(in6, tc, 0.0);
    default: return textureLod(in7, tc, 0.0);
  }
}
