// Show files on disk: the size before reading, the read itself, and the paths
// a show names put to the file system; the text goes to the checker.
#include "show/showFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/messages.h"

#include "show/showCheck.h"

namespace show {

double latestBeat(double beatsPerMinute) {
  return std::floor((4294967295.0 - clockHeadroomSamples) / samplesPerBeatAt(beatsPerMinute));
}

std::string showFolderPrefix(const std::string& path) {
  // The system's own separators: Windows takes '\\' as well as '/'.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? folder : folder + "/";
}

// A link on the way may still lead out of the folder.
PathStanding standingIn(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code e;
  const fs::path base = fs::weakly_canonical(fs::path(folder.empty() ? "." : folder), e);
  if (e) return PathStanding::folderUnresolved;
  const fs::path target = fs::weakly_canonical(base / name, e);
  if (e) return PathStanding::unresolved;
  const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  if (mismatch.first != base.end()) return PathStanding::leavesThroughLink;
  return fs::exists(target, e) ? PathStanding::inside : PathStanding::missing;
}

namespace {

// The text of a show file, its size checked before it is read.
bool readShowText(const std::string& path, std::string& text, std::string& error) {
  namespace fs = std::filesystem;
  const std::string name = platform::printable(path);
  std::error_code e;
  const fs::file_status status = fs::status(path, e);
  if (e || !fs::exists(status)) return error = name + ": cannot be opened", false;
  if (!fs::is_regular_file(status)) return error = name + ": is not a regular file", false;
  const auto size = fs::file_size(path, e);
  if (e) return error = name + ": cannot be read", false;
  if (size > maxShowFileBytes)
    return error = name + ": " + std::to_string(size) + " bytes; a show file has at most " +
                   std::to_string(maxShowFileBytes) + " bytes",
           false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return error = name + ": cannot be opened", false;
  // Read no more than the limit, whatever the file grew to meanwhile.
  text.assign(maxShowFileBytes + 1, '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return error = name + ": cannot be read", false;
  if (got > maxShowFileBytes) return error = name + ": grew beyond the limit while being read", false;
  text.resize(got);
  return true;
}

}  // namespace

bool checkShowFile(const std::string& path, ShowDocument& show, std::vector<std::string>& faults, std::size_t limit) {
  std::string text, error;
  if (!readShowText(path, text, error)) return faults.push_back(error), false;
  const std::string folder = showFolderPrefix(path);
  const PathCheck pathCheck = [&folder](const std::string& name) { return standingIn(folder, name); };
  return checkShowTextFully(text, path, &pathCheck, show, faults, limit);
}

bool readShowFile(const std::string& path, ShowDocument& show, std::string& error) {
  std::string text;
  if (!readShowText(path, text, error)) return false;
  const std::string folder = showFolderPrefix(path);
  const PathCheck pathCheck = [&folder](const std::string& name) { return standingIn(folder, name); };
  if (!checkShowText(text, path, &pathCheck, show, error)) return false;
  for (const std::string& warning : show.warnings)
    platform::say(platform::MessageLevel::Warning, "%s", warning.c_str());
  return true;
}

}  // namespace show
