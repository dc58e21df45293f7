// The play controller headless with real Box2D: level start, ink, sampling, segments and their
// polylines, blocked drawing across an obstacle, the release and the physics start, and the
// outcome steps (water loss, level over, reload). The pointer goes through the input path.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "drawing_fixture.h"
#include "play/line_parts.h"
#include "play/play_hooks.h"
#include "state/keys.h"

using namespace brim;
using namespace brim::test;

namespace {

// Connects a hook for the length of a test.
template <class F>
struct HookGuard {
  // A reference to the caller's hook, not a copy. The guard must end before the hook does, and it
  // leaves the hook empty instead of putting an earlier function back.
  F& hook;
  HookGuard(F& h, F fn) : hook(h) { hook = std::move(fn); }
  ~HookGuard() { hook = nullptr; }
};

// Children that are no longer alive can still be listed, so they are filtered out. The order of
// children() is kept, which lets the tests treat back() as the newest segment and an index as a
// place along the line.
std::vector<Entity*> liveChildren(Entity* e) {
  std::vector<Entity*> out;
  for (Entity* c : e->children())
    if (c->alive()) out.push_back(c);
  return out;
}

// An unset reference counts as hidden. This reads the image's own active flag and does not look at
// its parents.
bool shown(const Ref<Image>& img) { return img.get() && img->entity().activeSelf(); }

// The world position of a segment's two ends (centre -/+ half its box along its right axis).
std::pair<Vec2, Vec2> ends(Entity* segment) {
  // Takes the box to be centred on the entity. A segment at x = -1.95 with a 0.04 long box and no
  // rotation gives -1.97 and -1.93; the second end is the one towards the drawing direction.
  Vec2 c = segment->position().xy();
  Vec2 half = segment->right() * (segment->get<BoxCollider>()->size().x / 2);
  return {c - half, c + half};
}

// Tests on this fixture get a scene that has already started. Those that must set the level or the
// preferences first use a plain TEST and start a DrawingScene of their own.
class PlayDrawing : public testing::Test {
 protected:
  void SetUp() override { s.start(); }
  GameManager* gm() { return s.gm(); }
  float ink() { return gm()->ink(); }
  // Null as long as no stroke has been started, for example after a touch that landed on a button.
  Entity* line() { return gm()->currentLine.get(); }

  // Draws from (-2, 0) to the right into the fixed block until drawing is blocked.
  void drawIntoBlock() {
    // Steps of 0.05 are longer than the 0.02 sampling distance, so the moves keep adding points
    // until the block's left face at x = -0.5 gets in the way. canCreate is true while drawing is
    // blocked, and the loop stops there with the finger still at the block.
    s.down({-2, 0});
    for (float x = -1.95f; x < 0.4f && !gm()->canCreate; x += 0.05f) s.moveTo({x, 0});
    ASSERT_TRUE(gm()->canCreate) << "the stroke never got blocked";
  }

