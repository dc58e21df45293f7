// The soak run: level after level in one engine, by their hints, with the memory and the slowest
// frame it reports; and `brimlet soak`'s arguments.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "tools/cli.h"
#include "tools/soak.h"

using namespace brim;

// Runs the soak over small level ranges, first playing and then only loading, and checks its
// totals, visiting order and error text; a second test feeds malformed options to the command.
TEST(Soak, PlaysLevelAfterLevelInOneEngineAndReports) {
  log::Capture quiet;
  SoakResult played = runSoak({.first = 1, .last = 3, .cycles = 2});
  ASSERT_TRUE(played.error.empty()) << played.error;
  // Both ends of the range count: levels 1 to 3 over 2 cycles make 3 * 2 = 6 loads.
  EXPECT_EQ(played.loads, 6);
  EXPECT_EQ(played.won, 6) << "the hint wins each level, also on its second load";
  EXPECT_GT(played.rssAfter10KiB, 0);
  EXPECT_GE(played.peakRssKiB, played.rssLastKiB);
  EXPECT_GT(played.slowestFrameMs, 0);
  EXPECT_GE(played.slowestLevel, 1);
  EXPECT_LE(played.slowestLevel, 3);

  std::vector<int> order;
  SoakResult loaded = runSoak({.first = 2, .last = 4, .cycles = 2, .play = false},
                              [&](int, int level, long) { order.push_back(level); });
  EXPECT_EQ(loaded.won, 0);
  // The whole range is walked before a level repeats, so each later load follows a different
  // level.
  EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 2, 3, 4}));
  EXPECT_FALSE(runSoak({.first = 1, .last = 100000}).error.empty()) << "beyond the database";
}

TEST(Soak, BadArgumentsAreUsageErrors) {
  // A reversed range, a non-number, a range starting at 0 and zero cycles.
  for (std::vector<std::string> args : {std::vector<std::string>{"--levels", "5-3"}, {"--levels", "x"},
                                        {"--levels", "0-2"}, {"--cycles", "0"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::runCommand(soakCommand(), args), cli::kUsageError);
    // Ends the capture, its text unused; GoogleTest aborts if the next pass starts another while
    // one is active.
    testing::internal::GetCapturedStderr();
  }
}
