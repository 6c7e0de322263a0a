// Windows: the unpacked zip keeps the music and the pictures beside
// brantivo.exe; an installed tree keeps them in share\brantivo beside bin\.
#include <windows.h>

#include "platform/showFiles.h"

namespace platform {

std::vector<std::string> installedShowFolders() {
  char buffer[MAX_PATH * 2];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  std::string path(buffer, length);
  const size_t file = path.find_last_of("\\/");
  if (file == std::string::npos) return {};
  path.resize(file);
  std::vector<std::string> folders{path};
  const size_t bin = path.find_last_of("\\/");
  if (bin != std::string::npos) folders.push_back(path.substr(0, bin) + "\\share\\brantivo");
  return folders;
}

bool pathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace platform
