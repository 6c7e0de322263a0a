/*
 * Tests the GL function table that loadGlFunctions fills: its names at fixed positions, every
 * entry resolving on Mesa, and the window-system counterparts. lookupMissing stands in for the
 * platform lookup. It records each name it is asked for in `asked` and returns null for the names
 * in missingNames, so a test can see where loading stopped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl/glFunctions.h"
#include "platform/platform.h"
#include "tests/support/headlessGl.h"

namespace {

TEST(GlFunctionsTest, TableHasTheNamesInOrder) {
  EXPECT_STREQ(glFunctionNames[0], "wglCreateContextAttribsARB");
  EXPECT_STREQ(glFunctionNames[3], "glDeleteVertexArrays");
  EXPECT_STREQ(glFunctionNames[63], "glGenerateMipmap");
  EXPECT_STREQ(glFunctionNames[124], "glGetnTexImageARB");
}

TEST(GlFunctionsTest, EveryEntryResolvesOnMesa) {
  ASSERT_TRUE(useHeadlessGl());
  // The table is read as consecutive pointers, one for each name in glFunctionNames.
  void* const* entries = reinterpret_cast<void* const*>(&glFunctionTable);
  for (int i = 0; i < glFunctionCount; ++i) EXPECT_NE(entries[i], nullptr) << glFunctionNames[i];
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  EXPECT_GE(major, 4);
}

// These are shared between lookupMissing and the test that sets them before calling
// loadGlFunctions.
std::vector<std::string> asked;
const char* missingNames[2];

void* lookupMissing(const char* name) {
  asked.push_back(name);
  // Both slots of missingNames are compared, so both must be set before a load uses this lookup.
  for (const char* missing : missingNames)
    if (std::strcmp(name, missing) == 0) return nullptr;
  return platform::getProcAddress(name);
}

TEST(GlFunctionsTest, FirstMissingNameStopsTheLoadAndLaterNamesAreNotTried) {
  ASSERT_TRUE(useHeadlessGl());
  missingNames[0] = "glDebugMessageControlARB";
  missingNames[1] = "glGetnTexImageARB";
  asked.clear();
  GlLoadResult result = loadGlFunctions(lookupMissing);
  EXPECT_FALSE(result.ok);
  EXPECT_STREQ(result.missingName, "glDebugMessageControlARB");
  // With 121 names asked and the last one the missing name, the load stopped at index 120.
  // glGetnTexImageARB, at 124, was never tried.
  EXPECT_EQ(asked.size(), 121u);
  EXPECT_EQ(asked.back(), "glDebugMessageControlARB");
  // Restore the real table for the other tests of this process.
  ASSERT_TRUE(loadGlFunctions().ok);
}

TEST(GlFunctionsTest, WindowSystemCounterpartsWork) {
  ASSERT_TRUE(useHeadlessGl());
  const int pixelAttributes[] = {platform::wgl::colorBits, 32, platform::wgl::depthBits, 24, 0};
  int formats[8];
  unsigned count = 0;
  ASSERT_TRUE(wglChoosePixelFormatARB(nullptr, pixelAttributes, nullptr, 8, formats, &count));
  EXPECT_GE(count, 1u);
  const int contextAttributes[] = {platform::wgl::contextMajorVersion,
                                   4,
                                   platform::wgl::contextMinorVersion,
                                   3,
                                   platform::wgl::contextProfileMask,
                                   platform::wgl::contextCompatibilityProfileBit,
                                   0};
  EXPECT_NE(wglCreateContextAttribsARB(nullptr, nullptr, contextAttributes), nullptr);
  EXPECT_TRUE(wglSwapIntervalEXT(0));
}

}  // namespace
