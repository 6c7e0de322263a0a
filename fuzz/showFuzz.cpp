// Show files: the input is the text of a show file. Whatever the bytes, the
// reader ends with a checked show or one line naming the fault; in a show it
// accepts, the inputs that size a render target are ints (a float's bits
// read as an int would size a texture by the billion); it loads into a graph
// within its arrays, and writing it out and reading that back gives the same
// arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "graph/graph.h"
#include "graph/loader.h"
#include "graph/nodeTraits.h"
#include "show/showFile.h"

namespace {

bool sameArrays(const show::SerializedProject& a, const show::SerializedProject& b) {
  return a.f.size() == b.f.size() && std::memcmp(a.f.data(), b.f.data(), a.f.size() * sizeof(float)) == 0 &&
         a.s == b.s && a.i == b.i && a.b == b.b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  show::ShowDocument read;
  std::string error;
  if (!show::parseShowText(text, "fuzz.json", read, error)) {
    if (error.empty() || error.find('\n') != std::string::npos || error.rfind("fuzz.json", 0) != 0) std::abort();
    return 0;
  }
  for (const show::NodeSpec& node : read.project.nodes) {
    const NodeTraits& traits = nodeTraitsTable[node.typeCode];
    const int32_t first = traits.targetSizeInput;
    for (const int32_t k : {first, first < 0 ? -1 : first + 1, traits.colourTextureCountInput})
      if (k >= 0 && k < static_cast<int32_t>(node.inputs.size()) && node.inputs[k].type != slotInt) std::abort();
  }
  const show::SerializedProject arrays = show::serialize(read.project);
  // Exactly sized copies, so that a read past any array is caught.
  auto copy = [](const auto& v) {
    using T = typename std::decay_t<decltype(v)>::value_type;
    T* block = static_cast<T*>(std::malloc(v.size() * sizeof(T) + 1));
    if (!v.empty()) std::memcpy(block, v.data(), v.size() * sizeof(T));
    return block;
  };
  float* f = copy(arrays.f);
  int16_t* s = copy(arrays.s);
  int32_t* i = copy(arrays.i);
  int8_t* b = copy(arrays.b);
  createGraph();
  const ProjectReadCounts counts = loadProjectFrom({f, s, i, b}, nullptr);
  if (static_cast<size_t>(counts.f) != arrays.f.size() || static_cast<size_t>(counts.s) != arrays.s.size() ||
      static_cast<size_t>(counts.i) != arrays.i.size() ||
      static_cast<size_t>(counts.b + counts.stringBytes) != arrays.b.size())
    std::abort();
  destroyGraph();
  std::free(f);
  std::free(s);
  std::free(i);
  std::free(b);

  show::ShowDocument again;
  if (!show::parseShowText(show::writeShowText(read), "written.json", again, error)) std::abort();
  if (!sameArrays(arrays, show::serialize(again.project))) std::abort();
  return 0;
}
