// Private to platform/: the file services each backend provides for
// OutputFile (outputFile.h), which is written once, in outputFile.cpp, over
// them. Every failure gives its reason as the system says it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A file open for writing, as the backend holds it (a descriptor, a handle).
using WrittenFile = void*;

// Why what is under `path` may not be replaced, empty when nothing is there
// or a regular file we may write is. The name itself is looked at: a
// symbolic link is refused, never followed.
std::string refusalOfTarget(const std::string& path);
// Creates `path` for writing, failing when anything is under the name
// (`taken` is then true), with the permissions a new file gets.
bool createNewFile(const std::string& path, WrittenFile& file, bool& taken, std::string& reason);
bool writeBytes(WrittenFile file, const void* data, std::size_t bytes, std::string& reason);
bool seekTo(WrittenFile file, std::uint64_t offset, std::string& reason);
// Puts what was written on the disk and closes the file; closed either way.
bool closeWrittenFile(WrittenFile file, std::string& reason);
// Renames `from` to `to`, replacing the regular file there if any.
bool renameOver(const std::string& from, const std::string& to, std::string& reason);
// Removes a file the writer made; nothing when it is not there.
void removeWrittenFile(const std::string& path);
// A number that differs between processes (their id).
unsigned long processNumber();

}  // namespace platform