  DrawingScene s;
};

TEST(PlayDrawingStart, LevelStartFreezesRevealsNothingAndPreparesTheHud) {
  // The preference works in reverse: 0 leaves the pencil's sound on and 1 turns it off.
  // Preferences and level are written before start(), because the values checked below are taken
  // up while the level starts.
  for (int sfx : {0, 1}) {
    DrawingScene s;
    prefs().setInt(keys::Coins, 42);
    prefs().setInt(keys::SFX, sfx);
    s.data->currentLevel = 7;
    s.start();
    GameManager* gm = s.gm();
    ASSERT_NE(gm, nullptr);

    EXPECT_EQ(gm->Glass.get(), s.find("Glass"));
    // The glass and the loose obstacle are held static and the tap is off until the first released
    // line starts the physics.
    EXPECT_EQ(s.find("Glass")->get<RigidBody>()->type(), BodyType::Static);
    ASSERT_EQ(gm->Obs.size(), 1u);
    EXPECT_EQ(s.find("Loose")->get<RigidBody>()->type(), BodyType::Static);
    ASSERT_EQ(gm->waterTap.size(), 1u);
    EXPECT_FALSE(s.find("Tap")->get<ParticleGenerator>()->enabled());
    ASSERT_EQ(gm->Hint.size(), 1u);
    EXPECT_FALSE(s.find("HintLine")->activeSelf());
    ASSERT_NE(GlassFill::instance, nullptr);
    ASSERT_EQ(GlassFill::instance->Hints.size(), 1u);
    EXPECT_EQ(GlassFill::instance->Hints[0].get(), s.find("HintLine"));
    EXPECT_FALSE(s.find("Pencil")->activeSelf());
    EXPECT_EQ(s.find(kCoinCountName)->get<Label>()->text(), "42");
    for (const char* wall : {"WallL", "WallR"}) {
      auto* edge = s.find(wall)->get<EdgeCollider>();
      EXPECT_EQ(edge->offset(), (Vec2{-0.02f, 0}));
      EXPECT_FLOAT_EQ(edge->edgeRadius(), 0.015f);
    }
    EXPECT_EQ(gm->lineMaterial->color, gm->lineColor);
    EXPECT_EQ(s.find("Pencil")->get<AudioSource>()->enabled(), sfx == 0);
    EXPECT_TRUE(s.find(kAnimationName)->activeSelf()) << "the tutorial stays until the first touch";
    EXPECT_FLOAT_EQ(gm->ink(), 1);
  }
}

TEST_F(PlayDrawing, InkFallsByOneTwentyFifthPerUnitOverFreeSpaceAndNotOverColliders) {
  s.stroke({{-2.5f, 2.5f}, {2.5f, 2.5f}});
  // Five units of travel at 1/25 per unit cost 0.2, which leaves 0.8.
  EXPECT_NEAR(ink(), 1 - 5.0f / 25, 1e-4f);
  // The expected text is worked out from the actual ink, since 0.8 lies right on a whole percent
  // and a tiny rounding error would make the floor 79 instead of 80.
  int q = static_cast<int>(std::floor(ink() * 100));
  EXPECT_EQ(gm()->PenPercent->text(), std::to_string(q) + " %");
  EXPECT_FLOAT_EQ(GlassFill::instance->penCapacity, ink());

  // Over the block: no ink, no points, no pencil.
  float before = ink();
  // Both ends of this stroke lie inside the block, so the finger is over a collider from the press
  // on.
  s.down({-0.3f, 0});
  s.dragTo({0.3f, 0.2f});
  EXPECT_FLOAT_EQ(ink(), before);
  EXPECT_TRUE(gm()->listPoint.empty());
  EXPECT_FALSE(s.find("Pencil")->activeSelf());
  s.release();
  // The one line here is the free stroke from the start of the test.
  EXPECT_EQ(gm()->listLine.size(), 1u) << "the empty stroke over the block released nothing";
}

TEST_F(PlayDrawing, TwentyFiveUnitsUseTheWholeInkAndThenNothingMoreIsDrawn) {
  s.down({-2.5f, 2.5f});
  // A zigzag of six passes, each 5 across and 0.3 down, so about 5.009 long. Five passes already
  // come to about 25.04 units, just over what the ink allows, and the sixth gives a margin.
  for (int pass = 0; pass < 6; ++pass) s.dragTo({pass % 2 == 0 ? 2.5f : -2.5f, 2.5f - 0.3f * (pass + 1)});
  EXPECT_FLOAT_EQ(ink(), 0);
  EXPECT_EQ(gm()->PenPercent->text(), "0 %");
  EXPECT_FALSE(shown(gm()->Star1) || shown(gm()->Star2) || shown(gm()->Star3));
  EXPECT_FALSE(s.find("Pencil")->activeSelf());
  // Counts taken with the ink at zero, to show that the next drag adds neither points nor
  // segments.
  std::size_t points = gm()->listPoint.size();
  std::size_t segments = liveChildren(line()).size();
  s.dragTo({0, 4});
  EXPECT_EQ(gm()->listPoint.size(), points);
  EXPECT_EQ(liveChildren(line()).size(), segments);
  s.release();
  ASSERT_EQ(gm()->listLine.size(), 1u) << "lifting still releases what was drawn";
  EXPECT_NE(gm()->listLine[0]->get<RigidBody>(), nullptr);
}

TEST(PlayDrawingInk, StarsGoAtTheirThresholdsAndThePercentShowsWholeNumbers) {
  struct Case {
    float ink;
    const char* text;
    bool star3, star2, star1;
  };
  // The cases come in pairs around 0.75, 0.5 and 0.25: the higher one keeps the star, the lower
  // one loses it. The percent is cut, not rounded: 0.7455 is 74.55 percent and shows as 74.
  for (Case c : {Case{0.7501f, "75 %", true, true, true}, Case{0.7455f, "74 %", false, true, true},
                 Case{0.5005f, "50 %", false, true, true}, Case{0.4905f, "49 %", false, false, true},
                 Case{0.2505f, "25 %", false, false, true}, Case{0.2405f, "24 %", false, false, false}}) {
    DrawingScene s;
    s.start();
    GameManager* gm = s.gm();
    // Setting the slider directly stands in for a long stroke. The small move that follows costs
    // 0.001 / 25, so the tightest case goes from 0.7501 to 0.75006 and still counts as 75 percent.
    gm->PenCapacity->setValue(c.ink);
    s.down({-2, 2});
    s.moveTo({-2.001f, 2});  // charges 0.00004
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gm->PenPercent->text(), c.text);
    EXPECT_EQ(shown(gm->Star3), c.star3);
    EXPECT_EQ(shown(gm->Star2), c.star2);
    EXPECT_EQ(shown(gm->Star1), c.star1);
  }
}

