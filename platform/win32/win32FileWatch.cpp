// This Windows build does not watch files yet: the run plan refuses --watch.
#include "platform/fileWatch.h"

namespace platform {

bool offersFileWatching() { return false; }

bool watchFolder(const std::string&, std::string& error) {
  error = "watching files is not available in this build";
  return false;
}

void takeFileChanges(std::vector<std::string>&) {}

void stopWatching() {}

}  // namespace platform
