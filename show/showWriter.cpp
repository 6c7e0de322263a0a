// Writes a show as the text of a show file: one block per node, runs of plain
// numbers and slot types on shared lines, floats in the fewest digits that
// read back to the same 32-bit value.
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "programs/programReference.h"
#include "show/showFile.h"
#include "show/showNames.h"

namespace show {
namespace {

// Caps how many short items list puts on one line: onLine counts the joins made so far, so ten
// bare floats come out as eight on the first line and two on the next.
constexpr int valuesPerLine = 8;

// Node types with no traits count as holding no data, so they get no file, text or clips key and
// no file-based id.
NodeData dataOf(const NodeSpec& node) {
  const NodeTraits* traits = nodeTraitsOf(node.typeCode);
  return traits ? traits->data : NodeData::none;
}

// Positive zero is written as "0" and negative zero as "-0.0", so the sign survives a read back.
std::string floatText(float v) {
  if (v == 0) return std::signbit(v) ? "-0.0" : "0";  // "-0" would read back as the integer 0
  char text[32] = "0";
  // Whole numbers as such: %g would write 140 as 1.4e+02.
  if (std::fabs(v) < 1e9f && v == std::trunc(v)) {
    // The value is already whole, so no digits are lost here; 140 comes out as "140".
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    return text;
  }
  // Tries one significant digit, then two, and so on, keeping the first text that strtof reads
  // back to exactly v, so 0.1f stops at "0.1"; nine significant digits always read back to the
  // same float, so the loop ends on a match.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(text, nullptr) == v) break;
  }
  return text;
}

// The dump of a json string is the quoted literal with JSON escapes, ready to paste into the
// output.
std::string jsonString(const std::string& s) { return nlohmann::json(s).dump(); }

// Lowers only the first byte, so "ValueNoise" becomes "valueNoise".
std::string lowerFirst(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// Readable, unique names: a program's name for the nodes that run one, the
// picture's for an image, the type's otherwise; repeats are numbered.
std::vector<std::string> nodeIds(const ProjectSpec& project) {
  std::vector<std::string> ids;
  std::set<std::string> taken;
  for (const NodeSpec& node : project.nodes) {
    std::string base;
    // The node counts as running a program only when its first input is an unlinked program slot
    // whose number has a name.
    const bool runsProgram = !node.inputs.empty() && node.inputs[0].type == slotProgram &&
                             node.inputs[0].link == notLinked && !programName(node.inputs[0].value.i).empty();
    if (runsProgram) {
      base = lowerFirst(programName(node.inputs[0].value.i));
    } else if (dataOf(node) == NodeData::file) {
      // Keeps the part after the last slash, or the whole text when there is none, since npos plus
      // one wraps to zero.
      base = node.text.substr(node.text.find_last_of('/') + 1);
      // Cuts at the first dot, so "pics/glow.soft.png" gives "glow".
      base = base.substr(0, base.find('.'));
    }
    if (base.empty()) {
      base = nodeTypeName(node.typeCode) ? nodeTypeName(node.typeCode) : "node";
      // Drops a trailing "Node" only when something is left, so "ImageNode" gives "image" and a
      // bare "Node" stays "node".
      if (base.size() > 4 && base.compare(base.size() - 4, 4, "Node") == 0) base.resize(base.size() - 4);
      base = lowerFirst(base);
    }
    // Any character other than letters, digits, '_', '-' and '.' becomes '_'.
    for (char& c : base)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) c = '_';
    // Leaves six characters under maxIdLength for the number a repeat gets.
    base = base.substr(0, maxIdLength - 6);
    std::string id = base;
    // Numbering starts at 2: the second "image" becomes "image2" and the third "image3", skipping
    // any number an earlier node already holds.
    for (int k = 2; taken.count(id); ++k) id = base + std::to_string(k);
    taken.insert(id);
    ids.push_back(id);
  }
  return ids;
}

class Writer {
 public:
  // Stored ids are used only when there is one per node; otherwise fresh ones are made, because
  // links are written as ids[link] by node index.
  explicit Writer(const ShowDocument& show)
      : show(show), ids(show.nodeIds.size() == show.project.nodes.size() ? show.nodeIds : nodeIds(show.project)) {}