TEST_F(PlayDrawing, ThePencilFollowsTheFingerAndHidesAtOneHundredthOfInk) {
  Entity* pencil = s.find("Pencil");
  auto* wobble = pencil->get<TrignometricRotation>();
  s.down({-2, 2});
  s.moveTo({-1.9f, 2});
  EXPECT_TRUE(pencil->activeSelf());
  EXPECT_NEAR(pencil->position().x, -2, 1e-3f) << "shown where the finger was last frame";
  EXPECT_TRUE(wobble->enabled());
  s.moveTo({-1.9f, 2});
  EXPECT_FALSE(wobble->enabled()) << "a finger at rest stops the wobble";

  // Just below the hundredth at which the pencil hides, but still enough for 0.009 x 25 = 0.225
  // units of line. The 0.4 long drag therefore adds points at first and runs out of ink on the
  // way.
  gm()->PenCapacity->setValue(0.009f);
  std::size_t points = gm()->listPoint.size();
  s.dragTo({-1.5f, 2});
  EXPECT_FALSE(pencil->activeSelf());
  EXPECT_GT(gm()->listPoint.size(), points) << "drawing goes on until the ink is gone";
  EXPECT_LT(ink(), 0.009f);
  s.release();
  EXPECT_FALSE(pencil->activeSelf());
}

