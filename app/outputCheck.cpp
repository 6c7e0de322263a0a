#include "app/outputCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

std::string cannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write '" + path + "': " + reason;
}

std::string errnoReason() { return errno ? std::strerror(errno) : "it does not open for writing"; }

}  // namespace

std::optional<std::string> checkOutputWritable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  if (code && status.type() != fs::file_type::not_found) return cannotWrite(path, code.message());
  if (status.type() == fs::file_type::directory) return cannotWrite(path, "it is a folder");
  const bool exists = status.type() != fs::file_type::not_found;
  if (exists && status.type() != fs::file_type::regular) return std::nullopt;
  // Appending changes nothing in a file that is there, and creates the one
  // that is not, which goes again at once.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return cannotWrite(path, errnoReason());
  std::fclose(file);
  if (!exists) fs::remove(path, code);
  return std::nullopt;
}
