/*
 * Loads a show's own shader programs, builds them and rewrites the inputs of the nodes that run
 * them. readShowPrograms joins each stage file through a reader that looks in the show's folder
 * first. Only includes that are absent there fall back to the embedded library. buildShowPrograms
 * builds each program, and resolveNode checks each node's named parameters against the build and
 * splices them into its inputs. The node edits are made on a copy, which replaces the show's nodes
 * only when nothing failed.
 */
#include "show/showPrograms.h"

#include <algorithm>
#include <set>

#include "graph/nodeTraits.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "shaders/shaderSources.h"
#include "show/showCheck.h"
#include "show/showNames.h"

namespace show {
namespace {

// Linear scan of the embedded table, which ends at an entry with a null name; null when the name
// is not there.
const char* embeddedText(const std::string& name) {
  for (const EmbeddedShaderFile* file = embeddedShaderFiles; file->name; ++file)
    if (name == file->name) return file->text;
  return nullptr;
}

// A file of the show's folder as a shader folder's file is taken: a safe
// name, inside the folder after every link, a regular file of at most
// maxShaderFileBytes.
bool readFromShowFolder(const std::string& folder, const std::string& name, std::string& text, std::string& reason,
                        bool& missing) {
  // Cleared first so that only the standing check can mark the file absent. The caller takes an
  // embedded file only when the flag is set.
  missing = false;
  if (!isSafeShaderName(name)) return reason = "is not a file name inside the show's folder", false;
  // Every standing other than inside ends the read with its reason; only missing sets the flag.
  switch (standingIn(folder, name)) {
    case PathStanding::inside: break;
    case PathStanding::missing: missing = true; return reason = "does not exist", false;
    case PathStanding::leavesThroughLink: return reason = "leads out of the show's folder through a link", false;
    case PathStanding::folderUnresolved:
    case PathStanding::unresolved: return reason = "cannot be resolved", false;
  }
  unsigned char* data = nullptr;
  std::size_t size = 0;
  // An empty file counts as read and gives empty text. Any other status than Ok is turned into
  // words. The buffer is released once its bytes are copied into `text`.
  const platform::FileStatus status = platform::readWholeFile((folder + name).c_str(), maxShaderFileBytes, data, size);
  if (status != platform::FileStatus::Ok && status != platform::FileStatus::Empty)
    return reason = platform::describe(status), false;
  text.assign(reinterpret_cast<const char*>(data), size);
  platform::releaseFile(data);
  return true;
}

}  // namespace

// `sources` gets one list per program, in the show's order. The first stage that fails to join
// stops the whole read. `files` is appended to, never cleared.
bool readShowPrograms(const ShowDocument& show, const std::string& folder, ShowProgramSources& sources,
                      std::vector<std::string>& files, std::string& error) {
  sources.assign(show.programs.size(), {});
  for (std::size_t k = 0; k < show.programs.size(); ++k) {
    const ShowProgram& program = show.programs[k];
    // Stages keep this order: vertex, geometry, fragment. An empty name skips its stage, so a
    // program with only a fragment file has one stage.
    const std::pair<uint32_t, const std::string*> stages[] = {{GL_VERTEX_SHADER, &program.vertex},
                                                              {GL_GEOMETRY_SHADER, &program.geometry},
                                                              {GL_FRAGMENT_SHADER, &program.fragment}};
    for (const auto& stageFile : stages) {
      const uint32_t type = stageFile.first;
      const std::string* file = stageFile.second;
      if (file->empty()) continue;
      // The stage itself comes from the show's folder; what it includes
      // from there too, or else from the built-in library (prelude.glsl, lib/).
      std::set<std::string> own;
      // Answers every name joinShader asks for, and records in `own` each one found in the show's
      // folder. The stage file itself never comes from the embedded library. Neither does an
      // include that exists in the folder but could not be read or lies outside it; only a plain
      // absence falls back.
      const ShaderFileReader reader = [&](const std::string& name, std::string& text, std::string& reason) {
        bool missing = false;
        if (readFromShowFolder(folder, name, text, reason, missing)) {
          own.insert(name);
          return true;
        }
        const char* embedded = name == *file || !missing ? nullptr : embeddedText(name);
        if (!embedded) return false;
        text = embedded;
        return true;
      };
      OwnStage stage{type, folder + *file, {}};
      std::string fault;
      if (!joinShader(*file, reader, stage.joined, fault)) {
        // The joiner's fault is made printable and placed at the program's entry in the show file.
        error = program.place + ": " + platform::printable(fault);
        return false;
      }
      // Messages name the files as the player was given them.
      for (std::string& name : stage.joined.files)
        if (own.count(name)) {
          // Only files from the folder get the prefix, and the embedded ones keep their bare
          // names. A file that several stages include is listed once, found by a linear search.
          name = folder + name;
          if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
        }
      sources[k].push_back(std::move(stage));
    }
  }
  return true;
}

namespace {

// "a float", "an int": a slot type in a sentence.
std::string aType(int32_t type) {
  // The article follows the name's first letter: "an int", "an image", "a float". A code with no
  // name reads "of another type".
  const char* name = slotTypeName(type);
  if (!name) return "of another type";
  return (std::string("aeiou").find(name[0]) != std::string::npos ? "an " : "a ") + std::string(name);
}

// Every kind other than texture is described by its component count, clamped into 1 to 4: 0 and 1
// both read "a float", 7 reads "a vec4".
const char* kindText(int32_t kind, int32_t components) {
  if (kind == slotTexture) return "a texture";
  static const char* const floats[] = {"a float", "a float", "a vec2", "a vec3", "a vec4"};
  return floats[std::clamp(components, 1, 4)];
}

// The node's parameters in the order of its program's build.
bool resolveNode(const std::vector<NodeSpec>& nodes, NodeSpec& node, const NodeTraits& traits,
                 const std::string& programName, const OwnProgramBuild& build, std::string& error) {
  // Inputs before `first` belong to the node and are kept. `given` counts every input the named
  // parameters carry.
  const int32_t first = traits.firstParameterInput;
  int32_t given = 0;
  std::vector<const NamedParameter*> byParameter(build.parameters.size(), nullptr);
  std::vector<std::string> known;
  for (const OwnParameter& p : build.parameters) known.push_back(p.name);
  for (const NamedParameter& named : node.ownParameters) {
    given += static_cast<int32_t>(named.inputs.size());
    const auto found = std::find(known.begin(), known.end(), named.name);
    // Messages carry at most the first 64 characters of the name, made printable.
    const std::string name = platform::printable(named.name.substr(0, 64));
    if (found == known.end()) {
      error = named.place + ": program " + programName + " has no parameter '" + name + "'" +
              didYouMean(named.name, known) + (known.empty() ? "; it has none" : "");
      return false;
    }
    const OwnParameter& p = build.parameters[static_cast<std::size_t>(found - known.begin())];
    byParameter[static_cast<std::size_t>(found - known.begin())] = &named;
    // A float parameter takes one input per component, so a vec3 takes three; any other kind takes
    // one. A list is refused for a single input of another kind, but a one-element list passes for
    // a one-component float parameter.
    const int32_t wanted = p.kind == slotFloat ? p.components : 1;
    if (static_cast<int32_t>(named.inputs.size()) != wanted || (named.list && wanted == 1 && p.kind != slotFloat)) {
      error = named.place + ": '" + name + "' is " + kindText(p.kind, p.components) + ": expected " +
              (wanted == 1 ? std::string("one number or input")
                           : "a list of " + std::to_string(wanted) + " numbers or inputs");
      return false;
    }
    for (std::size_t c = 0; c < named.inputs.size(); ++c) {
      const InputSpec& in = named.inputs[c];
      if (named.typed[c] && in.type != p.kind) {
        error = named.place + ": '" + name + "' is " + kindText(p.kind, p.components) + ", not " + aType(in.type);
        return false;
      }
      // A texture cannot have an own value, so an untyped texture input left unlinked is refused.
      if (p.kind == slotTexture && !named.typed[c] && in.link == notLinked) {
        error = named.place + ": '" + name + "' is a texture: link it to a node's texture output";
        return false;
      }
      // For a link, `in.value.i` holds the source's output index, and that output's type must
      // equal the parameter's kind.
      if (in.link >= 0) {
        const int32_t type =
            nodes[static_cast<std::size_t>(in.link)].outputs[static_cast<std::size_t>(in.value.i)].type;
        if (type != p.kind) {
          error = named.place + ": '" + name + "' is " + kindText(p.kind, p.components) + "; output " +
                  std::to_string(in.value.i) + " of the node it links to is " + aType(type);
          return false;
        }
      }
    }
  }
  // The new inputs are the node's first `first` inputs, every parameter in the build's order, then
  // the node's inputs from `first + given` on.
  std::vector<InputSpec> inputs(node.inputs.begin(), node.inputs.begin() + first);
  for (std::size_t k = 0; k < build.parameters.size(); ++k) {
    const OwnParameter& p = build.parameters[k];
    if (const NamedParameter* named = byParameter[k]) {
      for (InputSpec in : named->inputs) {
        in.type = p.kind;
        inputs.push_back(in);
      }
    } else if (p.kind == slotTexture) {
      inputs.push_back(InputSpec{slotTexture, notLinked, Cell{.i = 0}});
    } else {
      for (int32_t c = 0; c < p.components; ++c)
        inputs.push_back(InputSpec{slotFloat, notLinked, Cell{.f = p.defaults[c]}});
    }
  }
  inputs.insert(inputs.end(), node.inputs.begin() + first + given, node.inputs.end());
  // Mirrors of the inputs after the parameters move with them.
  const int32_t moved = static_cast<int32_t>(inputs.size()) - static_cast<int32_t>(node.inputs.size());
  // With 2 fixed inputs, 3 given and 1 more (6 in all) and 6 parameter inputs after the splice,
  // there are 9 inputs, so `moved` is 3 and a mirror of input 5 becomes 8. Mirrors below `first`,
  // -1 among them, stay.
  for (OutputSpec& output : node.outputs) {
    if (output.mirrorInput < first) continue;
    if (output.mirrorInput < first + given) {
      error = (node.ownParameters.empty() ? std::string() : node.ownParameters.front().place + ": ") +
              "an output cannot mirror a parameter of a program of the show's own";
      return false;
    }
    output.mirrorInput += moved;
  }
  // The limit is checked on the spliced list, because defaults can add inputs that the file never
  // gave.
  if (inputs.size() > static_cast<std::size_t>(maxSlots)) {
    error = node.ownParameters.empty() ? "program " + programName + ": too many inputs"
                                       : node.ownParameters.front().place + ": program " + programName + " takes " +
                                             std::to_string(inputs.size()) +
                                             " inputs with the node's; a node has at most " + std::to_string(maxSlots);
    return false;
  }
  // The inputs are replaced last, after every check has passed.
  node.inputs = std::move(inputs);
  return true;
}

}  // namespace

// `error` receives only the first fault, and only when it is empty on entry. With `faults`, every
// fault is appended and both loops run to the end; without it, both stop at the first.
bool buildShowPrograms(ShowDocument& show, const ShowProgramSources& sources, std::vector<OwnProgramBuild>& builds,
                       std::string& error, std::vector<std::string>* faults) {
  builds.clear();
  builds.resize(show.programs.size());
  std::vector<bool> built(show.programs.size(), false);
  bool good = true;
  auto fault = [&](std::string what) {
    good = false;
    if (faults)
      faults->push_back(std::move(what));
    else if (error.empty())
      error = std::move(what);
    return faults != nullptr;  // go on
  };
  for (std::size_t k = 0; k < show.programs.size() && (good || faults); ++k) {
    std::string why;
    // A program that fails is marked unbuilt so that its nodes are skipped below. Only a fault
    // starting "program " gets the program's place in front.
    built[k] = buildOwnProgram(show.programs[k].name, sources[k], builds[k], why);
    // A compiler's fault is placed in the stage files; any other in the show.
    if (!built[k]) fault(why.compare(0, 8, "program ") == 0 ? show.programs[k].place + ": " + why : why);
  }
  // resolveNode reads links from the unedited nodes while the copy is changed. The copy replaces
  // the show's nodes only on full success, which keeps `show` unchanged on failure.
  std::vector<NodeSpec> nodes = show.project.nodes;
  for (std::size_t n = 0; n < nodes.size() && (good || faults); ++n) {
    NodeSpec& node = nodes[n];
    const NodeTraits* traits = nodeTraitsOf(node.typeCode);
    if (!traits || !traits->usesProgram() || node.inputs.empty()) continue;
    // Input 0 names one of the show's programs when it is programCount or more: programCount + 2
    // is programs[2]. Built-in programs, indices out of range and programs that failed are
    // skipped.
    const int32_t k = node.inputs[0].value.i - programCount;
    if (k < 0 || k >= static_cast<int32_t>(builds.size()) || !built[static_cast<std::size_t>(k)]) continue;
    std::string why;
    if (!resolveNode(show.project.nodes, node, *traits, show.programs[static_cast<std::size_t>(k)].name,
                     builds[static_cast<std::size_t>(k)], why))
      fault(why);
  }
  // On failure the builds are cleared as well, so no partial set is left.
  if (!good) {
    builds.clear();
    return false;
  }
  show.project.nodes = std::move(nodes);
  return true;
}

}  // namespace show