TEST_F(PlayDrawing, PointsAreSampledPastTwoHundredthsAndTheThirdPointAddsTheFirstPolyline) {
  const Vec2 p0{-2, 2};
  s.down(p0);
  ASSERT_NE(line(), nullptr);
  EXPECT_EQ(line()->name(), kLineName);
  EXPECT_TRUE(gm()->listPoint.empty());

  // Below the 0.02 limit on its own. The next move brings the sum to 0.03, and the point is placed
  // at the finger, while the press position itself is not sampled.
  s.moveTo(p0 + Vec2{0.015f, 0});
  EXPECT_TRUE(gm()->listPoint.empty()) << "0.015 of travel adds no point";
  s.moveTo(p0 + Vec2{0.03f, 0});
  ASSERT_EQ(gm()->listPoint.size(), 1u) << "the travel accumulates past 0.02";
  EXPECT_TRUE(line()->children().empty());

  // The second point, 0.04 past the first. The segment spans the points at offsets 0.03 and 0.07,
  // hence the centre at 0.05 and the box length of 0.04 checked below.
  s.moveTo(p0 + Vec2{0.07f, 0});
  ASSERT_EQ(liveChildren(line()).size(), 1u);
  Entity* first = line()->child(0);
  EXPECT_EQ(first->name(), kSegmentName);
  EXPECT_NEAR(first->position().x, p0.x + 0.05f, 1e-4f);
  EXPECT_NEAR(first->rotation(), 0, 1e-2f);
  auto* box = first->get<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->size().x, 0.04f, 1e-4f);
  EXPECT_FLOAT_EQ(box->size().y, kSegmentThickness);
  EXPECT_FALSE(box->enabled()) << "disabled until the release";
  EXPECT_EQ(first->get<LineRenderer>(), nullptr) << "the first segment has no polyline";
  EXPECT_EQ(gm()->currentColliderObject.get(), first);

  // Straight up from the second point, so the second segment stands at 90 degrees. It is the first
  // one to carry a polyline, because that runs back to the centre of the segment before it.
  s.moveTo(p0 + Vec2{0.07f, 0.05f});
  ASSERT_EQ(liveChildren(line()).size(), 2u);
  Entity* second = line()->child(1);
  EXPECT_NEAR(second->rotation(), 90, 1e-2f);
  auto* poly = second->get<LineRenderer>();
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(gm()->lines.get(), poly);
  EXPECT_NE(second->get<LineRendParent>(), nullptr);
  // This order holds just after creation; one frame later the polyline has moved to order 3.
  EXPECT_EQ(poly->sortingOrder, kSegmentCreationSortingOrder);
  EXPECT_FLOAT_EQ(poly->startWidth, 0.05f);
  EXPECT_FLOAT_EQ(poly->endWidth, 0.05f);
  EXPECT_EQ(poly->capVertices, 90);
  EXPECT_TRUE(poly->useWorldSpace);
  EXPECT_EQ(poly->startColor, gm()->lineColor);

  s.moveTo(p0 + Vec2{0.07f, 0.05f});  // at rest: the polyline settles
  EXPECT_EQ(poly->sortingOrder, 3);
  ASSERT_EQ(poly->pointCount(), 2);
  EXPECT_EQ(poly->point(0), second->position());
  EXPECT_EQ(poly->point(1), first->position()) << "from the second segment's centre to the first's";
}

