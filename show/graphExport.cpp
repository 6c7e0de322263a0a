#include "show/graphExport.h"

#include <string_view>
#include <vector>

#include <algorithm>

#include "graph/nodeTraits.h"
#include "programs/programReference.h"
#include "platform/messages.h"
#include "show/showNames.h"

namespace show {

namespace {

// "cam_pos.y": one component of a name that stands for several inputs.
std::string component(const std::string& name, int32_t count, int32_t c) {
  return count == 1 ? name : name + "." + "xyzw"[std::min(c, 3)];
}

// The name of input `input` among `names` (each standing for `counts`
// inputs), or empty past them.
std::string among(const std::vector<std::pair<std::string, int32_t>>& names, int32_t input) {
  for (const auto& [name, count] : names) {
    if (input < count) return component(name, count, input);
    input -= count;
  }
  return std::string();
}

}  // namespace

std::string inputLabel(const ShowDocument& show, int32_t node, int32_t input) {
  const std::string number = "input " + std::to_string(input);
  if (node < 0 || node >= static_cast<int32_t>(show.project.nodes.size())) return number;
  const NodeSpec& spec = show.project.nodes[static_cast<std::size_t>(node)];
  const NodeTraits* traits = nodeTraitsOf(spec.typeCode);
  if (!traits || !traits->inputNames.named()) return number;
  const InputNameList& names = traits->inputNames;
  std::vector<std::pair<std::string, int32_t>> before, parameters, after;
  const int32_t first = traits->usesProgram() ? traits->firstParameterInput : names.count;
  for (int32_t k = 0; k < names.count; ++k)
    (k < first ? before : after).push_back({names.names[k].name, names.names[k].count});
  if (traits->usesProgram() && !spec.inputs.empty()) {
    const int32_t program = spec.inputs[0].value.i;
    if (program >= 0 && program < programCount) {
      const ParameterInfo* list = parametersOf(program);
      for (int32_t p = 0; p < programInfos[program].parameterCount; ++p)
        parameters.push_back({list[p].name, inputsOf(list[p])});
    } else {
      for (const NamedParameter& parameter : spec.ownParameters)
        parameters.push_back({parameter.name, static_cast<int32_t>(parameter.inputs.size())});
    }
  }
  int32_t total = 0;
  for (const auto* part : {&before, &parameters, &after})
    for (const auto& entry : *part) total += entry.second;
  // Named only when the inputs are those the names stand for.
  if (total != static_cast<int32_t>(spec.inputs.size())) return number;
  std::vector<std::pair<std::string, int32_t>> all = before;
  all.insert(all.end(), parameters.begin(), parameters.end());
  all.insert(all.end(), after.begin(), after.end());
  const std::string name = among(all, input);
  return name.empty() ? number : name;
}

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
