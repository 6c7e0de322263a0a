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

struct StageEntry {
  JoinedShader joined;
  std::string problem;  // empty when joined
};

std::string diskFolder;
std::map<std::string, StageEntry> stages;
std::set<std::string> fallbacksSaid;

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

// A file of the folder on disk; one missing there comes from the embedded
// folder, which is said once per file.
bool readFromDisk(const std::string& name, std::string& text, std::string& reason) {
  const std::string path = diskFolder + "/" + name;
  unsigned char* data = nullptr;
  std::size_t size = 0;
  const platform::FileStatus status = platform::readWholeFile(path.c_str(), maxShaderFileBytes, data, size);
  if (status == platform::FileStatus::Ok || status == platform::FileStatus::Empty) {
    text.assign(reinterpret_cast<const char*>(data), size);
    platform::releaseFile(data);
    return true;
  }
  if (status == platform::FileStatus::Missing && embeddedText(name)) {
    if (fallbacksSaid.insert(name).second)
      platform::say(platform::MessageLevel::Warning, "%s does not exist; using the built-in one", path.c_str());
    return readEmbedded(name, text, reason);
  }
  reason = std::string("(") + path + ") " + platform::describe(status);
  return false;
}

StageEntry& entryFor(const std::string& name) {
  auto found = stages.find(name);
  if (found != stages.end()) return found->second;
  StageEntry& entry = stages[name];
  const ShaderFileReader reader = diskFolder.empty() ? ShaderFileReader(readEmbedded) : ShaderFileReader(readFromDisk);
  if (!joinShader(name, reader, entry.joined, entry.problem) && entry.problem.empty())
    entry.problem = name + ": cannot be joined";
  return entry;
}

}  // namespace

bool useShaderFolder(const std::string& folder, std::string& error) {
  std::error_code code;
  if (!std::filesystem::is_directory(folder, code)) return error = "--shaders: '" + folder + "' is not a folder", false;
  diskFolder = folder;
  while (diskFolder.size() > 1 && diskFolder.back() == '/') diskFolder.pop_back();
  stages.clear();
  fallbacksSaid.clear();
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
