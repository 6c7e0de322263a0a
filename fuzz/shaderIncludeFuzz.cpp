// Shader folders: the input is a folder of files, each introduced by a line
// "=== NAME" (the text before the first such line is the stage "s"). Whatever
// the bytes, joining ends with a stage within the limits or one line naming
// the fault, every line of the result is placed in a file that went into it,
// and placing a log by that map stays within the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "shaders/shaderJoin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> folder;
  std::string name = "s";
  std::size_t at = 0;
  while (true) {
    const std::size_t next = input.find("\n=== ", at);
    folder[name] = input.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    if (next == std::string::npos) break;
    const std::size_t nameEnd = input.find('\n', next + 5);
    name = input.substr(next + 5, nameEnd == std::string::npos ? std::string::npos : nameEnd - next - 5);
    if (nameEnd == std::string::npos) break;
    at = nameEnd + 1;
  }
  int reads = 0;
  const ShaderFileReader reader = [&](const std::string& file, std::string& text, std::string& reason) {
    if (!isSafeShaderName(file)) std::abort();  // the joiner asks for nothing outside the folder
    ++reads;
    const auto found = folder.find(file);
    if (found == folder.end()) return reason = "cannot be opened", false;
    text = found->second;
    return true;
  };
  JoinedShader joined;
  std::string error;
  if (!joinShader("s", reader, joined, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (joined.text.size() > maxJoinedShaderBytes || reads > maxShaderFilesPerStage ||
      joined.files.size() > static_cast<std::size_t>(maxShaderFilesPerStage))
    std::abort();
  std::size_t lines = 0;
  for (char c : joined.text) lines += c == '\n';
  if (lines != joined.lineFile.size() || lines != joined.lineNumber.size()) std::abort();
  for (std::size_t k = 0; k < lines; ++k)
    if (joined.lineFile[k] >= joined.files.size() || joined.lineNumber[k] < 1) std::abort();
  std::string first;
  mapShaderLog(joined, input.substr(0, 4096), static_cast<int>(size % 4), &first);
  return 0;
}
