#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/loadingScreen.h"
#include "gl/glFunctions.h"
#include "graph/graph.h"
#include "platform/platform.h"
#include "programs/programs.h"
#include "tests/support/headlessGl.h"

namespace {

std::vector<std::pair<uint32_t, uint32_t>> pictures;  // (step, steps) of each picture drawn
int quitsLeftWaiting = 0;

// Every picture is shown with a quit request waiting, as an Escape pressed
// during loading leaves one; the picture's own pump must take it.
void pictureWithEscapeWaiting(uint32_t step, uint32_t steps) {
  platform::postQuitMessage();
  showLoadingProgress(step, steps);
  pictures.emplace_back(step, steps);
  platform::Message message;
  if (platform::peekMessage(message)) ++quitsLeftWaiting;
}

// Start-up builds the library with the loading screen: one picture after each
// of the 48 programs, then 24 closing pictures, each followed by the message
// pump, so an Escape during loading is taken there and leaves nothing for the
// frame loop.
TEST(LoadingSequenceTest, FortyEightAndTwentyFourPicturesEachFollowedByThePump) {
  ASSERT_TRUE(useHeadlessGl());
  createLoadingFont();
  createGraph();
  buildAllPrograms(pictureWithEscapeWaiting);
  ASSERT_EQ(pictures.size(), 72u);
  for (uint32_t p = 0; p < 48; ++p) EXPECT_EQ(pictures[p], std::make_pair(p, 48u));
  for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(pictures[48 + k], std::make_pair(60 + 3 * k, 60u));
  EXPECT_EQ(quitsLeftWaiting, 0) << "pictures whose pump left the quit request waiting";
  platform::Message message;
  EXPECT_FALSE(platform::peekMessage(message)) << "nothing waits for the frame loop";
  destroyGraph();
}

}  // namespace
