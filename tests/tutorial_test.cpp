// Level 1's tutorial hand on the shipped level: it traces the level's own hint line at a pace a
// new player can follow, and the line it traces, copied stroke for stroke, fills the glass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/render.h"
#include "platform/time.h"
#include "play_fixture.h"

namespace brim::testing {
namespace {

float distanceToPolyline(Vec2 p, const std::vector<Vec2>& line) {
  float best = 1e9f;
  for (std::size_t i = 1; i < line.size(); ++i) {
    Vec2 a = line[i - 1], ab = line[i] - a;
    float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f) : 0;
    best = std::min(best, distance(p, a + ab * t));
  }
  return best;
}

TEST(TutorialHand, TracesTheHintLineSlowlyAndWhatItTracesWins) {
  LevelSessionDef def;
  def.level = 1;
  auto session = std::make_unique<LevelSession>(def);
  ASSERT_TRUE(session->ok()) << session->error();
  const std::vector<Vec2> hint = session->hint();
  ASSERT_GE(hint.size(), 2u);
  Entity* animation = session->engine().find("Animation");
  ASSERT_NE(animation, nullptr) << "shown on level 1";
  Entity* hand = animation->findChild("Hand");
  ASSERT_NE(hand, nullptr);

  // One whole pass and the start of the next, frame by frame.
  std::vector<Vec2> tip;
  float fastest = 0;
  int restarts = 0;
  for (int i = 0; i < 60 * 9 / 2; ++i) {
    session->runner().frame();
    Vec2 p = hand->position().xy();
    if (!tip.empty()) {
      // Back at the start for the next pass: a jump, not a stroke.
      if (distance(p, tip.back()) > 0.5f) ++restarts;
      else fastest = std::max(fastest, distance(p, tip.back()) / deltaTime());
    }
    tip.push_back(p);
  }
  for (Vec2 p : tip) ASSERT_LT(distanceToPolyline(p, hint), 0.01f) << "off the hint line at " << p.x << ", " << p.y;
  EXPECT_LT(distance(tip.front(), hint.front()), 0.05f);
  auto reached = [&](Vec2 q) {
    return std::any_of(tip.begin(), tip.end(), [&](Vec2 p) { return distance(p, q) < 0.01f; });
  };
  EXPECT_TRUE(reached(hint.back())) << "the hand draws the whole line";
  EXPECT_LE(fastest, 1.5f) << "world units a second: slow enough to follow";
  EXPECT_GE(fastest, 0.5f);
  EXPECT_EQ(restarts, 1) << "after a rest it starts again";
  auto* trace = animation->findChild("Trace")->get<LineRenderer>();
  ASSERT_NE(trace, nullptr);
  EXPECT_GE(trace->pointCount(), 2);

  // The player copies one pass of the hand: the level is won.
  std::vector<Vec2> stroke;
  for (Vec2 p : tip) {
    if (!stroke.empty() && distance(p, stroke.back()) < 1e-4f) {
      if (distance(p, hint.back()) < 0.01f) break;  // the pass is over: the hand rests at the end
      continue;
    }
    stroke.push_back(p);
  }
  ASSERT_GE(stroke.size(), 10u);
  StrokePlayer player(session->runner());
  PlayResult result = player.play(stroke);
  EXPECT_EQ(result.outcome, "won") << result.json();
  EXPECT_FALSE(animation->activeSelf()) << "hidden at the first touch";
}

}  // namespace
}  // namespace brim::testing
