// Cameras as ten floats: position, unit view direction, unit up vector and a
// tenth value (the field of view) passed through.
#include "nodes/nodeTypes.h"
#include "graph/vec3.h"

namespace {

enum OrbitInput {
  centreInput = 1,
  elevationInput = 4,
  azimuthInput = 5,
  distanceInput = 6,
  rollInput = 7,
  pitchInput = 8,
  yawInput = 9,
  lookAtWeightInput = 10,
  lookAtTargetInput = 11,
  fieldOfViewInput = 14,
};

// The free view's frame turned by roll, then pitch, then yaw.
void turnFreeFrame(Vec3& v, float roll, float pitch, float yaw) {
  rotatePair(v.x, v.y, roll);
  rotatePair(v.y, v.z, pitch);
  rotatePair(v.x, v.z, yaw);
}

}  // namespace

void OrbitCameraNode::evaluate() {
  Vec3 centre;
  readVec3(centre, centreInput);
  const float elevation = inputValue(elevationInput).f;
  const float azimuth = inputValue(azimuthInput).f;
  const float roll = inputValue(rollInput).f;

  Vec3 offset{0, 0, -1};
  rotatePair(offset.z, offset.y, elevation);
  rotatePair(offset.x, offset.z, azimuth);
  const Vec3 position = centre + offset * inputValue(distanceInput).f;

  const float yaw = inputValue(yawInput).f + azimuth;
  Vec3 direction{0, 0, -1};
  Vec3 up{0, 1, 0};
  turnFreeFrame(direction, roll, inputValue(pitchInput).f, yaw);
  turnFreeFrame(up, roll, inputValue(pitchInput).f, yaw);

  // Look-at frame; roll turns its up vector about the view direction.
  const float weight = inputValue(lookAtWeightInput).f;
  Vec3 target;
  readVec3(target, lookAtTargetInput);
  const Vec3 lookDirection = (target - position).normalized();
  const Vec3 right = Vec3::cross(lookDirection, Vec3{0, 1, 0}).normalized();
  const Vec3 lookUp = rotateAboutAxis(Vec3::cross(right, lookDirection), lookDirection, roll);

  const float keep = 1.0f - weight;
  direction = direction * keep + lookDirection * weight;
  up = up * keep + lookUp * weight;
  direction.normalize();
  up.normalize();
  const Vec3 side = Vec3::cross(direction, up).normalized();
  up = Vec3::cross(side, direction);

  writeVec3(position, 0);
  writeVec3(direction, 3);
  writeVec3(up, 6);
  outputs[9].value = inputValue(fieldOfViewInput);
}

void CameraFrameNode::evaluate() {
  Vec3 position, direction, up;
  readVec3(position, 0);
  readVec3(direction, 3);
  readVec3(up, 6);
  direction.normalize();
  // The up vector loses its part along the direction.
  up = (up - direction * Vec3::dot(direction, up)).normalized();
  writeVec3(position, 0);
  writeVec3(direction, 3);
  writeVec3(up, 6);
  outputs[9].value = inputValue(9);
}
