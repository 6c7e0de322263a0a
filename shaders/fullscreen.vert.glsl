#version 430
// One triangle that covers the viewport, built from the vertex index alone.
out vec2 vp;
out vec2 texcoord;

void main() {
  vp = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  texcoord = vp * 0.5 + 0.5;
  gl_Position = vec4(vp, 0.0, 1.0);
}