  // Only appends to out, so each Writer is meant for one call; writeShowText makes a fresh one
  // each time.
  std::string text() {
    out += "// A Brantivo show (docs/show-format.md). Comments like this one are allowed.\n{\n";
    out += "  \"brantivoShow\": 1,\n";
    out += "  \"title\": " + jsonString(show.title) + ",\n";
    out += "  \"music\": " + jsonString(show.music) + ",\n";
    // The tempo is narrowed to float before it is written, so it gets the same shortest-digits
    // treatment as other floats.
    out += "  \"beatsPerMinute\": " + floatText(static_cast<float>(show.beatsPerMinute)) + ",\n";
    out += "  \"endTime\": " + floatText(show.project.endTime) + ",\n";
    const int32_t output = show.project.outputNode;
    // An output index outside the node list, such as a negative one, is written as null rather
    // than as an id.
    const bool outputExists = output >= 0 && output < static_cast<int32_t>(ids.size());
    out += "  \"output\": " + (outputExists ? jsonString(ids[output]) : std::string("null")) + ",\n";
    // The programs key is left out entirely when the show has none of its own.
    if (!show.programs.empty()) {
      out += "  \"programs\": [\n";
      for (std::size_t k = 0; k < show.programs.size(); ++k) {
        const ShowProgram& p = show.programs[k];
        out += "    {\"name\": " + jsonString(p.name) + ", \"fragment\": " + jsonString(p.fragment);
        // The fragment stage is always written; the vertex and geometry stages appear only when
        // they are set.
        if (!p.vertex.empty()) out += ", \"vertex\": " + jsonString(p.vertex);
        if (!p.geometry.empty()) out += ", \"geometry\": " + jsonString(p.geometry);
        // JSON allows no trailing comma, so the last program closes without one; the node loop
        // below follows the same rule.
        out += k + 1 < show.programs.size() ? "},\n" : "}\n";
      }
      out += "  ],\n";
    }
    out += "  \"nodes\": [\n";
    for (std::size_t n = 0; n < show.project.nodes.size(); ++n) {
      node(show.project.nodes[n], ids[n]);
      out += n + 1 < show.project.nodes.size() ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
  }

 private:
  // Borrowed, so a Writer must not outlive the document it writes.
  const ShowDocument& show;
  // One id per node, in node order; links index into it by node number.
  std::vector<std::string> ids;
  std::string out;

  // A slot type with no name is written as its code number, so an unknown type still round-trips.
  std::string slotText(int32_t type) {
    const char* name = slotTypeName(type);
    return name ? jsonString(name) : std::to_string(type);
  }

  // An unlinked float is written as a bare number; any other input becomes an object.
  std::string inputText(const InputSpec& in) {
    if (in.type == slotFloat && in.link == notLinked) return floatText(in.value.f);
    std::string s = "{\"type\": " + slotText(in.type);
    if (in.link >= 0) {
      // Float is the type an input has unless it says otherwise.
      const std::string link =
          "\"link\": {\"node\": " + jsonString(ids[in.link]) + ", \"output\": " + std::to_string(in.value.i) + "}}";
      // A linked float leaves out its type, since float is what a reader assumes; the value holds
      // the linked node's output index.
      return in.type == slotFloat ? "{" + link : s + ", " + link;
    }
    // Link codes below notLinked are kept as their number, with the value beside them.
    if (in.link < notLinked) s += ", \"link\": " + std::to_string(in.link);
    // An unlinked program slot writes its program by name through programText.
    if (in.type == slotProgram && in.link == notLinked) return s + ", \"value\": " + programText(in.value.i) + "}";
    if (in.type == slotFloat && in.link == notLinked) return s + ", \"value\": " + floatText(in.value.f) + "}";
    return s + ", \"value\": " + std::to_string(in.value.i) + "}";
  }

  // Numbers from programCount on index the show's own programs, so programCount + 1 gives the
  // second one's name; other numbers use the built-in name, or stay a number when they have none.
  std::string programText(int32_t program) {
    if (program >= programCount && program - programCount < static_cast<int32_t>(show.programs.size()))
      return jsonString(show.programs[static_cast<std::size_t>(program - programCount)].name);
    const std::string name = programName(program);
    return name.empty() ? std::to_string(program) : jsonString(name);
  }

  // An input whose type its name says: a number, a program's name or a link.
  std::string namedText(const InputSpec& in) {
    // The name already fixes the type, so a linked input writes only the link.
    if (in.link >= 0)
      return "{\"link\": {\"node\": " + jsonString(ids[in.link]) + ", \"output\": " + std::to_string(in.value.i) + "}}";
    const std::string value = in.type == slotFloat     ? floatText(in.value.f)
                              : in.type == slotProgram ? programText(in.value.i)
                                                       : std::to_string(in.value.i);
    // An odd link code keeps its number next to the value, so it is not lost.
    if (in.link < notLinked) return "{\"link\": " + std::to_string(in.link) + ", \"value\": " + value + "}";
    return value;
  }

  // A name covering several inputs is written as an array of count values; otherwise only the
  // first is written.
  std::string namedText(const InputSpec* in, int32_t count, bool list) {
    if (!list) return namedText(*in);
    std::string s = "[";
    for (int32_t c = 0; c < count; ++c) s += (c ? ", " : "") + namedText(in[c]);
    return s + "]";
  }

  // The inputs as "name": value entries, when they are those the type names
  // (each of its type), with a built-in program's parameters in its order
  // between them; false when the list says something the names cannot.
  bool namedEntries(const NodeSpec& node, std::vector<std::string>& inputs, std::vector<std::string>& parameters) {
    const NodeTraits* traits = nodeTraitsOf(node.typeCode);
    // Types without a named input list are written positionally.
    if (!traits || !traits->inputNames.named()) return false;
    const InputNameList& names = traits->inputNames;
    const int32_t inputCount = static_cast<int32_t>(node.inputs.size());
    // Checks that the name's inputs exist from `at` onwards and each has its type; a linked
    // program slot fails, because names write programs only by value.
    auto fits = [&](const InputName& name, int32_t at) {
      if (at + name.count > inputCount) return false;
      for (int32_t c = 0; c < name.count; ++c) {
        const InputSpec& in = node.inputs[static_cast<std::size_t>(at + c)];
        if (in.type != name.type || (in.type == slotProgram && in.link != notLinked)) return false;
      }
      return true;
    };
    auto entry = [&](const std::string& name, int32_t at, int32_t count, bool list) {
      return jsonString(name) + ": " + namedText(&node.inputs[static_cast<std::size_t>(at)], count, list);
    };
    int32_t at = 0, k = 0;
    // For a type that runs a program, the names before firstParameterInput come before the
    // parameters; for any other type every name is leading.
    const int32_t first = traits->usesProgram() ? traits->firstParameterInput : names.count;
    for (; k < first; ++k) {
      if (!fits(names.names[k], at)) return false;
      inputs.push_back(entry(names.names[k].name, at, names.names[k].count, names.names[k].count > 1));
      at += names.names[k].count;
    }
    if (traits->usesProgram()) {
      const int32_t program = node.inputs[0].value.i;
      if (program >= programCount) {
        // A program number past the show's own list cannot be named, so the node falls back to a
        // positional list.
        if (program - programCount >= static_cast<int32_t>(show.programs.size())) return false;
        int32_t given = 0;
        for (const NamedParameter& parameter : node.ownParameters) {
          std::string value = parameter.list ? "[" : "";
          for (std::size_t c = 0; c < parameter.inputs.size(); ++c)
            value += (c ? ", " : "") +
                     (parameter.typed[c] ? inputText(parameter.inputs[c]) : namedText(parameter.inputs[c]));
          parameters.push_back(jsonString(parameter.name) + ": " + value + (parameter.list ? "]" : ""));
          given += static_cast<int32_t>(parameter.inputs.size());
        }
        // The inputs hold the parameters as the build ordered them once it
        // has run, with defaults for those not given: the rest follows them.
        int32_t trailing = 0;
        for (int32_t j = first; j < names.count; ++j) trailing += names.names[j].count;
        // With three leading inputs, two given parameter inputs, ten inputs and two trailing ones,
        // at becomes max(5, 8) = 8, skipping the three defaulted inputs.
        at = std::max(at + given, inputCount - trailing);
      } else {
        const ParameterInfo* list = parametersOf(program);
        for (int32_t p = 0; p < programInfos[program].parameterCount; ++p) {
          // A built-in parameter is checked like a name: its kind is the slot type and inputsOf
          // gives how many inputs it fills.
          const InputName asName{list[p].name, list[p].kind, inputsOf(list[p])};
          if (!fits(asName, at)) return false;
          parameters.push_back(
              entry(list[p].name, at, asName.count, list[p].kind == slotFloat && list[p].components > 1));
          at += asName.count;
        }
      }
    }
    for (; k < names.count; ++k) {
      if (!fits(names.names[k], at)) return false;
      inputs.push_back(entry(names.names[k].name, at, names.names[k].count, names.names[k].count > 1));
      at += names.names[k].count;
    }
    // Inputs left over after every name and parameter mean the names cannot say everything, so the
    // node is written positionally.
    return at == inputCount;
  }

  // {"a": 1, "b": 2} on one line when short, else an entry a line.
  void object(const char* name, const std::vector<std::string>& entries) {
    out += std::string("      \"") + name + "\": {";
    std::size_t length = 0;
    for (const std::string& e : entries) length += e.size() + 2;
    // Each entry counts its length plus two for the separator; three 20-character entries make 66,
    // which fits on one line.
    if (length <= 90) {
      for (std::size_t k = 0; k < entries.size(); ++k) out += (k ? ", " : "") + entries[k];
      out += "}";
      return;
    }
    for (std::size_t k = 0; k < entries.size(); ++k) out += (k ? ",\n        " : "\n        ") + entries[k];
    out += "\n      }";
  }

  // `named`: the node's inputs are written by name, and so is a mirror of
  // one of them.
  std::string outputText(const OutputSpec& o, const NodeSpec& node, bool named) {
    // An output that mirrors no input is written as its type alone.
    if (o.mirrorInput < 0) return slotText(o.type);
    std::string mirror = std::to_string(o.mirrorInput);
    if (named) {
      // named is true only when namedEntries found traits for the type, so this pointer is not
      // null here.
      const NodeTraits& traits = *nodeTraitsOf(node.typeCode);
      // Inputs beyond those the names cover are counted as parameters, which nameOfInput needs to
      // find the mirror's name; without a name, the index stays.
      const int32_t parameters = static_cast<int32_t>(node.inputs.size()) - traits.inputNames.inputCount();
      if (const char* name = nameOfInput(traits, o.mirrorInput, parameters)) mirror = jsonString(name);
    }
    return "{\"type\": " + slotText(o.type) + ", \"mirror\": " + mirror + "}";
  }

  // Items on lines of their own, except that runs of short ones share lines.
  void list(const char* name, const std::vector<std::string>& items, const std::vector<bool>& shortItem) {
    out += std::string("      \"") + name + "\": [";
    if (items.empty()) {
      out += "]";
      return;
    }
    out += "\n        ";
    int onLine = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
      out += items[k];
      // No comma follows the last item.
      if (k + 1 == items.size()) break;
      out += ",";
      // Only two short items next to each other share a line, so a link object breaks the line
      // both before and after it.
      const bool together = shortItem[k] && shortItem[k + 1] && ++onLine < valuesPerLine;
      if (together) {
        out += " ";
      } else {
        out += "\n        ";
        onLine = 0;
      }
    }
    out += "\n      ]";
  }

