// An exhausted heap while the graph is built is a start-up failure: one line
// and exit code 1, never a null that a later read or write goes past.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "graph/dynArray.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "show/shippedProject.h"
#include "tests/support/allocationCounter.h"

namespace {

struct RefusedAllocation {
  const char* name;
  std::size_t refuseFrom;
  std::function<void()> run;
  const char* message;
};

TEST(AllocationFailureDeathTest, EndsThePlayerWithOneLine) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  const RefusedAllocation cases[] = {
      {"graph", sizeof(NodeGraph), [] { createGraph(); }, "out of memory: 1 x [0-9]+ bytes for the node graph\n"},
      // Every node of the show fails: each one used to be read into one shared stand-in.
      {"nodes", sizeof(Node),
       [] {
         createGraph();
         loadProjectFrom(shippedProjectStreams(), nullptr);
       },
       "out of memory: 1 x [0-9]+ bytes for a node\n"},
      {"array growth", 64,
       [] {
         DynArray<int32_t> array;
         for (int32_t k = 0; k < 100; ++k) array.push(k);
       },
       "out of memory: 16 x 4 bytes for a growable array\n"},
  };
  for (const RefusedAllocation& c : cases) {
    EXPECT_EXIT(
        {
          allocationFailure::refuseFrom(c.refuseFrom);
          c.run();
          allocationFailure::refuseFrom(0);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), std::string("brantivo: ") + c.message)
        << c.name;
  }
}

}  // namespace
