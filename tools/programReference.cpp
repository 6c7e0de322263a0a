// Build step: names the parameters of every built-in program from the
// declarations in its shader files, in the order a node's inputs feed them
// (the program table's units, then its float uniforms), with each uniform's
// declared initial value and the comment at the end of its line.
//   layout(location = 104) uniform float X = 0.1;  // horizontal scale
//   layout(binding = 0) uniform sampler2D in0;     // the picture to blur
// A slot or unit that no declaration names fails the build, so the
// reference cannot drift from the shaders.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "programs/programTable.h"
#include "tools/shaderIncludes.h"
#include "tools/toolMessages.h"

namespace {

struct Declaration {
  std::string name, type, initial, about;
  int32_t location = -1, binding = -1;
  int32_t kind = -1;  // for a unit
};

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<Declaration> declarationsOf(const std::string& text) {
  static const std::regex uniform(
      R"(^\s*layout\s*\(([^)]*)\)\s*uniform\s+(?:(?:readonly|writeonly|restrict|coherent|volatile)\s+)*(\w+)\s+(\w+)\s*(?:=\s*([^;]+))?;\s*(?://\s*(.*))?$)");
  static const std::regex buffer(
      R"(^\s*layout\s*\(([^)]*)\)\s*(?:(?:readonly|writeonly|restrict|coherent|volatile)\s+)*buffer\s+(\w+)[^/]*(?://\s*(.*))?$)");
  static const std::regex location(R"(location\s*=\s*(\d+))"), binding(R"(binding\s*=\s*(\d+))");
  std::vector<Declaration> found;
  std::istringstream lines(text);
  std::string line;
  std::smatch m, q;
  while (std::getline(lines, line)) {
    Declaration d;
    std::string layout;
    if (std::regex_match(line, m, uniform)) {
      layout = m[1];
      d.type = m[2];
      d.name = m[3];
      d.initial = trimmed(m[4]);
      d.about = trimmed(m[5]);
      if (d.type.find("sampler") != std::string::npos) d.kind = slotTexture;
      if (d.type.find("image") != std::string::npos) d.kind = slotImage;
    } else if (std::regex_match(line, m, buffer)) {
      layout = m[1];
      d.type = "buffer";
      d.name = m[2];
      d.about = trimmed(m[3]);
      d.kind = slotBuffer;
    } else {
      continue;
    }
    if (std::regex_search(layout, q, location)) d.location = std::atoi(q[1].str().c_str());
    if (std::regex_search(layout, q, binding)) d.binding = std::atoi(q[1].str().c_str());
    found.push_back(d);
  }
  return found;
}

int32_t componentsOf(const std::string& type) {
  if (type == "float") return 1;
  if (type == "vec2") return 2;
  if (type == "vec3") return 3;
  if (type == "vec4") return 4;
  return 0;
}

// "0.1", "vec3(1.0, 0.5, 0.0)", "vec3(0.5)", "-2.0"; false for anything else.
bool initialValues(const std::string& initial, int32_t components, float (&values)[4]) {
  for (float& v : values) v = 0;
  if (initial.empty()) return true;
  std::string list = initial;
  const auto open = initial.find('(');
  if (open != std::string::npos) {
    if (initial.back() != ')') return false;
    list = initial.substr(open + 1, initial.size() - open - 2);
  }
  std::vector<float> read;
  std::istringstream parts(list);
  std::string part;
  while (std::getline(parts, part, ',')) {
    part = trimmed(part);
    char* end = nullptr;
    const float v = std::strtof(part.c_str(), &end);
    if (part.empty() || *end) return false;
    read.push_back(v);
  }
  if (read.size() == 1)
    for (int32_t k = 0; k < components; ++k) values[k] = read[0];
  else if (read.size() == static_cast<std::size_t>(components))
    for (int32_t k = 0; k < components; ++k) values[k] = read[static_cast<std::size_t>(k)];
  else
    return false;
  return true;
}

std::string cString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string floatLiteral(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// The first sentence of the comment that opens a stage file after its
// #version and #include lines: what the program draws.
std::string aboutOf(const std::string& path) {
  std::ifstream in(path);
  std::string line, comment;
  while (std::getline(in, line)) {
    const std::string t = trimmed(line);
    if (comment.empty() && (t.empty() || t[0] == '#')) continue;
    if (t.compare(0, 2, "//") != 0) break;
    comment += (comment.empty() ? "" : " ") + trimmed(t.substr(2));
  }
  const auto end = comment.find(". ");
  return end == std::string::npos ? comment : comment.substr(0, end + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    toolSay("usage", "programReference OUTPUT.cpp SHADER_DIR");
    return 2;
  }
  const std::string shaderDir = argv[2];
  std::string parameters, programs;
  int32_t parameterCount = 0;
  bool ok = true;
  for (int32_t p = 0; p < programCount; ++p) {
    std::vector<Declaration> declared;
    std::string about;
    for (uint32_t s = firstStage(p); s < firstStage(p + 1); ++s) {
      std::string joined, error;
      if (!joinShaderSource(shaderDir, stageTable[s].file, joined, error)) {
        toolSay("programReference", "%s", error.c_str());
        return 1;
      }
      for (const Declaration& d : declarationsOf(joined)) declared.push_back(d);
      if (s + 1 == firstStage(p + 1)) about = aboutOf(shaderDir + "/" + stageTable[s].file);
    }
    const ParameterRows rows = parameterRows(p);
    const int32_t first = parameterCount;
    std::map<std::string, int> names;
    auto add = [&](const Declaration& d, int32_t kind, int32_t components) {
      float values[4];
      if (kind == slotFloat && !initialValues(d.initial, components, values)) {
        toolSay("programReference", "program %d: cannot read the initial value of %s: %s", p, d.name.c_str(),
                d.initial.c_str());
        ok = false;
      }
      if (kind != slotFloat)
        for (float& v : values) v = 0;
      if (names[d.name]++) {
        toolSay("programReference", "program %d: two parameters are called %s", p, d.name.c_str());
        ok = false;
      }
      parameters += "    {" + cString(d.name) + ", " + std::to_string(kind) + ", " + std::to_string(components) + ", {";
      for (int k = 0; k < 4; ++k) parameters += (k ? ", " : "") + floatLiteral(values[k]);
      parameters += "}, " + cString(d.about) + "},\n";
      ++parameterCount;
    };
    // Units: a binding number may serve textures, images and buffers at
    // once; each unit of the table takes the first declaration of its
    // number not taken by an earlier unit.
    std::vector<bool> taken(declared.size(), false);
    int32_t lastKind = slotTexture;
    for (int32_t u = 0; u < rows.unitCount; ++u) {
      int32_t chosen = -1;
      for (std::size_t d = 0; d < declared.size() && chosen < 0; ++d)
        if (!taken[d] && declared[d].kind >= 0 && declared[d].binding == rows.units[u])
          chosen = static_cast<int32_t>(d);
      if (chosen < 0) {
        // The table binds a unit that no stage reads; it keeps its place in
        // the inputs under a name of its own, of its neighbour's kind.
        Declaration unread;
        unread.name = "unit" + std::to_string(rows.units[u]);
        unread.about = "read by no stage";
        unread.kind = lastKind;
        add(unread, lastKind, 1);
        continue;
      }
      lastKind = declared[chosen].kind;
      // The same name in two stages is one declaration.
      for (std::size_t d = 0; d < declared.size(); ++d)
        if (declared[d].name == declared[chosen].name) taken[d] = true;
      add(declared[chosen], declared[chosen].kind, 1);
    }
    for (int32_t s = 0; s < rows.slotCount; ++s) {
      const Declaration* match = nullptr;
      for (const Declaration& d : declared)
        if (d.kind < 0 && d.location == rows.slots[s].location) {
          match = &d;
          break;
        }
      if (!match || componentsOf(match->type) != rows.slots[s].components) {
        toolSay("programReference", "program %d: no float uniform of %d components is declared at location %d", p,
                rows.slots[s].components, rows.slots[s].location);
        ok = false;
        continue;
      }
      add(*match, slotFloat, rows.slots[s].components);
    }
    programs += "    {" + cString(about) + ", " + std::to_string(first) + ", " +
                std::to_string(parameterCount - first) + ", " + std::to_string(rows.unitCount) + "},\n";
  }
  if (!ok) return 1;
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Generated by programReference from the shader folder. Do not edit.\n");
  std::fprintf(out, "#include \"programs/programReference.h\"\n#include \"graph/node.h\"\n\n");
  std::fprintf(out, "const ParameterInfo programParameters[] = {\n%s};\n\n", parameters.c_str());
  std::fprintf(out, "const ProgramInfo programInfos[programCount] = {\n%s};\n", programs.c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}
