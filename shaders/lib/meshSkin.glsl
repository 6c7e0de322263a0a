// Vertex input and skinning of the mesh programs. A mesh vertex is moved into
// armature space, blended over up to four of 64 bones, then placed in the
// world by the object matrix.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 vertexNormal;
layout(location = 2) in vec2 vertexUv;
layout(location = 3) in vec4 boneIndices;
layout(location = 4) in vec4 boneWeights;

layout(location = 530) uniform mat4 amaturespacematrix = mat4(1.0);
layout(location = 534) uniform mat4 boneMatrices[64];
layout(location = 1013) uniform mat4 object_matrix = mat4(1.0);

// A bone that was never set reads as all zeros; it leaves vertices in place
// instead of collapsing them to the origin.
mat4 boneMatrix(float index) {
  mat4 m = boneMatrices[clamp(int(index), 0, 63)];
  return m[3][3] == 0.0 ? mat4(1.0) : m;
}

mat4 skinMatrix() {
  float total = boneWeights.x + boneWeights.y + boneWeights.z + boneWeights.w;
  if (total <= 0.0) return mat4(1.0);
  mat4 m = boneWeights.x * boneMatrix(boneIndices.x) + boneWeights.y * boneMatrix(boneIndices.y) +
           boneWeights.z * boneMatrix(boneIndices.z) + boneWeights.w * boneMatrix(boneIndices.w);
  return m * (1.0 / total);
}

mat4 meshToWorld() { return object_matrix * skinMatrix() * amaturespacematrix; }
