#include <string_view>
#include <type_traits>

#include "graph/nodeTraits.h"
#include "nodes/nodeTypes.h"

namespace {

template <class T>
Node* create() {
  return new T();  // null when the heap is exhausted (Node's allocator does not throw)
}

// What a class holds beyond its slots: the loader fills these classes by the
// traits' word, so the two must agree.
template <class T>
constexpr NodeData dataHeldBy() {
  if constexpr (std::is_same_v<T, TimelineNode>) return NodeData::clips;
  if constexpr (std::is_same_v<T, ImageNode>) return NodeData::file;
  if constexpr (std::is_same_v<T, TextNode>) return NodeData::text;
  return NodeData::none;
}

}  // namespace

// Each node type's class, in type-code order.
#define BRANTIVO_NODE_CLASSES(X)    \
  X(pyramidPass, PyramidPassNode)   \
  X(clear, ClearNode)               \
  X(value, ValueNode)               \
  X(delay, DelayNode)               \
  X(target, TargetNode)             \
  X(screenPass, ScreenPassNode)     \
  X(pass, PassNode)                 \
  X(floatToInt, FloatToIntNode)     \
  X(text, TextNode)                 \
  X(attachment, AttachmentNode)     \
  X(switcher, SwitchNode)           \
  X(cameraFrame, CameraFrameNode)   \
  X(scopes, ScopesNode)             \
  X(orbitCamera, OrbitCameraNode)   \
  X(musicTime, MusicTimeNode)       \
  X(feedbackPass, FeedbackPassNode) \
  X(image, ImageNode)               \
  X(timeline, TimelineNode)

// The traits table says of each type what its class says.
#define BRANTIVO_CHECK_TRAITS(type, Class)                                                         \
  static_assert(std::string_view(nodeTraits(NodeType::type).name) == #Class,                       \
                #Class ": a type's name is its class's name");                                     \
  static_assert(std::is_base_of_v<ProgramNode, Class> == nodeTraits(NodeType::type).usesProgram(), \
                #Class ": the types that use a program are the ProgramNodes");                     \
  static_assert(dataHeldBy<Class>() == nodeTraits(NodeType::type).data, #Class ": holds what the traits say");
BRANTIVO_NODE_CLASSES(BRANTIVO_CHECK_TRAITS)

namespace {

#define BRANTIVO_TYPE_OF(type, Class) NodeType::type,
constexpr NodeType listedTypes[] = {BRANTIVO_NODE_CLASSES(BRANTIVO_TYPE_OF)};

constexpr bool listedInCodeOrder() {
  for (int32_t code = 0; code < nodeTypeCount; ++code)
    if (typeCode(listedTypes[code]) != code) return false;
  return true;
}
static_assert(std::size(listedTypes) == nodeTypeCount && listedInCodeOrder());

}  // namespace

#define BRANTIVO_FACTORY_OF(type, Class) create<Class>,
const NodeFactory nodeFactories[nodeTypeCount] = {BRANTIVO_NODE_CLASSES(BRANTIVO_FACTORY_OF)};
