/*
 * Checks a show without playing it and reports each fault on one line. checkShowRun reads the
 * show, either the embedded one or the plan's file, and goes on only when that read found no
 * faults. It then decodes the pictures, looks at the music and reads the program sources. Programs
 * are built only if those steps also left no faults and there is something to build, in a small
 * context opened for the build and closed after it. Warnings and faults collect in two vectors and
 * are printed at the end, followed by a summary line on stdout and the parameter tables; the exit
 * code is 0 with no faults and 1 otherwise.
 */
#include "app/checkRun.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/runPlan.h"
#include "gl/glFunctions.h"
#include "graph/nodeTraits.h"
#include "music/music.h"
#include "nodes/picture.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "programs/programs.h"
#include "shaders/shaderSources.h"
#include "show/showFile.h"
#include "show/showPrograms.h"

namespace {

// Pictures are decoded as an image node decodes them, against the largest
// texture any driver here takes.
constexpr int checkTextureSize = 16384;

// Reads each distinct picture file once and decodes it, adding a fault for a file that cannot be
// read or decoded. `pictures` counts every file that exists, so an unreadable one is counted too.
// The size limit is megabytes shifted into bytes: a limit of 8 gives 8 << 20 = 8388608 bytes.
void checkPictures(const show::ShowDocument& show, const std::string& folder, std::vector<std::string>& faults,
                   int& pictures) {
  // Full paths are compared, not node texts, so two nodes naming the same file decode it once; the
  // search is linear.
  std::vector<std::string> seen;
  for (const show::NodeSpec& node : show.project.nodes) {
    if (nodeTraitsOf(node.typeCode)->data != NodeData::file) continue;
    const std::string path = folder + node.text;
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
    seen.push_back(path);
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    const platform::FileStatus status =
        platform::readWholeFile(path.c_str(), maxPictureFileMegabytes << 20, bytes, size);
    if (status == platform::FileStatus::Missing) continue;  // said as a warning where the show names it
    // Counted before the status test, so a file that exists but fails to read still counts as a
    // picture.
    ++pictures;
    if (status != platform::FileStatus::Ok) {
      faults.push_back(platform::printable(path) + ": " + platform::describe(status));
      continue;
    }
    DecodedPicture picture = decodePicture(bytes, size, checkTextureSize);
    // The file's bytes are released as soon as decoding returns; the picture's problem is read
    // before freePicture is called.
    platform::releaseFile(bytes);
    if (picture.problem) faults.push_back(platform::printable(path) + ": " + picture.problem);
    freePicture(picture);
  }
}

// The built-in programs the show draws with; every one when a node's
// program comes through a link.
std::vector<int32_t> builtInProgramsUsed(const show::ShowDocument& show) {
  std::vector<int32_t> used;
  for (const show::NodeSpec& node : show.project.nodes) {
    // Input 0 of a program-using node holds its program. A node without inputs is skipped.
    if (!nodeTraitsOf(node.typeCode)->usesProgram() || node.inputs.empty()) continue;
    const show::InputSpec& program = node.inputs[0];
    // A linked program input can pick any program while the show plays, so the whole range 0 to
    // programCount - 1 is returned, already in ascending order.
    if (program.link >= 0) {
      used.clear();
      for (int32_t p = 0; p < programCount; ++p) used.push_back(p);
      return used;
    }
    // Values from programCount up are left out, and each program appears once however many nodes
    // use it.
    if (program.value.i < programCount && std::find(used.begin(), used.end(), program.value.i) == used.end())
      used.push_back(program.value.i);
  }
  std::sort(used.begin(), used.end());
  return used;
}

// Offscreen where the build has it; else (Windows) a small window for as
// long as the programs take to build.
// "  color   vec3     1, 0.6, 0.2": a program's parameters as its build
// found them, in the order a node's inputs feed them.
std::string parametersText(const std::string& name, const OwnProgramBuild& build) {
  // The header line agrees in number with the count: "1 parameter", but "0 parameters" or "3
  // parameters".
  std::string text = "program " + name + ": " + std::to_string(build.parameters.size()) +
                     (build.parameters.size() == 1 ? " parameter\n" : " parameters\n");
  // The name column is as wide as the longest name, and never narrower than 4.
  std::size_t width = 4;
  for (const OwnParameter& p : build.parameters) width = std::max(width, p.name.size());
  for (std::size_t k = 0; k < build.parameters.size(); ++k) {
    const OwnParameter& p = build.parameters[k];
    static const char* const types[] = {"", "float", "vec2", "vec3", "vec4"};
    // The component count is clamped to 1 to 4 so it always indexes the type names; a texture
    // ignores it.
    const char* type = p.kind == slotTexture ? "texture" : types[std::clamp(p.components, 1, 4)];
    std::string value;
    if (p.kind == slotTexture) {
      value = "unit " + std::to_string(k);  // textures come first, a unit each
    } else {
      for (int32_t c = 0; c < p.components; ++c) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", static_cast<double>(p.defaults[c]));
        value += (c ? ", " : "") + std::string(number);
      }
    }
    // A line longer than the buffer is cut short by snprintf rather than overrunning it.
    char line[512];
    std::snprintf(line, sizeof line, "  %-*s  %-7s  %s\n", static_cast<int>(width), p.name.c_str(), type,
                  value.c_str());
    text += line;
  }
  return text;
}

