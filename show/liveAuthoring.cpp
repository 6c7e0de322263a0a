#include "show/liveAuthoring.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "gl/displayMode.h"
#include "show/overlay.h"
#include "nodes/renderTarget.h"
#include "platform/messages.h"
#include "platform/fileWatch.h"
#include "platform/platform.h"
#include "programs/programs.h"
#include "shaders/shaderSources.h"
#include "show/loadedShow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file is taken as final once no change to it came for this long.
constexpr auto quietTime = std::chrono::milliseconds(40);

struct Watch {
  bool active = false;
  std::string showPath;                              // empty: the embedded show, not watched
  std::vector<fs::path> showFiles;                   // the show file and its pictures, normalised
  fs::path shaderFolder;                             // empty: none
  std::map<std::string, Clock::time_point> pending;  // path -> last change
  // The faults standing, by what they belong to ("show", "program 8"): each
  // stays until that part reloads well. The first is drawn.
  std::map<std::string, std::string> faults;
  ReloadCounts counts;
  // The frame after a show reload has made the new graph's targets; the old
  // graph's that it did not take are freed then.
  bool targetsKept = false;
};

Watch watch;

fs::path normal(const std::string& path) { return fs::path(path).lexically_normal(); }

// A folder that cannot be watched (a picture's folder that does not exist
// yet) is said once; the rest is watched all the same.
void watchOrSay(const std::string& folder) {
  static std::set<std::string> said;
  std::string error;
  if (!platform::watchFolder(folder, error) && said.insert(folder).second)
    platform::say(platform::MessageLevel::Warning, "%s; changes there are not seen", error.c_str());
}

void watchShowFiles() {
  watch.showFiles.clear();
  for (const std::string& file : chosenShow().files) {
    watch.showFiles.push_back(normal(file));
    const fs::path folder = normal(file).parent_path();
    watchOrSay(folder.empty() ? "." : folder.string());
  }
}

// The fault of a reload: said once on stderr, shown until that part
// reloads well.
void reportFault(const std::string& part, const std::string& fault) {
  std::string& standing = watch.faults[part];
  if (fault == standing) return;
  standing = fault;
  platform::say(platform::MessageLevel::Error, "%s", fault.c_str());
}

void reloadShow() {
  std::string error;
  if (!replaceShow(watch.showPath, error)) {
    reportFault("show", error);
    return;
  }
  // The new graph's feedback histories start empty; the render targets of
  // the same size it takes over, and the others are freed once it has drawn.
  watch.targetsKept = true;
  watchShowFiles();
  watch.faults.erase("show");
  ++watch.counts.reloads;
  platform::say(platform::MessageLevel::Note, "reloaded %s", watch.showPath.c_str());
}

void reloadShaderFile(const std::string& name) {
  const std::vector<int32_t> programs = programsUsingStages(forgetShaderFile(name));
  watch.counts.programsRebuilt = static_cast<int>(programs.size());
  bool good = true;
  for (int32_t p : programs) {
    const std::string part = "program " + std::to_string(p);
    std::string error;
    if (rebuildProgram(p, error)) {
      watch.faults.erase(part);
    } else {
      // One broken file often breaks several programs: it is said once.
      if (good)
        reportFault(part, error);
      else
        watch.faults[part] = error;
      good = false;
    }
  }
  if (!good) return;
  ++watch.counts.reloads;
  platform::say(platform::MessageLevel::Note, "reloaded %s (%zu program%s)", name.c_str(), programs.size(),
                programs.size() == 1 ? "" : "s");
}

void applyChange(const std::string& path) {
  const fs::path changed = normal(path);
  for (const fs::path& file : watch.showFiles)
    if (changed == file) return reloadShow();
  if (watch.shaderFolder.empty()) return;
  const fs::path relative = changed.lexically_relative(watch.shaderFolder);
  if (relative.empty() || *relative.begin() == "..") return;
  const std::string name = relative.generic_string();
  if (relative.extension() == ".glsl" && isSafeShaderName(name)) reloadShaderFile(name);
}

}  // namespace

void startWatching(const std::string& showPath) {
  watch.active = true;
  watch.showPath = showPath;
  if (!watch.showPath.empty()) watchShowFiles();
  if (!shaderFolder().empty()) {
    watch.shaderFolder = normal(shaderFolder());
    watchOrSay(watch.shaderFolder.string());
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(watch.shaderFolder, code))
      if (entry.is_directory(code)) watchOrSay(normal(entry.path().string()).string());
  }
  platform::say(platform::MessageLevel::Note, "watching %s%s%s for changes", watch.showPath.c_str(),
                watch.showPath.empty() || watch.shaderFolder.empty() ? "" : " and ",
                watch.shaderFolder.string().c_str());
}

bool watchingFiles() { return watch.active; }

ReloadCounts reloadCounts() { return watch.counts; }

void applyFileChanges() {
  if (!watch.active) return;
  if (watch.targetsKept) {
    watch.counts.targetsReused = releaseKeptTargets();
    watch.targetsKept = false;
  }
  std::vector<std::string> changed;
  platform::takeFileChanges(changed);
  const Clock::time_point now = Clock::now();
  for (const std::string& path : changed) watch.pending[path] = now;
  for (auto it = watch.pending.begin(); it != watch.pending.end();) {
    if (now - it->second < quietTime) {
      ++it;
      continue;
    }
    const std::string path = it->first;
    it = watch.pending.erase(it);
    applyChange(path);
  }
}

void drawReloadFault() {
  if (watch.faults.empty()) return;
  const float width = static_cast<float>(screenWidth) - overlayEm();
  drawOverlay(wrapOverlayText(watch.faults.begin()->second, width, 8), OverlayPlace::TopBand,
              {{0.1f, 0.0f, 0.0f, 0.8f}, {1.0f, 0.35f, 0.3f, 1.0f}});
}