TEST_F(PlayDrawing, DrawingIntoAnObstacleIsBlockedTurnsToTheFingerAndResumesWhenClear) {
  drawIntoBlock();
  Entity* l = line();
  auto segments = liveChildren(l);
  ASSERT_GE(segments.size(), 2u);
  // The block's left face is at x = -0.5. The line runs to the right, so the second end is the
  // leading one.
  for (Entity* seg : segments) EXPECT_LE(ends(seg).second.x, -0.5f + 1e-3f) << "no segment enters the block";
  Entity* last = segments.back();
  EXPECT_EQ(gm()->currentColliderObject.get(), last);
  EXPECT_EQ(gm()->currentSegmentBox.get(), last->get<BoxCollider>());
  EXPECT_NE(last->get<LookAtScript>(), nullptr);
  // A line of n segments joins n + 1 points. Had the point of the removed segment stayed, there
  // would be n + 2, and the line would later continue from inside the block.
  EXPECT_EQ(gm()->listPoint.size(), segments.size() + 1) << "the removed segment's point is gone too";

  // Held as a Ref, which turns false once the entity is destroyed; a raw pointer could not be
  // tested for that after the line resumes.
  Ref<Entity> predict = gm()->TemLine;
  ASSERT_TRUE(predict);
  EXPECT_EQ(predict->name(), kPredictLineName);
  auto* poly = predict->get<LineRenderer>();
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(gm()->lines.get(), poly);
  EXPECT_EQ(poly->sortingOrder, kPredictSortingOrder);
  EXPECT_FLOAT_EQ(poly->startColor.a, 0.5f);
  EXPECT_FLOAT_EQ(poly->endColor.a, 0.5f);
  EXPECT_FLOAT_EQ(poly->startColor.b, gm()->lineColor.b);
  EXPECT_FLOAT_EQ(poly->startWidth, 0.05f);
  EXPECT_EQ(poly->capVertices, 90);

  // Still inside the block: the last segment faces the finger, the prediction line follows it, and
  // nothing is charged.
  float inkAtBlock = ink();
  Vec2 lastCentre = last->position().xy();
  // The expected angle is measured from the segment's centre, not from its end. With the centre at
  // (-0.6, 0), for example, the finger at (0, 0.3) gives atan2(0.3, 0.6), about 26.6 degrees.
  for (Vec2 finger : {Vec2{0, 0.3f}, Vec2{0.2f, -0.25f}}) {
    s.moveTo(finger);
    EXPECT_TRUE(gm()->canCreate);
    EXPECT_NEAR(last->rotation(), std::atan2(finger.y - lastCentre.y, finger.x - lastCentre.x) * kRadToDeg, 0.05f);
    EXPECT_NEAR(poly->point(1).x, finger.x, 1e-3f);
    EXPECT_NEAR(poly->point(1).y, finger.y, 1e-3f);
    EXPECT_EQ(poly->point(0), last->position());
  }
  EXPECT_EQ(liveChildren(l).size(), segments.size()) << "no segment is added while blocked";

  // Out to the left, where the way from the last segment to the finger is clear.
  Vec2 joinPoint = gm()->listPoint.back();
  s.dragTo({-1.0f, 1.0f});
  EXPECT_FALSE(gm()->canCreate);
  EXPECT_FALSE(predict) << "the prediction line is gone";
  EXPECT_EQ(last->get<LookAtScript>(), nullptr);
  EXPECT_LT(ink(), inkAtBlock) << "charging resumed over free space";
  auto after = liveChildren(l);
  ASSERT_GT(after.size(), segments.size());
  // Children are in drawing order, so the index equal to the old count is the first segment added
  // after the block, and its first end is the one that joins the old line.
  auto [from, to] = ends(after[segments.size()]);
  EXPECT_NEAR(from.x, joinPoint.x, 1e-3f) << "the line continues from its last point";
  EXPECT_NEAR(from.y, joinPoint.y, 1e-3f);
}

TEST_F(PlayDrawing, TheFirstSegmentOfALineIsNeverBlocked) {
  // Starts 0.12 to the left of the block's face and ends 0.2 inside it, so the stroke does meet
  // the obstacle, yet its single segment stays and no prediction line appears.
  s.down({-0.62f, 0});
  s.dragTo({-0.3f, 0});
  ASSERT_EQ(liveChildren(line()).size(), 1u);
  EXPECT_FALSE(gm()->canCreate);
  EXPECT_EQ(gm()->TemLine.get(), nullptr);
}

TEST_F(PlayDrawing, ReleasingWhileBlockedKeepsTheLineWithoutTheRemovedSegment) {
  drawIntoBlock();
  Entity* l = line();
  auto segments = liveChildren(l);
  Entity* last = segments.back();
  Ref<Entity> predict = gm()->TemLine;
  ASSERT_TRUE(predict);
  s.release();
  EXPECT_FALSE(gm()->canCreate);
  EXPECT_FALSE(predict);
  EXPECT_EQ(last->get<LookAtScript>(), nullptr);
  // Compares the entities themselves and their order, so a segment replaced by another would fail
  // here as well as a missing one.
  EXPECT_EQ(liveChildren(l), segments);
  ASSERT_EQ(gm()->listLine.size(), 1u);
  EXPECT_EQ(gm()->listLine[0].get(), l);

  // The next stroke draws normally.
  s.stroke({{0.3f, 3.5f}, {1.3f, 3.5f}});  // clear of the water from the tap
  ASSERT_EQ(gm()->listLine.size(), 2u);
  EXPECT_GT(liveChildren(gm()->listLine[1].get()).size(), 10u);
  EXPECT_FALSE(gm()->canCreate);
}

