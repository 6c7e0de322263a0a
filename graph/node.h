// The node that all node types share: 1024 input and 1024 output slots held
// inside the object, change-tracking state, and the virtual operations that
// the evaluation calls. A node's identity is its index in graph->nodes.
#pragma once

#include <cstddef>
#include <cstdint>

struct Vec3;

// What a slot's 32-bit value holds.
enum SlotType : int32_t {
  slotInt = 0,
  slotFloat = 1,
  slotTexture = 2,      // a GL texture name
  slotImage = 3,        // a GL texture name, bound as an image
  slotBuffer = 4,       // a GL buffer name, bound as a storage buffer
  slotProgram = 8,      // a program index, 0 to 47
  slotFramebuffer = 9,  // a GL framebuffer name; 0 is the window, -1 none
};

// One 32-bit value, read as float or integer according to its slot type.
union Cell {
  int32_t i;
  float f;
  uint32_t u;
};
static_assert(sizeof(Cell) == 4);

constexpr int32_t notLinked = -1;
constexpr int maxSlots = 1024;

struct InputSlot {
  int32_t link;  // source node index; -1 own value; below -1 own value, yet "connected"
  Cell value;    // own value when link < 0, else the source's output index
  int32_t type;
};

struct OutputSlot {
  Cell value;
  int32_t type;
  int32_t mirrorInput;  // input whose value this output repeats after every visit; -1 none
};

class Node {
 public:
  Node();
  virtual ~Node() = default;

  // The node's own work; the base does nothing.
  virtual void evaluate() {}
  // Forgets what earlier frames left in the node (a feedback history, a
  // delayed value), so the next frame runs as the first one did.
  virtual void forgetHistory() {}
  // Grouped nodes select one group of inputs by inputs 0 (groups) and 1 (selection).
  virtual bool inputsAreGrouped() const { return false; }

  // Current value of input i (negative i counts from the end): its own value,
  // or the linked source's output. No bounds checks.
  Cell& inputValue(int32_t i);
  // True when the framebuffer input (third from the end) has a link other than -1.
  bool framebufferConnected() const;
  void readVec3(Vec3& v, int32_t i);
  void writeVec3(const Vec3& v, int32_t j);

  // Nodes come zero-filled from the heap; an exhausted heap ends the process.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;

  int32_t outputCount;
  int32_t inputCount;
  InputSlot inputs[maxSlots];
  Cell lastInputValues[maxSlots];
  OutputSlot outputs[maxSlots];
  bool evaluated;
  int32_t lastRunFrame;
  bool busy;
  bool dirty;
  bool boundReported;  // a value held to what GL takes has been said (nodes/bounds.h)
};

// Creates a node of one type (the type code indexes a table of these).
using NodeFactory = Node* (*)();
constexpr int nodeTypeCount = 18;

// Base of the node types that run a shader program.
class ProgramNode : public Node {
 public:
  virtual int32_t firstParameterInput() const { return 1; }
  virtual int32_t programInput() const { return 0; }
  virtual int32_t programIndex() { return inputValue(programInput()).i; }
  // Inputs holding the render-target size; -1 where the type has none.
  virtual int32_t widthInput() const { return -1; }
  virtual int32_t heightInput() const { return -1; }
};
