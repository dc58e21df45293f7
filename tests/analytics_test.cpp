// The analytics events file: the daily-check controller's start initialises the SDK, a level
// button sends the level-start event and the level outcome the level-complete event, each one
// JSON line appended to the data folder's file. Before the initialisation events are dropped.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/json.h"
#include "platform/log.h"
#include "play/play_hooks.h"
#include "progress_fixture.h"

using namespace brim;
using brim::test::GameFixture;

namespace {

// Plays the start of a real game and reads back what it wrote to the events file. The fixture
// resets the analytics state around each game, the test taps its way to level 1 and reports a win,
// and readEvents() turns each line of the file into a record to compare in order.
struct Line {
  std::string event, status, progression01, progression02, time;
  int score = -1;
  // Names each member's JSON key for the parser, so the strings must match the keys in the file.
  template <class V>
  void fields(V& v) {
    v("event", event);
    v("status", status);
    v("progression01", progression01);
    v("progression02", progression02);
    v("score", score);
    v("time", time);
  }
};

std::vector<Line> readEvents() {
  std::vector<Line> out;
  // If the file does not exist the loop never runs and the result is empty, which the check before
  // initialisation accepts.
  std::ifstream in(analytics::eventsFile());
  for (std::string text; std::getline(in, text);) {
    auto line = fromJson<Line>(text);
    // A line that does not parse fails the test but is skipped, so the rest are still read.
    EXPECT_TRUE(line.has_value()) << text;
    if (line) out.push_back(*line);
  }
  return out;
}

class Analytics : public GameFixture {
 protected:
  void SetUp() override {
    // Reset before the game is set up, so no initialised state is carried in from an earlier test.
    analytics::reset();
    GameFixture::SetUp();
  }
  void TearDown() override {
    GameFixture::TearDown();
    analytics::reset();
  }
};

TEST_F(Analytics, InitialisationThenLevelStartAndLevelCompleteAreAppended) {
  {
    log::Capture log;
    // Sent too early on purpose. Were it queued instead of dropped, the final count would be 4,
    // not 3.
    analytics::progressionEvent(analytics::ProgressionStatus::Start, "1.0.0", "1");
    EXPECT_TRUE(log.contains(analytics::kNotInitializedLog));
    EXPECT_TRUE(readEvents().empty()) << "dropped before the initialisation";
  }
  startGame();
  ASSERT_TRUE(run().until([&] { return engine().activeScene().name == scenes::kMainMenu; }, kSplashSeconds + 1));
  run().frames(2);
  EXPECT_TRUE(analytics::initialized());
  tap(named("PlayButton"));
  run().frames(2);
  tap(named("LevelContainer")->findChild("1"));
  run().frames(2);
  // Raises the level outcome directly, with 3 as its score, instead of playing the level.
  play_hooks::call(play_hooks::levelCompleted, device::appVersion(), std::string("1"), 3);

  std::vector<Line> events = readEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].event, "initialize");
  EXPECT_EQ(events[1].event, "progression");
  EXPECT_EQ(events[1].status, "Start");
  EXPECT_EQ(events[1].progression01, device::appVersion());
  EXPECT_EQ(events[1].progression02, "1");
  EXPECT_EQ(events[2].status, "Complete");
  EXPECT_EQ(events[2].progression02, "1");
  EXPECT_EQ(events[2].score, 3);
  // The date takes 10 characters, the T 1, the time 8 and the Z 1, which makes 20.
  EXPECT_EQ(events[2].time.size(), 20u) << "UTC, 2025-03-07T10:15:00Z";
}

}  // namespace
