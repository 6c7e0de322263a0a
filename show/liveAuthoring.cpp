#include "show/liveAuthoring.h"

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "gl/displayMode.h"
#include "graph/graph.h"
#include "show/overlay.h"
#include "nodes/renderTarget.h"
#include "platform/messages.h"
#include "platform/fileWatch.h"
#include "platform/platform.h"
#include "programs/programs.h"
#include "shaders/shaderSources.h"
#include "show/loadedShow.h"
#include "show/showReader.h"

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
  // The folders watched for what is in them; those removed, whose parents
  // are watched for their return.
  std::set<fs::path> folders;
  std::set<fs::path> foldersGone;
  // What each shader file held when last seen, so that a shader folder that
  // comes back rebuilds only what differs.
  std::map<std::string, uint64_t> shaderTexts;
};

Watch watch;

fs::path normal(const std::string& path) { return fs::path(path).lexically_normal(); }

// A folder that cannot be watched (a picture's folder that does not exist
// yet) is said once; the rest is watched all the same.
bool watchOrSay(const std::string& folder) {
  static std::set<std::string> said;
  std::string error;
  if (platform::watchFolder(folder, error)) return true;
  if (said.insert(folder).second)
    platform::say(platform::MessageLevel::Warning, "%s; changes there are not seen", error.c_str());
  return false;
}

// A folder whose files matter: watched, and watched again if it is removed
// and comes back.
void watchContents(const fs::path& folder) {
  watch.folders.insert(folder);
  watchOrSay(folder.string());
}

// A fingerprint of a file's bytes (FNV-1a), read in pieces: a file of any
// size costs no more memory than the piece.
uint64_t textOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  uint64_t hash = 14695981039346656037ull;
  char piece[65536];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    for (std::streamsize k = 0; k < in.gcount(); ++k)
      hash = (hash ^ static_cast<unsigned char>(piece[k])) * 1099511628211ull;
  }
  return hash;
}

// The shader folder's stage and library files, by their names in it.
std::vector<std::string> shaderFiles() {
  std::vector<std::string> names;
  std::error_code code;
  for (auto it = fs::recursive_directory_iterator(watch.shaderFolder, code);
       !code && it != fs::recursive_directory_iterator(); it.increment(code)) {
    if (it.depth() >= 1) it.disable_recursion_pending();  // the folder and its subfolders
    const std::string name = it->path().lexically_relative(watch.shaderFolder).generic_string();
    if (it->path().extension() == ".glsl" && isSafeShaderName(name)) names.push_back(name);
  }
  return names;
}

void watchShowFiles() {
  watch.showFiles.clear();
  for (const std::string& file : chosenShow().files) {
    watch.showFiles.push_back(normal(file));
    const fs::path folder = normal(file).parent_path();
    watchContents(folder.empty() ? "." : folder);
  }
}

// The fault of a reload: said once on stderr, shown until that part
// reloads well.
void reportFault(const std::string& part, const std::string& fault) {
  std::string& standing = watch.faults[part];
  if (fault == standing) return;
  standing = fault;
  ++watch.counts.faults;
  platform::say(platform::MessageLevel::Error, "%s", fault.c_str());
}

// A finished read of the show file replaces the show: the new graph's
// feedback histories start empty; the render targets of the same size it
// takes over, and the others are freed once it has drawn.
void takeFinishedShowRead() {
  ShowRead read;
  if (!takeShowRead(read)) return;
  if (!read.ok) return reportFault("show", read.error);
  std::string error;
  if (!replaceShowWith(std::move(read.show), error)) return reportFault("show", error);
  watch.targetsKept = true;
  watchShowFiles();
  watch.faults.erase("show");
  ++watch.counts.reloads;
  platform::say(platform::MessageLevel::Note, "reloaded %s", watch.showPath.c_str());
  // A program that failed at start-up was left unbuilt because no node drew
  // with it; the new show may, and its passes then draw nothing until the
  // program's file is fixed.
  const ProgramSet used = programsUsedBy(*graph);
  for (int32_t p = 0; p < programCount; ++p)
    if (used.test(static_cast<std::size_t>(p)) && programObject(p) == 0)
      reportFault("program " + std::to_string(p),
                  "the show now draws with program " + std::to_string(p) +
                      ", which did not build; its passes draw nothing until its shader file is fixed");
}

