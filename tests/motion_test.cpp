// The moving-obstacle components headless: base values at t = 0, the formulas over time, the
// zero-frequency cases, circling, the tangent's pole, and freezing and resuming by disabling.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/engine.h"
#include "platform/loop.h"
#include "platform/time.h"
#include "play/motion.h"

using namespace brim;

namespace {

// Absolute tolerance for positions and scales of a few units; checks on angles in degrees or on
// values near the tangent's pole pass a wider one.
constexpr float kTol = 1e-4f;

// Compares axis by axis, so a failure names the component that is off, and the test goes on to its
// other checks.
void expectNear(Vec3 a, Vec3 b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// An empty scene whose objects are placed by the test before the first frame.
class MotionTest : public testing::Test {
 protected:
  // The scene has to be registered before it can be started by name. A failed start is fatal here,
  // so gtest skips the test body.
  void SetUp() override {
    engine_.renderingEnabled = false;
    engine_.registerScene("Motion", 0, [](Engine&) {});
    ASSERT_TRUE(run_.start("Motion"));
  }
  // An object placed at p, turned by e and scaled by s.
  Entity* object(Vec3 p = {1, 2, 0}, Vec3 e = {0, 0, 30}, Vec3 s = {2, 3, 1}) {
    // The transform is set before the caller adds a component, because the components take their
    // base values from it when they start.
    Entity* o = engine_.create("Mover");
    o->setLocalPosition(p);
    o->setLocalEuler(e);
    o->setLocalScale(s);
    return o;
  }
  // A frame of zero length: the components start and step at t = 0.
  void frameAtZero() { engine_.frame(0); }
  // Runs frames until the scene clock has passed `t`, returns the clock.
  float runTo(float t) {
    while (timeSinceSceneLoad() < t) run_.frame();
    // The clock may be up to one frame past the requested time, so callers put the returned value,
    // not their own argument, into the expected formula.
    return timeSinceSceneLoad();
  }

  // Must stay declared above the runner, whose initializer takes this engine; members are built in
  // declaration order.
  Engine engine_;
  Runner run_{engine_, 1.0f / 60};
};

TEST_F(MotionTest, EverySineMotionStartsAtItsBaseAndCircularStartsOnTop) {
  Entity* slide = object();
  auto* m = slide->add<TrignometricMovement>();
  m->Distance = {1, 2, 3};
  m->MovementFrequency = {1, 2, 3};
  Entity* circle = object();
  auto* c = circle->add<TrignometricMovement>();
  c->Distance = {1.5f, 1.5f, 0};
  c->MovementFrequency = {2, 2, 0};
  c->circular = true;
  Entity* sweep = object();
  auto* tn = sweep->add<TrignometricTanMovement>();
  tn->Distance = {1, 1, 1};
  tn->MovementFrequency = {1, 1, 1};
  Entity* swing = object();
  auto* r = swing->add<TrignometricRotation>();
  r->AngleLimit = {0, 0, 45};
  r->RotationFrequency = {0, 0, 3};
  Entity* pulse = object();
  auto* s = pulse->add<TrignometricScale>();
  s->ScaleLimit = {0.5f, 0.5f, 0};
  s->ScaleFrequency = {4, 4, 0};

  // Distances, limits and frequencies are all set by now, so the very first step already uses
  // them.
  frameAtZero();
  EXPECT_EQ(timeSinceSceneLoad(), 0.0f);
  expectNear(slide->localPosition(), {1, 2, 0});
  expectNear(m->startPosition, {1, 2, 0});
  // The circular y axis follows a cosine, which is 1 at t = 0: 2 + 1 * 1.5 = 3.5, while x starts
  // at its base.
  expectNear(circle->localPosition(), {1, 3.5f, 0});
  expectNear(sweep->localPosition(), {1, 2, 0});
  expectNear(swing->localEuler(), {0, 0, 30});
  expectNear(r->StartRotation, {0, 0, 30});
  expectNear(pulse->localScale(), {2, 3, 1});
  // Despite its name, this field of the scale component holds the base scale.
  expectNear(s->StartRotation, {2, 3, 1});
}

TEST_F(MotionTest, EachComponentFollowsItsFormulaOverTime) {
  Entity* slide = object();
  auto* m = slide->add<TrignometricMovement>();
  m->Distance = {1, 2, 0.5f};
  m->MovementFrequency = {1, 2, 3};
  Entity* sweep = object();
  auto* tn = sweep->add<TrignometricTanMovement>();
  tn->Distance = {0.5f, 0.25f, 0};
  tn->MovementFrequency = {0.5f, 0.25f, 0};
  tn->circular = true;  // no effect on the tangent movement
  Entity* swing = object();
  auto* r = swing->add<TrignometricRotation>();
  r->AngleLimit = {10, 20, 45};
  r->RotationFrequency = {1, 1, 3};
  Entity* pulse = object();
  auto* s = pulse->add<TrignometricScale>();
  s->ScaleLimit = {0.5f, 0.25f, 0.1f};
  s->ScaleFrequency = {4, 2, 1};

  float t = runTo(0.7f);
  // The constants 1 and 2 are the default base position from object(); z has base 0 and so no
  // constant.
  expectNear(slide->localPosition(), {1 + std::sin(t) * 1, 2 + std::sin(2 * t) * 2, std::sin(3 * t) * 0.5f});
  expectNear(m->Moveposition, slide->localPosition());
  expectNear(sweep->localPosition(), {1 + std::tan(0.5f * t) * 0.5f, 2 + std::tan(0.25f * t) * 0.25f, 0});
  // Here the amplitudes are tens of degrees, so float error is larger than for positions, hence
  // the wider tolerance.
  expectNear(swing->localEuler(), {std::sin(t) * 10, std::sin(t) * 20, 30 + std::sin(3 * t) * 45}, 1e-3f);
  expectNear(r->FinalRotation, swing->localEuler());
  expectNear(pulse->localScale(), {2 + std::sin(4 * t) * 0.5f, 3 + std::sin(2 * t) * 0.25f, 1 + std::sin(t) * 0.1f});
  expectNear(s->FinalScale, pulse->localScale());
}

TEST_F(MotionTest, ZeroFrequencyKeepsTheAxisAtItsBase) {
  Entity* slide = object();
  auto* m = slide->add<TrignometricMovement>();
  m->Distance = {1, 2, 3};
  m->MovementFrequency = {0, 1, 0};
  Entity* circle = object();
  auto* c = circle->add<TrignometricMovement>();
  c->Distance = {1, 2, 0};
  c->MovementFrequency = {1, 0, 0};
  c->circular = true;
  Entity* pulse = object();
  auto* s = pulse->add<TrignometricScale>();
  s->ScaleLimit = {1, 1, 1};
  s->ScaleFrequency = {0, 0, 0};

  float t = runTo(1.1f);
  // sin(0 * t) stays 0, so neither the distance on x nor the one on z ever shows.
  EXPECT_NEAR(slide->localPosition().x, 1, kTol);
  EXPECT_NEAR(slide->localPosition().y, 2 + std::sin(t) * 2, kTol);
  EXPECT_NEAR(slide->localPosition().z, 0, kTol);
  EXPECT_NEAR(circle->localPosition().y, 2 + 2, kTol) << "the circular y axis stays offset by Distance.y";

  // The scale is written every frame even at zero frequency: another change does not last.
  pulse->setLocalScale({5, 5, 5});
  run_.frame();
  expectNear(pulse->localScale(), {2, 3, 1});
}

TEST_F(MotionTest, RotationWithAZeroVectorNeverTouchesTheAngles) {
  struct Case {
    Vec3 limit, frequency;
  };
  // Either vector being zero is enough to switch the rotation off: no limit, no frequency, then
  // neither.
  for (Case k : {Case{{0, 0, 0}, {0, 0, 2}}, Case{{0, 0, 30}, {0, 0, 0}}, Case{{0, 0, 0}, {0, 0, 0}}}) {
    Entity* o = object();
    auto* r = o->add<TrignometricRotation>();
    r->AngleLimit = k.limit;
    r->RotationFrequency = k.frequency;
    run_.frames(3);
    o->setLocalEuler({0, 0, 77});  // turned by other means (physics, a hinge)
    run_.frames(3);
    // A component that still wrote its base would have put the angle back to 30.
    EXPECT_FLOAT_EQ(o->localEuler().z, 77);
    // The computed rotation keeps its zero default, which shows that the step is skipped entirely
    // rather than computed and not applied.
    expectNear(r->FinalRotation, {0, 0, 0});
  }
}

TEST_F(MotionTest, CircularMovementRunsOnACircleAroundItsPlace) {
  Entity* o = object({0.5f, -1, 0});
  auto* c = o->add<TrignometricMovement>();
  c->Distance = {1.25f, 1.25f, 0};
  c->MovementFrequency = {2, 2, 0};
  c->circular = true;
  float previousAngle = 0;
  bool first = true;
  for (int i = 0; i < 40; ++i) {
    // Three frames are 0.05 s, so the angle grows by 0.1 rad per round and by about 4 rad over the
    // loop.
    run_.frames(3);
    Vec2 off = o->localPosition().xy() - Vec2{0.5f, -1};
    EXPECT_NEAR(off.length(), 1.25f, 1e-4f);
    // x = sin, y = cos: the angle from the top grows clockwise with 2 rad/s.
    float angle = std::atan2(off.x, off.y);
    if (!first) {
      // atan2 jumps from pi to -pi during the run; the remainder turns a raw difference of about
      // -6.18 back into 0.1.
      float step = std::remainder(angle - previousAngle, 2 * std::numbers::pi_v<float>);
      EXPECT_NEAR(step, 2 * 3.0f / 60, 1e-3f);
    }
    previousAngle = angle;
    first = false;
  }
}

TEST_F(MotionTest, TangentMovementPassesItsPoleAndComesBackFromTheOtherSide) {
  Entity* o = object({0, 0, 0});
  auto* tn = o->add<TrignometricTanMovement>();
  tn->Distance = {1, 0, 0};
  tn->MovementFrequency = {1, 0, 0};
  const float pole = std::numbers::pi_v<float> / 2;
  // One frame is about 0.017 s, less than the 0.05 s margin, so this stops short of the pole.
  // There tan is at least about 1 / 0.05 = 20.
  float before = runTo(pole - 0.05f);
  ASSERT_LT(before, pole);
  float xBefore = o->localPosition().x;
  EXPECT_GT(xBefore, 10) << "far off to the right just before the pole";
  // The first frame past the pole overshoots it by at most 1/60 s, which puts tan near -60 or
  // lower.
  float after = runTo(pole);
  ASSERT_GT(after, pole);
  float xAfter = o->localPosition().x;
  EXPECT_LT(xAfter, -10) << "and back from the left just after it";
  // The tangent is so steep here that a tiny rounding error in the clock moves x noticeably, so
  // the tolerance scales with x: 0.06 at -60.
  EXPECT_NEAR(xAfter, std::tan(after), std::fabs(xAfter) * 1e-3f);
}

TEST_F(MotionTest, DisablingFreezesAndEnablingResumesAtThePhaseOfTheCurrentTime) {
  // With zero base angles the expected value is the bare sine term.
  Entity* pencil = object({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
  auto* wobble = pencil->add<TrignometricRotation>();
  wobble->AngleLimit = {0, 0, 12};
  wobble->RotationFrequency = {0, 0, 7};
  runTo(0.3f);
  float frozen = pencil->localEuler().z;
  wobble->setEnabled(false);
  runTo(1.0f);
  EXPECT_FLOAT_EQ(pencil->localEuler().z, frozen);
  wobble->setEnabled(true);
  run_.frame();
  float t = timeSinceSceneLoad();
  // The phase comes from the scene clock, which ran on while the component was disabled. Near t =
  // 1 the angle is about 7.9, not the roughly 10 degrees it was frozen at.
  EXPECT_NEAR(pencil->localEuler().z, std::sin(7 * t) * 12, 1e-3f);
  // Enabling again must not take the frozen angle as a new base, or each pause would shift the
  // swing.
  expectNear(wobble->StartRotation, {0, 0, 0});
}

}  // namespace
