// Build tool: writes docs/programs.md, the Markdown form of the player's
// --list-programs, so that the page and the player say the same.
//   programDocs OUTPUT.md
#include <cstdio>
#include <string>

#include "app/reference.h"
#include "tools/toolMessages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    toolSay("usage", "programDocs OUTPUT.md");
    return 2;
  }
  const std::string text = programListMarkdown();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    toolSay("programDocs", "cannot write %s", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) {
    toolSay("programDocs", "cannot write %s", argv[1]);
    return 1;
  }
  return 0;
}
