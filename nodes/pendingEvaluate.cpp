// Node types whose work is not written yet: they take part in the evaluation
// (inputs, mirrors, change tracking) but draw and compute nothing.
#include "nodes/nodeTypes.h"

void PyramidPassNode::evaluate() {}
void ClearNode::evaluate() {}
void ValueNode::evaluate() {}
void DelayNode::evaluate() {}
void TargetNode::evaluate() {}
void ScreenPassNode::evaluate() {}
void PassNode::evaluate() {}
void FloatToIntNode::evaluate() {}
void AttachmentNode::evaluate() {}
void SwitchNode::evaluate() {}
void CameraFrameNode::evaluate() {}
void ScopesNode::evaluate() {}
void OrbitCameraNode::evaluate() {}
void MusicTimeNode::evaluate() {}
void FeedbackPassNode::evaluate() {}
void ImageNode::evaluate() {}
void TimelineNode::evaluate() {}
