// Linux: the executable is found through /proc/self/exe, which names the real
// file behind any symbolic link, so a link on the PATH to an installed tree
// still finds that tree's share/ folder.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/showFiles.h"

namespace platform {

std::vector<std::string> installedShowFolders() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
  std::string path(buffer, static_cast<size_t>(length));
  // <prefix>/bin/brantivo -> <prefix>/share/brantivo
  const size_t file = path.rfind('/');
  if (file == std::string::npos) return {};
  path.resize(file);
  const size_t bin = path.rfind('/');
  if (bin == std::string::npos) return {};
  path.resize(bin);
  return {path + "/share/brantivo"};
}

bool pathExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace platform
