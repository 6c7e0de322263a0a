#include "show/graphExport.h"

#include <string_view>
#include <vector>

#include "graph/nodeTraits.h"
#include "platform/messages.h"
#include "show/showNames.h"

namespace show {

std::string inputLabel(const ShowDocument&, int32_t, int32_t input) { return "input " + std::to_string(input); }

namespace {

// The code point of the UTF-8 sequence at `at`, and its length; -1 for a
// byte that starts no well-formed sequence (a stray continuation byte, a
// cut or overlong sequence, a surrogate, a code point past U+10FFFF).
long decodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  length = 1;
  std::size_t count;
  long point, lowest;
  if (lead >= 0xC0 && lead < 0xE0) {
    count = 2, point = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    count = 3, point = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    count = 4, point = lead & 0x07, lowest = 0x10000;
  } else {
    return -1;
  }
  if (at + count > text.size()) return -1;
  for (std::size_t i = 1; i < count; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return -1;
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
  length = count;
  return point;
}

// A DOT string, quoted.
std::string quoted(std::string_view text) { return "\"" + dotEscaped(text) + "\""; }

// Readable names for the nodes: the ids the show was read with, or else the
// ones its show file would give them, so that the graph of the embedded show
// names its nodes as --export-show does.
std::vector<std::string> nodeNames(const ShowDocument& show) {
  const std::size_t count = show.project.nodes.size();
  if (show.nodeIds.size() == count) return show.nodeIds;
  ShowDocument written;
  std::string ignored;
  if (parseShowText(writeShowText(show), "", written, ignored) && written.nodeIds.size() == count)
    return written.nodeIds;
  std::vector<std::string> names;
  for (std::size_t n = 0; n < count; ++n) names.push_back("node" + std::to_string(n));
  return names;
}

std::string nodeLabel(const NodeSpec& node, const std::string& id) {
  const NodeTraits* traits = nodeTraitsOf(node.typeCode);
  const char* type = nodeTypeName(node.typeCode);
  std::string label = dotEscaped(id) + "\\n" + (type ? type : "type " + std::to_string(node.typeCode));
  if (traits && traits->usesProgram() && !node.inputs.empty() && node.inputs[0].type == slotProgram &&
      node.inputs[0].link == notLinked) {
    const std::string program = programName(node.inputs[0].value.i);
    label += "\\n" + dotEscaped(program.empty() ? "program " + std::to_string(node.inputs[0].value.i) : program);
  }
  return "\"" + label + "\"";
}

}  // namespace

std::string dotEscaped(std::string_view text) {
  const std::string shown = platform::printable(text);
  std::string out;
  out.reserve(shown.size());
  for (std::size_t at = 0; at < shown.size();) {
    const char c = shown[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      // An entity in the text stays text: Graphviz reads "&amp;" back as "&".
      if (c == '"' || c == '\\') out += '\\';
      out += c == '&' ? "&amp;" : std::string(1, c);
      ++at;
      continue;
    }
    std::size_t length;
    const long point = decodeUtf8(shown, at, length);
    // Graphviz 2.43 reads an entity past U+FFFF into malformed UTF-8 (it
    // knows sequences of three bytes at most), but takes the character's
    // own well-formed bytes as they stand.
    if (point > 0xFFFF)
      out.append(shown, at, length);
    else
      out += "&#" + std::to_string(point < 0 ? 0xFFFD : point) + ";";
    at += length;
  }
  return out;
}

std::string writeGraphText(const ShowDocument& show) {
  const ProjectSpec& project = show.project;
  const std::vector<std::string> ids = nodeNames(show);
  const int32_t count = static_cast<int32_t>(project.nodes.size());
  // Node n of the show is nN here; its label gives its id.
  std::string out = "// The node graph of a Brantivo show; dot -Tsvg draws it.\ndigraph show {\n";
  if (!show.title.empty()) out += "  label=" + quoted(show.title) + ";\n  labelloc=t;\n";
  out += "  rankdir=LR;\n  node [shape=box];\n";
  for (int32_t n = 0; n < count; ++n) {
    out += "  n" + std::to_string(n) + " [label=" + nodeLabel(project.nodes[n], ids[n]);
    // The node the evaluation pulls each frame, drawn with a double outline.
    if (n == project.outputNode) out += ", peripheries=2";
    out += "];\n";
  }
  for (int32_t n = 0; n < count; ++n) {
    const std::vector<InputSpec>& inputs = project.nodes[n].inputs;
    for (int32_t k = 0; k < static_cast<int32_t>(inputs.size()); ++k) {
      const InputSpec& in = inputs[k];
      if (in.link < 0 || in.link >= count) continue;
      out += "  n" + std::to_string(in.link) + " -> n" + std::to_string(n) +
             " [label=" + quoted("output " + std::to_string(in.value.i) + " \u2192 " + inputLabel(show, n, k)) + "];\n";
    }
  }
  return out + "}\n";
}

}  // namespace show