TEST_F(PlayDrawing, ATapOrAOnePointStrokeReleasesNothingAndStartsNothing) {
  // Declared before the guard, so it is still there when the guard's destructor drops the function
  // that refers to it.
  int hintOff = 0;
  HookGuard guard(play_hooks::hintButtonOff, std::function<void()>([&] { ++hintOff; }));
  s.down({-2, 2});
  Ref<Entity> tapLine = line();
  s.release();
  // The frame gives the destruction time to take effect before the reference is tested.
  s.run.frame();
  EXPECT_FALSE(tapLine) << "the empty line is destroyed";

  s.down({-2, 2});
  // 0.03 of travel is past the sampling limit once, which gives one point. A segment needs two, so
  // the line is still empty at the release.
  s.moveTo({-1.97f, 2});
  ASSERT_EQ(gm()->listPoint.size(), 1u);
  Ref<Entity> shortLine = line();
  s.release();
  s.run.frame();
  EXPECT_FALSE(shortLine);

  EXPECT_EQ(gm()->clickCont, 0);
  EXPECT_TRUE(gm()->listLine.empty());
  EXPECT_EQ(s.find("Glass")->get<RigidBody>()->type(), BodyType::Static);
  EXPECT_FALSE(s.find("Tap")->get<ParticleGenerator>()->enabled());
  EXPECT_EQ(hintOff, 0);
}

TEST_F(PlayDrawing, TheFirstReleaseDropsAHeavyBulletLineAndStartsThePhysicsOnce) {
  int hintOff = 0;
  HookGuard guard(play_hooks::hintButtonOff, std::function<void()>([&] { ++hintOff; }));
  s.stroke({{-2, 2}, {-1, 2}, {-1, 1.5f}});
  ASSERT_EQ(gm()->listLine.size(), 1u);
  Entity* l = gm()->listLine[0].get();
  auto* body = l->get<RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->type(), BodyType::Dynamic);
  EXPECT_TRUE(body->bullet());
  // The mass is set explicitly rather than derived by the physics engine, which is why it can be
  // compared with the area sum below.
  EXPECT_FALSE(body->autoMass());
  float area = 0;
  for (Entity* seg : liveChildren(l)) {
    auto* box = seg->get<BoxCollider>();
    EXPECT_TRUE(box->enabled());
    area += box->size().x * box->size().y * box->density();
  }
  // The expected mass is length x thickness x density summed over the segments, times the line
  // factor. The tolerance is a thousandth of that value, so it scales with the line.
  EXPECT_NEAR(body->mass(), area * kLineMassFactor, area * kLineMassFactor * 1e-3f);

  EXPECT_EQ(gm()->clickCont, 1);
  EXPECT_EQ(hintOff, 1);
  EXPECT_EQ(s.find("Glass")->get<RigidBody>()->type(), BodyType::Dynamic);
  EXPECT_EQ(s.find("Loose")->get<RigidBody>()->type(), BodyType::Dynamic);
  EXPECT_TRUE(s.find("Tap")->get<ParticleGenerator>()->enabled());
  EXPECT_FALSE(s.find("Pencil")->activeSelf());

  // Heights from before the fall; the line and the obstacle must both end up more than 0.5 lower.
  float lineY = l->position().y, looseY = s.find("Loose")->position().y;
  s.run.frames(30);
  EXPECT_LT(l->position().y, lineY - 0.5f) << "the line falls";
  EXPECT_LT(s.find("Loose")->position().y, looseY - 0.5f) << "the obstacle falls";

  // A later line only drops.
  s.stroke({{1, 4}, {2, 4}});
  EXPECT_EQ(gm()->listLine.size(), 2u);
  // Still 1 after the second line: the count and the hint hook belong to the start of the physics,
  // not to each release.
  EXPECT_EQ(gm()->clickCont, 1);
  EXPECT_EQ(hintOff, 1);

  gm()->StopAllPhysics();
  for (auto& released : gm()->listLine) {
    EXPECT_EQ(released->get<RigidBody>()->type(), BodyType::Kinematic);
    EXPECT_FALSE(released->get<RigidBody>()->simulated());
  }
}

