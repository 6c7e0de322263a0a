/*
 * Entry point for the golden tests. Google Test removes its own flags first, and every argument
 * left must be one of this program's three options, or it exits with 2. The options are kept in
 * namespace variables that regeneratingGoldens and goldenSelected read during RUN_ALL_TESTS.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "show/loadedShow.h"
#include "tests/golden/goldenOptions.h"

namespace {
bool regenerate = false;
std::string only;  // comma-separated names; empty selects every golden
}  // namespace

bool regeneratingGoldens() { return regenerate; }

bool goldenSelected(const std::string& name) {
  // Wrapping both sides in commas matches whole names only: only = "fade-in,fade-out" selects
  // "fade-in" but not "fade".
  return only.empty() || ("," + only + ",").find("," + name + ",") != std::string::npos;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed the arguments it understood, so anything unknown here is an
  // error.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--regenerate-goldens") == 0) {
      regenerate = true;
    } else if (std::strncmp(argv[i], "--only=", 7) == 0) {
      only = argv[i] + 7;
    } else if (std::strncmp(argv[i], "--show=", 7) == 0) {
      std::string error;
      // The show is chosen before any test runs, so the shipped-show goldens are drawn from it.
      if (!chooseShowFile(argv[i] + 7, error)) {
        std::fprintf(stderr, "golden_tests: %s\n", error.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "golden_tests: unknown option '%s'\n", argv[i]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
