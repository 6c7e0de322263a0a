/*
 * Both functions hand the shared joiner a reader that loads each named file as raw bytes from the
 * shader folder, and only on success move the joined text into `joined`; on failure `joined` keeps
 * whatever it held.
 */
#include "tools/shaderIncludes.h"

#include <fstream>
#include <sstream>

#include "shaders/shaderJoin.h"

namespace {

ShaderFileReader folderReader(const std::string& dir) {
  return [dir](const std::string& name, std::string& text, std::string& reason) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    // The comma expression stores the reason and yields false, so the lambda returns bool on both
    // paths.
    if (!in) return reason = "cannot be read", false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
  };
}

}  // namespace

bool joinShaderText(const std::string& shaderDir, const std::string& text, std::string& joined, std::string& error) {
  JoinedShader result;
  if (!joinShaderText("(text)", text, folderReader(shaderDir), result, error)) return false;
  joined = std::move(result.text);
  return true;
}

bool joinShaderSource(const std::string& shaderDir, const std::string& fileName, std::string& joined,
                      std::string& error) {
  JoinedShader result;
  if (!joinShader(fileName, folderReader(shaderDir), result, error)) return false;
  joined = std::move(result.text);
  return true;
}