TEST_F(PlayDrawing, ATouchOnAControlDrawsNothingUntilTheNextTouch) {
  Entity* button = s.find("RetryButton");
  Rect r = button->get<RectTransform>()->screenRect();
  // The middle of the button in screen pixels. The pointer is driven through input() directly
  // here, since the scene's helpers take world positions.
  Vec2 at{r.x + r.w / 2, r.y + r.h / 2};
  input().pressPointer(at);
  s.run.frame();
  EXPECT_FALSE(gm()->allowDrawing);
  EXPECT_EQ(line(), nullptr);
  EXPECT_FALSE(s.find(kAnimationName)->activeSelf()) << "any first touch hides the tutorial";
  // The finger drags 200 pixels in steps of 10 while held. Whether a touch may draw is settled at
  // the press, so moving on does not turn it into a stroke.
  for (int i = 1; i <= 20; ++i) {
    input().movePointer(at + Vec2{0, -10.0f * i});
    s.run.frame();
  }
  input().releasePointer(at + Vec2{0, -200});
  s.run.frame();
  EXPECT_FLOAT_EQ(ink(), 1);
  EXPECT_TRUE(gm()->listLine.empty());

  s.stroke({{-2, 2}, {-1, 2}});
  EXPECT_TRUE(gm()->allowDrawing);
  EXPECT_EQ(gm()->listLine.size(), 1u);
}

