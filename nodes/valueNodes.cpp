// Small nodes that carry plain values: constants, last frame's values, a
// rounded selector, a switch between groups of inputs, and the music clock.
#include <cmath>

#include "music/music.h"
#include "nodes/nodeTypes.h"

void ValueNode::evaluate() {
  // Outputs beyond the inputs have no value to repeat; they keep theirs.
  for (int32_t k = 0; k < outputCount && k < inputCount; ++k) outputs[k].value = inputValue(k);
}

void DelayNode::evaluate() {
  while (values.size() < inputCount) values.push(inputValue(values.size()));
  // Outputs beyond the inputs have no stored value to repeat; they keep theirs.
  for (int32_t k = 0; k < outputCount && k < inputCount; ++k) outputs[k].value = values[k];
  for (int32_t i = 0; i < inputCount; ++i) values[i] = inputValue(i);
  dirty = true;  // runs every frame, one frame behind its inputs
}

void FloatToIntNode::evaluate() {
  // Round to nearest, ties to even, through 64 bits; the low 32 bits are kept.
  const long long rounded = std::llrint(static_cast<double>(inputValue(0).f));
  outputs[0].value.u = static_cast<uint32_t>(static_cast<unsigned long long>(rounded));
}

void SwitchNode::evaluate() {
  int32_t groups = inputValue(0).i;
  if (groups < 1) groups = 1;
  const int32_t selector = inputValue(1).i;
  const int32_t groupSize = (inputCount - 2) / groups;
  // A negative selector would index before the grouped inputs: it selects nothing.
  if (groupSize < 1 || selector < 0) return;
  const int32_t group = selector % groups;
  for (int32_t i = 0; i < groupSize; ++i) outputs[i].value = inputValue(2 + groupSize * group + i);
}

void MusicTimeNode::evaluate() {
  const double samples = static_cast<float>(musicPosition());
  outputs[0].value.f = static_cast<float>(samples / samplesPerBeat);
}
