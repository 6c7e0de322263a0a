#include "platform/showFiles.h"

namespace platform {

namespace {

// Computed on first use: the executable does not move while it runs.
std::vector<std::string>& searchFolders() {
  static std::vector<std::string> folders = [] {
    std::vector<std::string> list{""};
    for (const std::string& folder : installedShowFolders()) list.push_back(folder);
    return list;
  }();
  return folders;
}

bool isAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  // A Windows drive letter ("C:\", "C:/").
  return name.size() > 2 && name[1] == ':' && (name[2] == '/' || name[2] == '\\');
}

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

}  // namespace

void useShowFolder(const std::string& folder) {
  std::vector<std::string>& folders = searchFolders();
  folders.insert(folders.begin(), folder.empty() ? std::string(".") : folder);
}

std::string findShowFileIn(const std::string& name, const std::vector<std::string>& folders) {
  if (isAbsolute(name)) return name;
  for (const std::string& folder : folders) {
    const std::string path = inFolder(folder, name);
    if (pathExists(path)) return path;
  }
  return name;
}

std::string describeFolders(const std::vector<std::string>& folders) {
  std::string text;
  for (size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) text += i + 1 == folders.size() ? " and " : ", ";
    text += folders[i].empty() ? "the current directory" : folders[i];
  }
  return text;
}

std::string findShowFile(const std::string& name) { return findShowFileIn(name, searchFolders()); }

// Only folders that exist are named: an installed folder that is not there
// would send the reader looking for it.
std::string showFoldersSearched() {
  std::vector<std::string> present;
  for (const std::string& folder : searchFolders())
    if (folder.empty() || pathExists(folder)) present.push_back(folder);
  return describeFolders(present);
}

}  // namespace platform
