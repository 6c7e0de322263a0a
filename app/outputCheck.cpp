/*
 * Turns the platform's reason a path cannot be written into one error line, or nothing.
 */
#include "app/outputCheck.h"

#include "platform/outputFile.h"

std::optional<std::string> checkOutputWritable(const std::string& path) {
  const std::string reason = platform::whyNotWritable(path);
  if (reason.empty()) return std::nullopt;
  return "cannot write '" + path + "': " + reason;
}
