#include "app/reference.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "graph/nodeTraits.h"
#include "programs/programReference.h"
#include "programs/programTable.h"
#include "show/showNames.h"

namespace {

using Row = std::vector<std::string>;

std::string number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

const char* typeOf(const ParameterInfo& p) {
  switch (p.kind) {
    case slotTexture: return "texture";
    case slotImage: return "image";
    case slotBuffer: return "buffer";
  }
  static const char* const vectors[] = {"float", "float", "vec2", "vec3", "vec4"};
  return vectors[std::clamp(p.components, 1, 4)];
}

std::string defaultOf(const ParameterInfo& p) {
  if (p.kind != slotFloat) return "-";
  if (p.components == 1) return number(p.defaults[0]);
  std::string text = "(";
  for (int32_t k = 0; k < p.components; ++k) text += (k ? ", " : "") + number(p.defaults[k]);
  return text + ")";
}

// The node inputs a parameter takes, counted from the node's first parameter input.
std::string inputsText(int32_t first, int32_t count) {
  std::string text = "+" + std::to_string(first);
  return count > 1 ? text + ".." + std::to_string(first + count - 1) : text;
}

std::string stagesText(int32_t program, bool markdown) {
  std::string text;
  for (uint32_t s = firstStage(program); s < firstStage(program + 1); ++s) {
    const std::string file = markdown ? "`" + std::string(stageTable[s].file) + "`" : stageTable[s].file;
    text += (s == firstStage(program) ? "" : ", ") + std::string(stageKindName(stageTable[s].type)) + " " + file;
  }
  return text;
}

// "texture 0, 1; image 3": the units a program's node inputs bind, by kind.
std::string unitsText(int32_t program) {
  const ParameterRows rows = parameterRows(program);
  const ParameterInfo* parameters = parametersOf(program);
  std::string text;
  for (int32_t kind : {slotTexture, slotImage, slotBuffer}) {
    std::string units;
    for (int32_t u = 0; u < rows.unitCount; ++u)
      if (parameters[u].kind == kind) units += (units.empty() ? "" : ", ") + std::to_string(rows.units[u]);
    if (units.empty()) continue;
    const char* name = kind == slotTexture ? "texture" : kind == slotImage ? "image" : "buffer";
    text += (text.empty() ? "" : "; ") + std::string(name) + " " + units;
  }
  return text.empty() ? "none" : text;
}

// One row a parameter: inputs, name, type, default, what it does.
std::vector<Row> parameterTable(int32_t program) {
  std::vector<Row> rows;
  const ParameterInfo* parameters = parametersOf(program);
  int32_t input = 0;
  for (int32_t k = 0; k < programInfos[program].parameterCount; ++k) {
    const ParameterInfo& p = parameters[k];
    rows.push_back({inputsText(input, inputsOf(p)), p.name, typeOf(p), defaultOf(p), p.about});
    input += inputsOf(p);
  }
  return rows;
}

// Columns padded to their widest cell, two spaces apart; the last is not padded.
std::string alignedTable(const Row& head, const std::vector<Row>& rows, const std::string& indent) {
  std::vector<size_t> widths(head.size());
  for (size_t c = 0; c < head.size(); ++c) {
    widths[c] = head[c].size();
    for (const Row& row : rows) widths[c] = std::max(widths[c], row[c].size());
  }
  auto line = [&](const Row& row) {
    std::string text = indent;
    for (size_t c = 0; c < row.size(); ++c) {
      text += row[c];
      if (c + 1 < row.size()) text += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n";
  };
  std::string text = line(head);
  for (const Row& row : rows) text += line(row);
  return text;
}

// A paragraph broken into lines of at most 79 columns, each after `indent`.
std::string wrapped(const std::string& text, const std::string& indent) {
  std::string out, line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > 79) {
      out += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return line.empty() ? out : out + indent + line + "\n";
}

const Row parameterHead = {"inputs", "parameter", "type", "default", "what it does"};

// A cell of a Markdown table: a '|' would end it, a line break the row.
std::string cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|' || c == '\\' || c == '<' || c == '*') out += '\\';
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

// The names of a node type's inputs, by input index, where the traits table
// names them; empty where the show chooses a type's inputs. The one place to
// change when the table comes to name the inputs of more types.
// A type's inputs by name, in their order: "size = 0.1" where a name left
// out holds something other than zero, "(int)" for the types other than
// float, "[3]" for a name that stands for several floats, and where a
// program's parameters go.
std::vector<std::string> inputNamesOf(const NodeTraits& traits) {
  std::vector<std::string> names;
  const InputNameList& list = traits.inputNames;
  for (int32_t k = 0; k <= list.count && list.named(); ++k) {
    if (traits.usesProgram() && k == traits.firstParameterInput) names.push_back("(the program's parameters)");
    if (k == list.count) break;
    const InputName& n = list.names[k];
    std::string name = n.name;
    if (n.count > 1) name += "[" + std::to_string(n.count) + "]";
    if (n.type != slotFloat && n.type != slotProgram) name += std::string(" (") + show::slotTypeName(n.type) + ")";
    bool zero = true;
    for (int32_t c = 0; c < std::min(n.count, 3); ++c) zero = zero && n.fallback[c] == 0;
    if (!zero) {
      char value[64];
      if (n.count == 1)
        std::snprintf(value, sizeof value, " = %g", static_cast<double>(n.fallback[0]));
      else
        std::snprintf(value, sizeof value, " = (%g, %g, %g)", static_cast<double>(n.fallback[0]),
                      static_cast<double>(n.fallback[1]), static_cast<double>(n.fallback[2]));
      name += value;
    }
    names.push_back(name);
  }
  return names;
}

const char* dataText(NodeData data) {
  switch (data) {
    case NodeData::none: return "-";
    case NodeData::clips: return "clips";
    case NodeData::file: return "file";
    case NodeData::text: return "text";
  }
  return "-";
}

}  // namespace

std::string programListText() {
  std::string text =
      "The built-in programs. A node that runs one holds its index in input 0; its\n"
      "parameters take the node's inputs from its first parameter input on\n"
      "(brantivo --list-nodes), counted here as +0, +1, ...\n";
  for (int32_t p = 0; p < programCount; ++p) {
    const ProgramInfo& info = programInfos[p];
    text += "\n" + std::to_string(p) + "  " + show::programName(p) + "\n";
    text += wrapped(info.about, "    ");
    text += "    stages: " + stagesText(p, false) + "\n";
    text += "    units: " + unitsText(p) + "\n";
    if (info.parameterCount == 0)
      text += "    no parameters\n";
    else
      text += alignedTable(parameterHead, parameterTable(p), "    ");
  }
  return text;
}

std::string programListMarkdown() {
  std::string text =
      "# Programs\n\n"
      "<!-- Generated by programDocs from the shader files; do not edit. -->\n\n"
      "The built-in programs, by index. A node that runs a program holds its\n"
      "index (or its name, in a show file) in input 0; the program's parameters\n"
      "take the node's inputs from its first parameter input on, in the order of\n"
      "the tables below: the texture, image and buffer units first, then the\n"
      "float uniforms, a vector taking one input for each of its components.\n"
      "The column *Inputs* counts from the first parameter input. The same list\n"
      "is printed by `brantivo --list-programs`; `brantivo --list-nodes` says\n"
      "where each node type's parameters start.\n";
  for (int32_t p = 0; p < programCount; ++p) {
    const ProgramInfo& info = programInfos[p];
    text += "\n## " + std::to_string(p) + " " + show::programName(p) + "\n\n";
    if (*info.about) text += cell(info.about) + "\n\n";
    text += "Stages: " + stagesText(p, true) + ".\n\n";
    text += "Units: " + unitsText(p) + ".\n";
    if (info.parameterCount == 0) {
      text += "\nNo parameters.\n";
      continue;
    }
    text += "\n| Inputs | Parameter | Type | Default | What it does |\n|---|---|---|---|---|\n";
    for (const Row& row : parameterTable(p))
      text += "| " + row[0] + " | `" + row[1] + "` | " + row[2] + " | " + row[3] + " | " + cell(row[4]) + " |\n";
  }
  return text;
}

std::string nodeListText() {
  const Row head = {"code", "name", "params from", "framebuffer", "target size", "colours", "holds"};
  std::vector<Row> rows;
  for (const NodeTraits& traits : nodeTraitsTable) {
    const int32_t size = traits.targetSizeInput;
    rows.push_back({std::to_string(typeCode(traits.type)), traits.name,
                    traits.usesProgram() ? std::to_string(traits.firstParameterInput) : "-",
                    traits.takesFramebufferTriple ? "last 3" : "-",
                    size >= 0 ? std::to_string(size) + ", " + std::to_string(size + 1) : "-",
                    traits.colourTextureCountInput >= 0 ? std::to_string(traits.colourTextureCountInput) : "-",
                    dataText(traits.data)});
  }
  std::string text =
      "The node types, by the inputs they read in fixed places. params from: a\n"
      "type that runs a program holds it in input 0 and feeds its parameters\n"
      "from this input on (brantivo --list-programs); framebuffer: the last three\n"
      "inputs are a framebuffer, its width and its height; target size: the\n"
      "inputs that give the width and height of the render target the node\n"
      "makes; colours: the input that counts that target's colour textures;\n"
      "holds: what the node keeps beyond its inputs.\n\n";
  text += alignedTable(head, rows, "");
  std::string named;
  for (const NodeTraits& traits : nodeTraitsTable) {
    const std::vector<std::string> names = inputNamesOf(traits);
    if (names.empty()) continue;
    named += "  " + std::string(traits.name) + ":";
    for (size_t i = 0; i < names.size(); ++i) named += (i ? ", " : " ") + names[i];
    named += "\n";
  }
  if (!named.empty())
    text +=
        "\nInputs by name, in their order (\"inputs\": {NAME: VALUE, ...}; a name left out holds\n"
        "zero or the value after '='; the other types take their inputs as a list):\n" +
        named;
  return text;
}