void reloadShaderFile(const std::string& name) {
  watch.shaderTexts[name] = textOf(watch.shaderFolder / name);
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

bool inShaderFolder(const fs::path& path) {
  if (watch.shaderFolder.empty()) return false;
  const fs::path relative = path.lexically_relative(watch.shaderFolder);
  return !relative.empty() && *relative.begin() != "..";
}

bool isShowFile(const fs::path& path) {
  return std::find(watch.showFiles.begin(), watch.showFiles.end(), path) != watch.showFiles.end();
}

// A shader file that is final is rebuilt; the show file and its pictures are
// read again by the caller, once for all of them.
void applyChange(const std::string& path) {
  const fs::path changed = normal(path);
  if (isShowFile(changed)) return;
  if (watch.shaderFolder.empty()) return;
  const fs::path relative = changed.lexically_relative(watch.shaderFolder);
  if (relative.empty() || *relative.begin() == "..") return;
  const std::string name = relative.generic_string();
  if (relative.extension() == ".glsl" && isSafeShaderName(name)) reloadShaderFile(name);
}

// A watched folder was removed: its files play on as they were read, and its
// parent is watched for its return.
void folderGone(const fs::path& folder) {
  if (!watch.folders.count(folder) || !watch.foldersGone.insert(folder).second) return;
  // The shader folder's subfolders are part of it: not said on their own,
  // and their return is seen through it.
  const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
  if (inShaderFolder(parent)) return;
  platform::say(platform::MessageLevel::Warning,
                "watched folder %s was removed; what was read from it plays on, and it is watched again when it "
                "comes back",
                folder.string().c_str());
  if (parent != folder && !watch.folders.count(parent)) watchOrSay(parent.string());
}

// A removed folder is back: watched again, and what differs in it from what
// was read before is taken as changed.
void folderBack(const fs::path& folder, std::vector<std::string>& changed) {
  if (!watch.foldersGone.count(folder)) return;
  if (!fs::is_directory(folder) || !watchOrSay(folder.string())) return;
  watch.foldersGone.erase(folder);
  const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
  if (!inShaderFolder(parent))
    platform::say(platform::MessageLevel::Note, "watching %s again", folder.string().c_str());
  for (const fs::path& file : watch.showFiles)
    if (file.parent_path() == folder || (folder == "." && file.parent_path().empty())) changed.push_back(file.string());
  if (!inShaderFolder(folder)) return;
  const fs::path relative = folder.lexically_relative(watch.shaderFolder);
  for (const fs::path& sub : std::set<fs::path>(watch.foldersGone))
    if (sub.parent_path() == folder) folderBack(sub, changed);
  for (const std::string& name : shaderFiles()) {
    if (fs::path(name).parent_path() != (relative == "." ? fs::path() : relative)) continue;
    const auto known = watch.shaderTexts.find(name);
    if (known == watch.shaderTexts.end() || known->second != textOf(watch.shaderFolder / name))
      changed.push_back((watch.shaderFolder / name).string());
  }
}

}  // namespace

void startWatching(const std::string& showPath) {
  watch.active = true;
  watch.showPath = showPath;
  if (!watch.showPath.empty()) watchShowFiles();
  if (!shaderFolder().empty()) {
    watch.shaderFolder = normal(shaderFolder());
    watchContents(watch.shaderFolder);
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(watch.shaderFolder, code))
      if (entry.is_directory(code)) watchContents(normal(entry.path().string()));
    for (const std::string& name : shaderFiles()) watch.shaderTexts[name] = textOf(watch.shaderFolder / name);
  }
  platform::say(platform::MessageLevel::Note, "watching %s%s%s for changes", watch.showPath.c_str(),
                watch.showPath.empty() || watch.shaderFolder.empty() ? "" : " and ",
                watch.shaderFolder.string().c_str());
}

bool watchingFiles() { return watch.active; }

ReloadCounts reloadCounts() { return watch.counts; }

bool showSaveBeingRead() { return showReadPending(); }

void applyFileChanges() {
  if (!watch.active) return;
  if (watch.targetsKept) {
    watch.counts.targetsReused = releaseKeptTargets();
    watch.targetsKept = false;
  }
  platform::FileChanges changes;
  platform::takeFileChanges(changes);
  for (const std::string& folder : changes.foldersGone) folderGone(normal(folder));
  std::vector<std::string> changed;
  for (const std::string& path : changes.paths) {
    changed.push_back(path);
    folderBack(normal(path), changed);
  }
  const Clock::time_point now = Clock::now();
  for (const std::string& path : changed) {
    watch.pending[path] = now;
    if (isShowFile(normal(path))) dropShowRead();  // a newer save wins over the one being read
  }
  // Taken before any read starts, so a read is never started and taken in
  // the same frame: the frame that notices a save does not wait for it.
  takeFinishedShowRead();
  bool readShow = false;
  for (auto it = watch.pending.begin(); it != watch.pending.end();) {
    if (now - it->second < quietTime) {
      ++it;
      continue;
    }
    const std::string path = it->first;
    it = watch.pending.erase(it);
    readShow = readShow || isShowFile(normal(path));
    applyChange(path);
  }
  if (readShow) startShowRead(watch.showPath);
}

void drawReloadFault() {
  if (watch.faults.empty()) return;
  const float width = static_cast<float>(screenWidth) - overlayEm();
  drawOverlay(wrapOverlayText(watch.faults.begin()->second, width, 8), OverlayPlace::TopBand,
              {{0.1f, 0.0f, 0.0f, 0.8f}, {1.0f, 0.35f, 0.3f, 1.0f}});
}
