#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/files.h"
#include "platform/messages.h"
#include "platform/outputFile.h"
#include "shaders/shaderSources.h"

namespace {

namespace fs = std::filesystem;

struct StageEntry {
  JoinedShader joined;
  std::string problem;  // empty when joined
};

std::string diskFolder;
fs::path resolvedFolder;  // diskFolder with every link resolved, for the containment check
std::map<std::string, StageEntry> stages;
std::set<std::string> fallbacksSaid;
bool missingFilesCounted = false;

const char* embeddedText(const std::string& name) {
  for (const EmbeddedShaderFile* f = embeddedShaderFiles; f->name; ++f)
    if (name == f->name) return f->text;
  return nullptr;
}

bool readEmbedded(const std::string& name, std::string& text, std::string& reason) {
  const char* found = embeddedText(name);
  if (!found) return reason = "is not in the build", false;
  text = found;
  return true;
}

// A folder of one edited file lacks most of the built-in ones: they are said
// as one count, once per folder, and not again file by file.
void countMissingFiles() {
  if (missingFilesCounted) return;
  missingFilesCounted = true;
  std::vector<std::string> missing;
  for (const EmbeddedShaderFile* f = embeddedShaderFiles; f->name; ++f) {
    std::error_code code;
    if (fs::symlink_status(diskFolder + "/" + f->name, code).type() == fs::file_type::not_found)
      missing.push_back(f->name);
  }
  for (const std::string& name : missing) fallbacksSaid.insert(name);
  if (missing.size() == 1)
    platform::say(platform::MessageLevel::Warning, "%s does not exist; using the built-in one",
                  platform::printable(diskFolder + "/" + missing[0]).c_str());
  else if (missing.size() > 1)
    platform::say(platform::MessageLevel::Warning, "%zu shader files are not in %s; using the built-in ones",
                  missing.size(), platform::printable(diskFolder).c_str());
}

// True when `path` lies inside `folder` (both free of links, "." and "..").
bool inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (const fs::path& part : folder) {
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

// Where a file of the folder really is, every link followed. A link that
// leads out of the folder would put any file the player can read into the
// compiler's log, so it is refused as Unreadable with `outside` set.
platform::FileStatus resolve(const std::string& name, fs::path& resolved, bool& outside) {
  outside = false;
  std::error_code code;
  const fs::path path = fs::path(diskFolder) / name;
  const fs::file_type type = fs::symlink_status(path, code).type();
  if (type == fs::file_type::not_found) return platform::FileStatus::Missing;
  resolved = fs::weakly_canonical(path, code);
  if (code) return platform::FileStatus::Unreadable;  // a loop of links, a folder that cannot be searched
  outside = !inside(resolved, resolvedFolder);
  return outside ? platform::FileStatus::Unreadable : platform::FileStatus::Ok;
}

// A file of the folder on disk. One that is missing, or that the player
// cannot take (unreadable, not a regular file, too large, a link out of the
// folder), is taken from the embedded folder where that has it, said in one
// line once per file.
bool readFromDisk(const std::string& name, std::string& text, std::string& reason) {
  countMissingFiles();
  const std::string path = diskFolder + "/" + name;
  fs::path resolved;
  bool outside = false;
  platform::FileStatus status = resolve(name, resolved, outside);
  if (status == platform::FileStatus::Ok) {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    status = platform::readWholeFile(resolved.string().c_str(), maxShaderFileBytes, data, size);
    if (status == platform::FileStatus::Ok || status == platform::FileStatus::Empty) {
      text.assign(reinterpret_cast<const char*>(data), size);
      platform::releaseFile(data);
      return true;
    }
  }
  const std::string why = outside                                   ? "leads outside " + platform::printable(diskFolder)
                          : status == platform::FileStatus::Missing ? std::string("does not exist")
                                                                    : std::string(platform::describe(status));
  if (embeddedText(name)) {
    if (fallbacksSaid.insert(name).second)
      platform::say(platform::MessageLevel::Warning, "%s %s; using the built-in one", platform::printable(path).c_str(),
                    why.c_str());
    return readEmbedded(name, text, reason);
  }
  reason = "(" + platform::printable(path) + ") " + why;
  return false;
}

StageEntry& entryFor(const std::string& name) {
  auto found = stages.find(name);
  if (found != stages.end()) return found->second;
  StageEntry& entry = stages[name];
  const ShaderFileReader reader = diskFolder.empty() ? ShaderFileReader(readEmbedded) : ShaderFileReader(readFromDisk);
  if (!joinShader(name, reader, entry.joined, entry.problem) && entry.problem.empty())
    entry.problem = platform::printable(name) + ": cannot be joined";
  return entry;
}

}  // namespace

bool useShaderFolder(const std::string& folder, std::string& error) {
  std::error_code code;
  if (!fs::is_directory(folder, code))
    return error = "--shaders: '" + platform::printable(folder) + "' is not a folder", false;
  const fs::path resolved = fs::canonical(folder, code);
  if (code) return error = "--shaders: '" + platform::printable(folder) + "' cannot be read", false;
  diskFolder = folder;
  while (diskFolder.size() > 1 && diskFolder.back() == '/') diskFolder.pop_back();
  resolvedFolder = resolved;
  stages.clear();
  fallbacksSaid.clear();
  missingFilesCounted = false;
  return true;
}

const std::string& shaderFolder() { return diskFolder; }

bool exportShaders(const std::string& folder, std::string& error) {
  for (const EmbeddedShaderFile* f = embeddedShaderFiles; f->name; ++f) {
    const std::filesystem::path path = std::filesystem::path(folder) / f->name;
    std::error_code code;
    std::filesystem::create_directories(path.parent_path(), code);
    if (code) return error = "cannot make the folder '" + path.parent_path().string() + "': " + code.message(), false;
    std::string reason;
    if (!platform::writeWholeFile(path.string(), f->text, std::strlen(f->text), reason))
      return error = "cannot write '" + path.string() + "': " + reason, false;
  }
  return true;
}

const char* shaderSource(const char* fileName) {
  const StageEntry& entry = entryFor(fileName);
  return entry.problem.empty() ? entry.joined.text.c_str() : nullptr;
}

std::string shaderSourceProblem(const char* fileName) {
  const StageEntry& entry = entryFor(fileName);
  if (entry.problem == std::string(fileName) + " is not in the build") return "";
  return entry.problem;
}

const JoinedShader* joinedShaderOf(const char* source) {
  for (const auto& [name, entry] : stages)
    if (entry.problem.empty() && entry.joined.text.c_str() == source) return &entry.joined;
  return nullptr;
}

std::vector<std::string> forgetShaderFile(const std::string& fileName) {
  std::vector<std::string> dropped;
  for (auto it = stages.begin(); it != stages.end();) {
    const std::vector<std::string>& files = it->second.joined.files;
    bool uses = !it->second.problem.empty();
    for (const std::string& f : files) uses = uses || f == fileName;
    if (uses) {
      dropped.push_back(it->first);
      it = stages.erase(it);
    } else {
      ++it;
    }
  }
  fallbacksSaid.erase(fileName);
  return dropped;
}
