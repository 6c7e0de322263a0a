// The eighteen node types. Each type's work is its evaluate(); its type code
// and what shows may do with it are in graph/nodeTraits.h, and
// nodes/nodeFactories.cpp pairs each code with its class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/dynArray.h"
#include "graph/node.h"

struct RenderTarget;

// Timeline records: a clip is active over [start, start + length) and drives
// outputs through its tracks' keys.
struct Key {
  float time = 0;  // beats from the clip's start
  int8_t flags = 0;
  DynArray<float> values;
};

struct Track {
  int32_t target = 0;          // first output driven
  int32_t componentCount = 0;  // outputs driven, and values per key
  DynArray<Key> keys;
};

struct Clip {
  float start = 0;
  float length = 0;
  int32_t interpolation = 0;
  int32_t blendMode = 0;
  DynArray<Track> tracks;
};

class PyramidPassNode : public ProgramNode {
 public:
  ~PyramidPassNode() override;
  void evaluate() override;
  int32_t firstParameterInput() const override { return 3; }
  int32_t widthInput() const override { return 1; }
  int32_t heightInput() const override { return 2; }
  RenderTarget* targets[2];

 private:
  void drawLevels(int32_t width, int32_t height);
};

class ClearNode : public Node {
 public:
  void evaluate() override;
};

class ValueNode : public Node {
 public:
  void evaluate() override;
};

class DelayNode : public Node {
 public:
  void evaluate() override;
  void forgetHistory() override { values.length = 0; }
  DynArray<Cell> values;
};

class TargetNode : public Node {
 public:
  ~TargetNode() override;
  void evaluate() override;
  RenderTarget* target;
};

class ScreenPassNode : public ProgramNode {
 public:
  void evaluate() override;
  int32_t programIndex() override { return inputs[0].value.i; }
};

class PassNode : public ProgramNode {
 public:
  ~PassNode() override;
  void evaluate() override;
  int32_t firstParameterInput() const override { return 3; }
  int32_t widthInput() const override { return 1; }
  int32_t heightInput() const override { return 2; }
  RenderTarget* target;
  RenderTarget* pattern;  // the program's pixel pattern at the target's size, when it has one

 private:
  void bindPattern(int32_t program, bool release);
};

class FloatToIntNode : public Node {
 public:
  void evaluate() override;
};

class TextNode : public Node {
 public:
  void evaluate() override;
  const char* text;  // points into the embedded project
};

class AttachmentNode : public Node {
 public:
  void evaluate() override;
};

class SwitchNode : public Node {
 public:
  void evaluate() override;
  bool inputsAreGrouped() const override { return true; }
};

class CameraFrameNode : public Node {
 public:
  void evaluate() override;
};

class ScopesNode : public ProgramNode {
 public:
  ~ScopesNode() override;
  void evaluate() override;
  int32_t firstParameterInput() const override { return 4; }
  int32_t widthInput() const override { return 1; }
  int32_t heightInput() const override { return 2; }
  int32_t pointCountInput() const { return 3; }
  RenderTarget* target;
};

class OrbitCameraNode : public Node {
 public:
  void evaluate() override;
};

class MusicTimeNode : public Node {
 public:
  void evaluate() override;
};

class FeedbackPassNode : public ProgramNode {
 public:
  ~FeedbackPassNode() override;
  void evaluate() override;
  void forgetHistory() override;
  int32_t firstParameterInput() const override { return 3; }
  int32_t widthInput() const override { return 1; }
  int32_t heightInput() const override { return 2; }
  RenderTarget* target;
  uint32_t historyTextures[2];  // the current history, then the previous one

 private:
  void createTargetAndHistory(int32_t width, int32_t height);
  void deleteTargetAndHistory();
};

class ImageNode : public Node {
 public:
  ~ImageNode() override;
  void evaluate() override;
  bool loaded;
  unsigned char* fileData;  // the file as read; released once it is a texture
  std::size_t fileSize;
  const char* fileName;  // points into the embedded project
  bool problemReported;  // a file's trouble is reported once, however often it is retried
  bool rejected;         // the bytes held do not make a texture; they are not tried again

 private:
  void reportOnce(const char* problem);
  void reject(const char* problem);
};

class TimelineNode : public Node {
 public:
  void evaluate() override;
  DynArray<Clip> clips;

 private:
  void applyTrack(const Clip& clip, const Track& track, float u);
};

// The values of a track at local time u (beats from its clip's start) under an
// interpolation mode, for its first count components, into values.
void evaluateTrack(const Track& track, int32_t mode, float u, float* values, int32_t count);

extern const NodeFactory nodeFactories[nodeTypeCount];