// Turns message boxes off so a failure reaches the caller as text. It asks first for a headless
// 64x64 surface and falls back to a desktop window of the same size; `error` keeps the second
// attempt's reason. GL functions are loaded only once a surface is open.
bool openOffscreenContext(std::string& error) {
  platform::allowMessageBoxes(false);
  platform::WindowRequest request;
  request.backend = platform::Backend::Headless;
  request.width = 64;
  request.height = 64;
  request.windowed = true;
  if (!platform::openWindow(request, error)) {
    request.backend = platform::Backend::Desktop;
    if (!platform::openWindow(request, error)) return false;
  }
  const GlLoadResult loaded = loadGlFunctions();
  // A function that could not be loaded is reported by name, ahead of the general problem text.
  if (loaded.missingName) return error = std::string("OpenGL function unavailable: ") + loaded.missingName, false;
  if (!loaded.ok) return error = loaded.problem, false;
  return true;
}

}  // namespace

int checkShowRun(const RunPlan& plan) {
  // An empty show path selects the show built into the player.
  const bool embedded = plan.showPath.empty();
  const std::string name = embedded ? "the embedded show" : platform::printable(plan.showPath);
  std::vector<std::string> faults, warnings;
  show::ShowDocument show;
  if (embedded)
    show = show::shippedShowDocument();
  else
    show::checkShowFile(plan.showPath, show, faults, maxCheckFaults);
  warnings = show.warnings;
  int pictures = 0;
  std::string parameterTable;
  // Pictures, music and programs are checked only when the show itself read without a fault.
  if (faults.empty()) {
    // The embedded show gets an empty prefix, so its picture and music names are used as they
    // stand.
    const std::string folder = embedded ? std::string() : show::showFolderPrefix(plan.showPath);
    checkPictures(show, folder, faults, pictures);
    // A missing track is no fault of the show: it plays silently.
    const std::string music = folder + show.music;
    const std::string problem = musicFileProblem(music);
    // A missing file is told from other problems by comparing the problem's text with the text
    // that describes Missing.
    if (problem == platform::describe(platform::FileStatus::Missing))
      warnings.push_back(platform::printable(music) + ": " + problem + "; the show would play silently");
    else if (!problem.empty())
      faults.push_back(platform::printable(music) + ": " + problem);
    show::ShowProgramSources sources;
    std::vector<std::string> files;
    std::string error;
    // A failed read of the sources adds a fault; its effect is that the programs are not built.
    if (!show::readShowPrograms(show, folder, sources, files, error)) faults.push_back(error);
    const bool ownFolder = !shaderFolder().empty();
    // The context is opened only when no fault has been found so far and there are programs of the
    // show's own or a shader folder to build from.
    if (faults.empty() && (!show.programs.empty() || ownFolder)) {
      if (!openOffscreenContext(error)) {
        faults.push_back("no offscreen OpenGL context to build the programs in: " + error);
      } else {
        // Built-in programs come from the player unless a folder replaces them.
        if (ownFolder)
          for (const int32_t p : builtInProgramsUsed(show))
            if (!rebuildProgram(p, error)) faults.push_back(error.substr(0, error.find('\n')));
        std::vector<OwnProgramBuild> builds;
        // buildShowPrograms appends its faults itself through the pointer. The tables are written
        // only when it succeeds, and builds[k] pairs with show.programs[k].
        if (show::buildShowPrograms(show, sources, builds, error, &faults))
          for (std::size_t k = 0; k < builds.size(); ++k)
            parameterTable += parametersText(show.programs[k].name, builds[k]);
        // The builds are dropped while the context is still open, before closeWindow.
        builds.clear();
        platform::closeWindow();
      }
    }
  }
  for (const std::string& warning : warnings) platform::say(platform::MessageLevel::Warning, "%s", warning.c_str());
  // At most maxCheckFaults + 1 lines are printed: 51 when the limit is 50.
  const std::size_t shown = std::min<std::size_t>(faults.size(), maxCheckFaults + 1);
  for (std::size_t k = 0; k < shown; ++k) {
    // A stage that does not compile says where in its log: its first line
    // stands for the fault, with the program it belongs to.
    const std::string& fault = faults[k];
    // For a fault such as "x.glsl: program glow: fragment stage does not compile\n0(12) : error
    // ...", `program` finds ": program ", `which` becomes "program glow", and the printed line
    // becomes "0(12) : error ... (program glow)".
    const std::size_t end = fault.find('\n');
    std::string line = fault.substr(0, end);
    const std::size_t program = line.find(": program ");
    if (end != std::string::npos && program != std::string::npos &&
        line.find(" does not compile") != std::string::npos) {
      // The second line of the fault. When no third line follows, find gives npos and substr takes
      // the rest of the text.
      const std::string log = fault.substr(end + 1, fault.find('\n', end + 1) - end - 1);
      const std::string which = line.substr(program + 2, line.find(':', program + 2) - program - 2);
      if (!log.empty()) line = log + " (" + which + ")";
    }
    platform::say(platform::MessageLevel::Error, "%s", line.c_str());
  }
  auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  // The summary line, for example "show.txt: 2 faults (12 nodes, 1 program of its own, 0
  // pictures)". It is printed whether or not there are faults.
  std::printf("%s: %s (%s, %s of its own, %s)\n", name.c_str(),
              faults.empty() ? "no faults" : count(faults.size(), "fault", "faults").c_str(),
              count(show.project.nodes.size(), "node", "nodes").c_str(),
              count(show.programs.size(), "program", "programs").c_str(),
              count(static_cast<std::size_t>(pictures), "picture", "pictures").c_str());
  std::fputs(parameterTable.c_str(), stdout);
  return faults.empty() ? 0 : 1;
}
