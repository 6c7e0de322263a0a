// The golden test program's own options:
//   --regenerate-goldens   rewrite the reviewed frames instead of comparing
//                          with them (never the default);
//   --only=NAME[,NAME...]  render only these goldens (for a quick check);
//   --show=FILE            draw them from this show file (an absolute path)
//                          instead of the embedded show.
#pragma once

#include <string>

bool regeneratingGoldens();
// True when the golden of this name is to be rendered in this run.
bool goldenSelected(const std::string& name);
