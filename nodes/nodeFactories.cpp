#include "graph/nodeType.h"
#include "nodes/nodeTypes.h"

namespace {

template <class T>
Node* create() {
  return new T();  // null when the heap is exhausted (Node's allocator does not throw)
}

}  // namespace

static_assert(typeCode(NodeType::timeline) + 1 == nodeTypeCount);

// In type-code order (graph/nodeType.h).
const NodeFactory nodeFactories[nodeTypeCount] = {
    create<PyramidPassNode>, create<ClearNode>,       create<ValueNode>,     create<DelayNode>,
    create<TargetNode>,      create<ScreenPassNode>,  create<PassNode>,      create<FloatToIntNode>,
    create<TextNode>,        create<AttachmentNode>,  create<SwitchNode>,    create<CameraFrameNode>,
    create<ScopesNode>,      create<OrbitCameraNode>, create<MusicTimeNode>, create<FeedbackPassNode>,
    create<ImageNode>,       create<TimelineNode>,
};
