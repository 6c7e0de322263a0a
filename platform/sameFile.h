// Whether two names lead to one file, asked of the file system rather than of
// the names: "./a/../s.json", a hard link and a symbolic link to s.json are
// all s.json. A writer asks before it replaces a file that the run also reads.
#pragma once

#include <string>

namespace platform {

// True when both names lead to an existing file and it is the same one (on
// POSIX the same device and inode, on Windows the same volume serial number
// and file index). Links are followed. False when either is missing or the
// system cannot tell.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace platform