  void node(const NodeSpec& node, const std::string& id) {
    const char* typeName = nodeTypeName(node.typeCode);
    out += "    {\n      \"id\": " + jsonString(id) +
           ", \"type\": " + (typeName ? jsonString(typeName) : std::to_string(node.typeCode)) + ",\n";
    std::vector<std::string> items;
    std::vector<bool> shortItems;
    std::vector<std::string> parameters;
    const bool usesProgram = nodeTraitsOf(node.typeCode) && nodeTraitsOf(node.typeCode)->usesProgram();
    // namedEntries may have added entries before giving up, so a positional write clears items
    // first.
    const bool named = namedEntries(node, items, parameters);
    if (named) {
      object("inputs", items);
      if (usesProgram) {
        out += ",\n";
        object("parameters", parameters);
      }
    } else {
      items.clear();
      for (const InputSpec& in : node.inputs) {
        items.push_back(inputText(in));
        // Short means a bare float, the same case that inputText writes without an object.
        shortItems.push_back(in.type == slotFloat && in.link == notLinked);
      }
      list("inputs", items, shortItems);
    }
    out += ",\n";
    items.clear();
    shortItems.clear();
    for (const OutputSpec& o : node.outputs) {
      items.push_back(outputText(o, node, named));
      // Outputs without a mirror are plain type names, short enough to share lines.
      shortItems.push_back(o.mirrorInput < 0);
    }
    list("outputs", items, shortItems);
    const NodeData data = dataOf(node);
    if (data == NodeData::file || data == NodeData::text)
      out += std::string(",\n      \"") + nodeDataKey(data) + "\": " + jsonString(node.text);
    // Clips are nested clip, then track, then key, each key holding its time and values.
    if (data == NodeData::clips) clips(node.clips);
    out += "\n    }";
  }

