// The show checker: turns the parsed text of a show file into a ShowDocument,
// checking every value against the format before anything is built, and
// reports the first fault as one line "FILE:LINE:COLUMN: WHERE: WHAT".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "show/showFile.h"

namespace show {

// What the file system says of a path that the show names, once the path
// passed as text. Only `missing` lets the show read (with a warning for a
// picture; the music reports its own absence when it is to play).
enum class PathStanding { inside, missing, folderUnresolved, unresolved, leavesThroughLink };
using PathCheck = std::function<PathStanding(const std::string& name)>;

// Where `name` (relative, checked as text) leads from the folder `folder`
// (a prefix as showFolderPrefix gives, "" for the current folder).
PathStanding standingIn(const std::string& folder, const std::string& name);

// parseShowText, with each path also put to `pathCheck` when one is given.
// `fileName` goes into the messages escaped (platform::printable).
bool checkShowText(std::string_view text, const std::string& fileName, const PathCheck* pathCheck, ShowDocument& show,
                   std::string& error);

// As checkShowText, going on past a fault in one node to the next node:
// every fault found, one line each, up to `limit` (then a line that says
// the check stopped). True when there is none.
bool checkShowTextFully(std::string_view text, const std::string& fileName, const PathCheck* pathCheck,
                        ShowDocument& show, std::vector<std::string>& faults, std::size_t limit);

}  // namespace show
