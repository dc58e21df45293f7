// The frame loop's fixed steps: 0.02 s of scaled game time each, at most 8 a frame, and the time
// of a longer frame dropped rather than carried into the frames after it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"
#include "platform/time.h"

using namespace brim;

namespace {

// Counts its physics steps.
class StepCounter : public Component {
 public:
  void fixedUpdate() override { ++steps; }
  int steps = 0;
};

struct Frame {
  float seconds;     // the frame's real length
  int steps;         // physics steps it must run
  float timeScale = 1;
};

TEST(FrameLoop, FixedStepsOverUnevenFramesAreCappedAtEightAndTheRestDropped) {
  Engine e;
  auto* counter = e.create("counter")->add<StepCounter>();
  e.frame(0);  // the start step
  ASSERT_EQ(counter->steps, 0);
  // The accumulator's content after each frame is in the comment (seconds of game time).
  const std::vector<Frame> frames = {
      {0.005f, 0},        // .005
      {0.013f, 0},        // .018
      {0.030f, 2},        // .048 -> .008
      {0.500f, 8},        // capped at .16: .168 -> .008; the other .34 s are dropped
      {0.0167f, 1},       // .0247 -> .0047 (a 60 Hz frame after the long one: one step, not more)
      {0.041f, 2},        // .0457 -> .0057
      {0.0f, 0},          // .0057
      {1.000f, 8},        // .1657 -> .0057
      {0.020f, 1},        // .0257 -> .0057
      {0.019f, 1},        // .0247 -> .0047
      {0.001f, 0},        // .0057
      {0.040f, 1, 0.5f},  // half speed: .0257 -> .0057
      {0.500f, 0, 0.0f},  // time stands still: no steps however long the frame
      {0.100f, 8, 2.0f},  // double speed: .2 capped at .16: .1657 -> .0057
      {0.050f, 2},        // .0557 -> .0157
  };
  double expectedTime = gameTime();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    setTimeScale(frames[i].timeScale);
    const int before = counter->steps;
    e.frame(frames[i].seconds);
    EXPECT_EQ(counter->steps - before, frames[i].steps);
    expectedTime += std::min(frames[i].seconds * frames[i].timeScale, 0.16f);
    EXPECT_NEAR(gameTime(), expectedTime, 1e-5) << "game time advances by the capped frame length";
  }
  setTimeScale(1);
}

TEST(FrameLoop, ALowerCapHoldsTheStepsAndDropsTheTimeItCannotRun) {
  Engine e;
  e.maxFixedSteps = 2;
  auto* counter = e.create("counter")->add<StepCounter>();
  e.frame(0);
  e.frame(0.3f);  // 15 steps' worth: 2 run, the rest is dropped
  EXPECT_EQ(counter->steps, 2);
  e.frame(0.02f);
  EXPECT_EQ(counter->steps, 3);
}

}  // namespace