  void clips(const std::vector<ClipSpec>& clips) {
    out += ",\n      \"clips\": [";
    for (std::size_t c = 0; c < clips.size(); ++c) {
      const ClipSpec& clip = clips[c];
      const char* interpolation = interpolationName(clip.interpolation);
      const char* combine = combineName(clip.blendMode);
      out += c ? ",\n" : "\n";
      out +=
          "        {\"start\": " + floatText(clip.start) + ", \"length\": " + floatText(clip.length) +
          ", \"interpolation\": " + (interpolation ? jsonString(interpolation) : std::to_string(clip.interpolation)) +
          ", \"combine\": " + (combine ? jsonString(combine) : std::to_string(clip.blendMode)) + ", \"tracks\": [";
      for (std::size_t t = 0; t < clip.tracks.size(); ++t) {
        const TrackSpec& track = clip.tracks[t];
        out += t ? ",\n" : "\n";
        out += "          {\"target\": " + std::to_string(track.target) +
               ", \"components\": " + std::to_string(track.componentCount) + ", \"keys\": [";
        for (std::size_t k = 0; k < track.keys.size(); ++k) {
          const KeySpec& key = track.keys[k];
          out += k ? ",\n" : "\n";
          out += "            {\"time\": " + floatText(key.time) + ", \"values\": [";
          for (std::size_t v = 0; v < key.values.size(); ++v) out += (v ? ", " : "") + floatText(key.values[v]);
          out += "]";
          // Zero flags are left out.
          if (key.flags) out += ", \"flags\": " + std::to_string(key.flags);
          out += "}";
        }
        out += "\n          ]}";
      }
      out += "\n        ]}";
    }
    // An empty clip list closes on the same line as "[]".
    out += clips.empty() ? "]" : "\n      ]";
  }
};

}  // namespace

std::string writeShowText(const ShowDocument& show) { return Writer(show).text(); }

ShowDocument shippedShowDocument() {
  // nodeIds is left empty, so unless the project has no nodes the Writer makes its ids with
  // nodeIds.
  ShowDocument show;
  show.title = "Brantivo";
  show.music = defaultMusicFile;
  show.beatsPerMinute = defaultBeatsPerMinute;
  show.project = shippedShow();
  return show;
}

}  // namespace show
