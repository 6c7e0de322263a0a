// File watching for live runs: the folders of the files that people edit
// while the show plays. A change is the path of a file that was written and
// closed, or moved or renamed into a watched folder (editors that save by
// writing a temporary file and renaming it over the old one). Events are
// reported as they come; deciding when a file is final (debouncing) is the
// caller's.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Whether this build can watch files at all.
bool offersFileWatching();

// Starts watching the files directly in `folder` (not its subfolders); a
// folder watched already is not watched twice. False with a reason.
bool watchFolder(const std::string& folder, std::string& error);

// Appends the paths ("folder/name", folder as given to watchFolder) changed
// since the last call, without waiting.
void takeFileChanges(std::vector<std::string>& paths);

}  // namespace platform
