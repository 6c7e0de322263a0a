// Where the show's files from outside the program (the music and the
// pictures, named relative to a show folder such as "music.ogg" and
// "data/quorvelin1.png") are found. The current directory comes first, as it
// always did; when a file is not there, the folders where this platform
// installs the show's files are tried, found relative to the executable
// (`../share/brantivo/` beside `bin/`), so an installed package, a
// `cmake --install` prefix and an unpacked tree all work without any setting.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The folders that hold an installed copy of the show's files, most likely
// first; each backend knows its own layout. Empty when the executable's
// location cannot be read.
std::vector<std::string> installedShowFolders();

// Whether anything exists under the name (a file, a folder, or a link that
// resolves).
bool pathExists(const std::string& path);

// Files of a show loaded from a file are found beside it first: the folder
// goes ahead of the current directory and the installed folders.
void useShowFolder(const std::string& folder);

// The path to open for a show file name: the name in the first folder of the
// search that holds it. An absolute name is used as it is. When no folder
// holds it, the name as given (the current directory), so that the caller's
// report names the file as the show names it.
std::string findShowFile(const std::string& name);

// "the current directory and /usr/share/brantivo", for the one-line reports
// of a file that was found nowhere: the folders of the search that exist.
std::string showFoldersSearched();

// The same lookup over explicit folders ("" is the current directory).
std::string findShowFileIn(const std::string& name, const std::vector<std::string>& folders);
std::string describeFolders(const std::vector<std::string>& folders);

}  // namespace platform
