#include "tools/shaderIncludes.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool expand(const std::string& dir, const std::string& text, const std::string& origin, std::set<std::string>& seen,
            std::string& out, std::string& error, int depth) {
  if (depth > 16) {
    error = origin + ": includes nest too deeply";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 8, "#include") != 0) {
      out += line;
      out += '\n';
      continue;
    }
    const auto open = line.find('"', first);
    const auto close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) {
      error = origin + ":" + std::to_string(number) + ": malformed #include";
      return false;
    }
    const std::string name = line.substr(open + 1, close - open - 1);
    if (!seen.insert(name).second) continue;
    std::string included;
    if (!readFile(dir + "/" + name, included)) {
      error = origin + ":" + std::to_string(number) + ": cannot read " + name;
      return false;
    }
    if (!expand(dir, included, name, seen, out, error, depth + 1)) return false;
  }
  return true;
}

}  // namespace

bool joinShaderText(const std::string& shaderDir, const std::string& text, std::string& joined, std::string& error) {
  std::set<std::string> seen;
  joined.clear();
  return expand(shaderDir, text, "(text)", seen, joined, error, 0);
}

bool joinShaderSource(const std::string& shaderDir, const std::string& fileName, std::string& joined,
                      std::string& error) {
  std::string text;
  if (!readFile(shaderDir + "/" + fileName, text)) {
    error = "cannot read " + fileName;
    return false;
  }
  std::set<std::string> seen;
  joined.clear();
  if (!expand(shaderDir, text, fileName, seen, joined, error, 0)) return false;
  if (joined.rfind("#version 430", 0) != 0) {
    error = fileName + ": a stage must begin with #version 430";
    return false;
  }
  return true;
}
