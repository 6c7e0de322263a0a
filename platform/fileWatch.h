// File watching for live runs: the folders of the files that people edit
// while the show plays. A change is the path of a file that was written and
// closed, or moved or renamed into a watched folder (editors that save by
// writing a temporary file and renaming it over the old one). Events are
// reported as they come; deciding when a file is final (debouncing) is the
// caller's. A watched folder that is deleted or moved away is reported once
// and no longer watched; a folder made in (or moved into) a watched folder is
// reported as a change of its path, so a caller that watches a folder's
// parent sees it come back.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Whether this build can watch files at all.
bool offersFileWatching();

// Starts watching the files directly in `folder` (not its subfolders); a
// folder watched already is not watched twice. False with a reason.
bool watchFolder(const std::string& folder, std::string& error);

struct FileChanges {
  std::vector<std::string> paths;        // "folder/name", folder as given to watchFolder
  std::vector<std::string> foldersGone;  // as given to watchFolder; watchFolder may watch them again
};

// Appends the changes since the last call, without waiting.
void takeFileChanges(FileChanges& changes);

}  // namespace platform
