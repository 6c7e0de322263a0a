/*
 * Opens one headless window and loads the GL function table once per process, keeping the outcome
 * in a static so later calls return it without trying again.
 */
#include "tests/support/headlessGl.h"

#include <gtest/gtest.h>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "platform/platform.h"

bool useHeadlessGl(int width, int height) {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state == 0) {
    platform::WindowRequest request;
    request.backend = platform::Backend::Headless;
    request.width = width;
    request.height = height;
    std::string error;
    // Marked failed before trying, so a failure at either step is kept, and later calls neither
    // retry nor report it again.
    state = -1;
    if (!platform::openWindow(request, error)) {
      ADD_FAILURE() << error;
    } else {
      const GlLoadResult loaded = loadGlFunctions();
      if (loaded.ok) {
        setDisplayMode(width, height);
        state = 1;
      } else {
        ADD_FAILURE() << "GL functions: " << (loaded.missingName ? loaded.missingName : loaded.problem);
      }
    }
  }
  return state == 1;
}