// A quick flick: the press, the moves and the release all arrive before one frame. The input keeps
// them in order, and the drawing follows every one: the stroke draws, lifts and starts the water.
TEST_F(PlayDrawing, AFlickWithinOneFrameStillDrawsAndLifts) {
  // Queues the whole gesture without running a frame. Twenty moves over one unit are 0.05 apart,
  // which is above the 0.02 sampling distance.
  auto flick = [&](Vec2 from, Vec2 to, int moves) {
    input().pressPointer(DrawingScene::px(from));
    for (int i = 1; i <= moves; ++i)
      input().movePointer(DrawingScene::px(from + (to - from) * (static_cast<float>(i) / moves)));
    input().releasePointer(DrawingScene::px(to));
  };
  flick({-2, 2}, {-1, 2}, 20);
  s.run.frame();
  const std::vector<PointerStep>& steps = input().pointerSteps();
  // One press, twenty moves and one release.
  ASSERT_EQ(steps.size(), 22u);
  EXPECT_TRUE(steps.front().down);
  EXPECT_TRUE(steps.back().up);
  EXPECT_FALSE(steps.back().held);
  // Down and up are both reported for the same frame, while held describes the state at its end,
  // when the finger has already left.
  EXPECT_TRUE(input().pointerDown() && input().pointerUp() && !input().pointerHeld());

  ASSERT_EQ(gm()->listLine.size(), 1u) << "the flick's line was released";
  Entity* l = gm()->listLine[0].get();
  // Twenty sampled moves make twenty points and so about nineteen segments; the lower bound leaves
  // some room.
  EXPECT_GE(liveChildren(l).size(), 15u) << "one segment per sampled move";
  EXPECT_NE(l->get<RigidBody>(), nullptr);
  EXPECT_EQ(gm()->clickCont, 1) << "the release started the physics";
  EXPECT_NEAR(ink(), 1 - 1.0f / 25, 0.005f) << "the ink of one unit of travel";

  // Two flicks in one frame make two lines; a frame without pointer events steps nothing new.
  flick({1, 4}, {2, 4}, 10);
  flick({1, 3.5f}, {2, 3.5f}, 10);
  s.run.frame();
  EXPECT_EQ(gm()->listLine.size(), 3u);
  // A second frame without new events shows that the queued steps are not played again, which
  // would have added more lines.
  s.run.frame();
  EXPECT_TRUE(input().pointerSteps().empty());
  EXPECT_EQ(gm()->listLine.size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Outcome steps

TEST(PlayOutcome, WaterLeavingTheViewReloadsAtTheHundredAndFifthReportOnly) {
  // The first two cases fix the limit at exactly 105 reports. The 106 case shows that a further
  // report does not count a second retry. Level 53 and a level already won do not reload, whatever
  // the number.
  struct Case {
    const char* name;
    int reports;
    int level;
    bool wonFirst;
    bool reloads;
  };
  for (Case c : {Case{"104 reports", 104, 1, false, false}, Case{"105 reports", 105, 1, false, true},
                 Case{"106 reports", 106, 1, false, true}, Case{"level 53", 130, 53, false, false},
                 Case{"after a win", 105, 1, true, false}}) {
    SCOPED_TRACE(c.name);
    DrawingScene s;
    s.data->currentLevel = c.level;
    s.start();
    // The reference turns false when the reload destroys this manager, and that is how the test
    // detects a reload.
    Ref<GameManager> gm = s.gm();
    if (c.wonFirst) gm->LevelOver();
    for (int i = 0; i < c.reports; ++i) gm->WaterCheck();
    EXPECT_EQ(gm->WatrCont, c.reports);
    int retries = s.data->retryCount;
    // The two runs stop at 1.9 and 2.2 seconds, on either side of the 2 second delay.
    s.run.seconds(1.9f);
    EXPECT_TRUE(gm) << "nothing happens before 2 seconds";
    s.run.seconds(0.3f);
    EXPECT_EQ(!gm, c.reloads);
    EXPECT_EQ(s.data->retryCount, retries + (c.reloads ? 1 : 0));
    // s.gm() looks up the manager of the new scene here, as the old reference is dead by now.
    if (c.reloads) {
      EXPECT_EQ(s.gm()->WatrCont, 0) << "the reloaded scene counts afresh";
    }
  }
}

TEST(PlayOutcome, LevelOverFreezesTheGlassAndCancelsThePendingReload) {
  DrawingScene s;
  s.data->currentLevel = 4;
  s.start();
  Ref<GameManager> gm = s.gm();
  // The physics has to be running first; a glass that was still static would stay in place without
  // any freeze.
  s.stroke({{-2, 2}, {-1, 2}});
  ASSERT_EQ(gm->clickCont, 1);
  for (int i = 0; i < 105; ++i) gm->WaterCheck();
  // Half of the 2 second delay has passed, so the reload is still pending when the level is won.
  // The 3 seconds run later go well past its due time.
  s.run.seconds(1.0f);
  s.down({0.8f, 3.5f});  // away from the water, so that the finger is over free space
  s.moveTo({0.9f, 3.5f});
  // Makes sure the pencil is visible beforehand, so that its hiding below is the work of
  // LevelOver.
  ASSERT_TRUE(s.find("Pencil")->activeSelf());
  gm->LevelOver();
  EXPECT_TRUE(gm->levelWon);
  auto* glass = s.find("Glass")->get<RigidBody>();
  EXPECT_TRUE(glass->freezePosition());
  EXPECT_TRUE(glass->freezeRotation());
  EXPECT_TRUE(s.find("LevelOverCollider")->activeSelf());
  EXPECT_FALSE(s.find("Pencil")->activeSelf());
  int retries = s.data->retryCount;
  Vec3 glassAt = s.find("Glass")->position();
  s.run.seconds(3);
  EXPECT_TRUE(gm) << "the reload was cancelled";
  EXPECT_EQ(s.data->retryCount, retries);
  EXPECT_NEAR(s.find("Glass")->position().y, glassAt.y, 1e-4f) << "the frozen glass stays";
}

TEST(PlayOutcome, RelSceneCountsARetryAndReloadsTheLevel) {
  DrawingScene s;
  s.start();
  Ref<GameManager> gm = s.gm();
  s.stroke({{-2, 2}, {-1, 2}});
  s.data->retryCount = 3;
  // The retry is counted at once, but the scene is replaced during the next frame. That is why the
  // count is checked before the frame and the old reference after it.
  gm->RelScene();
  EXPECT_EQ(s.data->retryCount, 4);
  s.run.frame();
  EXPECT_FALSE(gm);
  ASSERT_NE(s.gm(), nullptr);
  s.run.frame();
  EXPECT_TRUE(s.gm()->listLine.empty());
  EXPECT_FLOAT_EQ(s.gm()->ink(), 1) << "a reload restores the ink";
}

}  // namespace
