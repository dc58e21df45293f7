// The tap and the water particles in the real level scene: the push by direction, one particle per
// physics step from the first step on, the tap closing after 3 seconds, and vapour.
#include <cmath>

#include "platform/audio.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "play_fixture.h"

namespace brim::testing {
namespace {

// Drives a level scene frame by frame and reads the results from its live objects. A test starts a
// level, then either opens the tap or places particles by hand, since a started level pours
// nothing until the tap is enabled. After that only the runner moves time on, so counts,
// velocities and tags are read between frames. The step counter ties the number of particles to
// physics steps instead of frames.
class Water : public PlayTest {
 protected:
  // Opens the tap the way the physics start does.
  void openTap() { tap()->setEnabled(true); }
  long long steps() { return physicsOf(engine()).stepCount(); }
};

TEST_F(Water, PushFollowsTheTapDirectionAndTheFirstStepPours) {
  struct Case {
    int dir;
    Vec3 force;
    float firstVelocitySign;  // of the first particle's x velocity after its first step
  };
  // A sign of 0 marks the case with no sideways push, which is checked against zero instead of a
  // speed range.
  const Case cases[] = {{0, {90, 0, 0}, 1}, {2, {-90, 0, 0}, -1}, {1, {0, 0, 0}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("dir " + std::to_string(c.dir));
    startLevel({makeLevel({0, 2}, c.dir, {0, -3})});
    ASSERT_NE(tap(), nullptr);
    // With the lowest float as the last spawn time, no spawn interval can hold back the first
    // particle.
    EXPECT_EQ(tap()->lastSpawnTime, std::numeric_limits<float>::lowest());
    EXPECT_FALSE(tap()->enabled()) << "the tap waits for the physics start";
    runner().frames(3);
    EXPECT_TRUE(particles().empty());

    openTap();
    // Read before the frame, because one frame may run several physics steps; the difference is
    // the number of particles to expect.
    long long before = steps();
    runner().frame();  // start, then this frame's physics steps
    long long stepped = steps() - before;
    ASSERT_GE(stepped, 1);
    EXPECT_EQ(tap()->particleForce, c.force);
    EXPECT_EQ(static_cast<long long>(particles().size()), stepped) << "one particle per step, the first at once";
    EXPECT_EQ(tap()->particlesParent.get(), tapEntity());

    DynamicParticle* first = particles().front();
    EXPECT_EQ(first->entity().parent(), tapEntity());
    Vec2 v = first->entity().get<RigidBody>()->velocity();
    if (c.firstVelocitySign == 0) {
      EXPECT_NEAR(v.x, 0, 0.05f);
    } else {
      // 90 units of force for one 0.02 s step on a particle of mass ~0.79: about 2.3 units/s.
      EXPECT_GT(v.x * c.firstVelocitySign, 2.0f);
      // The sign folds both directions into one range: 90 * 0.02 / 0.79 is about 2.28, and for
      // direction 2, -2.28 * -1 gives the same.
      EXPECT_LT(v.x * c.firstVelocitySign, 2.6f);
    }
    Vec3 at = first->entity().position();
    EXPECT_NEAR(at.x, 0, 0.2f);
    EXPECT_NEAR(at.y, 2, 0.2f);
  }
}

TEST_F(Water, TapPoursOneParticleAStepForThreeSecondsThenClosesAndAsksForTheCheck) {
  startLevel({makeLevel({-1.5f, 1}, 1, {1.6f, -3.5f})});
  openTap();
  runner().frame();
  auto* sound = tapEntity()->get<AudioSource>();
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(sound->isPlaying()) << "the water runs while the tap pours (\"SFX\" is 0)";
  // Taken after the opening frame, so a step in that frame is already counted; pouredSteps adds 1
  // to bring it back.
  long long firstStep = steps();
  float opened = gameTime();
  ASSERT_FALSE(fill()->isInvoking("Check"));

  ASSERT_TRUE(runner().until([&] { return !tap()->enabled(); }, 4));
  float closedAfter = gameTime() - opened;
  EXPECT_NEAR(closedAfter, 3.0f, 0.04f);
  long long pouredSteps = steps() - firstStep + 1;
  EXPECT_NEAR(static_cast<double>(particles().size()), static_cast<double>(pouredSteps), 1.0);
  // 3 seconds of 0.02 s steps make 150 particles, and the one poured at once can make it 151.
  EXPECT_GE(particles().size(), 150u);
  EXPECT_LE(particles().size(), 151u);
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_TRUE(fill()->isInvoking("Check")) << "the glass's stalled-water check is scheduled";

  std::size_t poured = particles().size();
  // Half a second is about 25 steps, so a tap still pouring would clearly change the count.
  runner().seconds(0.5f);
  EXPECT_EQ(particles().size(), poured) << "a closed tap pours no more";
}

TEST_F(Water, SilentTapWhenSoundEffectsAreOff) {
  startLevel({makeLevel({-1.5f, 1}, 1, {1.6f, -3.5f})});
  prefs().setInt("SFX", 1);
  openTap();
  runner().frame();
  EXPECT_FALSE(tapEntity()->get<AudioSource>()->isPlaying());
  // Shows that the silence comes from the setting and not from a tap that failed to pour.
  EXPECT_FALSE(particles().empty());
}

// A hot plate under a downward tap, and a glass above the tap that the rising vapour crosses.
std::vector<LevelData> hotPlateLevel() {
  return {makeLevel({0, -3.3f}, 1, {0, -2.6f}, {object(5, {0, -4.0f}, 0, {3, 0.3f})})};
}

TEST_F(Water, WaterTouchingHotTurnsToVapourThatRisesShrinksAndGoes) {
  startLevel(hotPlateLevel());
  openTap();
  DynamicParticle* steam = nullptr;
  ASSERT_TRUE(runner().until(
      [&] {
        // The search ends in the first frame that has vapour, so the checks below see it before it
        // has risen far.
        for (DynamicParticle* p : particles())
          if (p->gas) steam = p;
        return steam != nullptr;
      },
      2));
  Entity& e = steam->entity();
  auto* sprite = e.get<SpriteRenderer>();
  auto* body = e.get<RigidBody>();
  EXPECT_EQ(sprite->color, (Color{0.7f, 0.7f, 0.7f, 1}));
  EXPECT_EQ(sprite->sortingOrder, 3);
  EXPECT_EQ(e.get<TrailRenderer>(), nullptr) << "the trail is removed";
  EXPECT_FALSE(e.get<Collider>()->enabled()) << "vapour touches nothing";
  EXPECT_FLOAT_EQ(body->gravityScale(), -0.5f);
  EXPECT_LT(body->velocity().length(), 0.25f) << "it stopped where it touched";

  // The entity is destroyed during the loop, which leaves the plain pointers dangling; the Ref
  // turns null instead and ends the loop.
  Ref<Entity> ref(&e);
  // Copied because the particle is gone when the last check needs its birth time.
  const float born = steam->startTime;
  float lastY = e.position().y;
  bool rose = false;
  while (Entity* alive = ref.get()) {
    runner().frame();
    if (!ref) break;
    float age = gameTime() - born;
    if (age > 0.1f && age < 0.9f) {
      // The size falls linearly from the particle's size (1) to nothing in one second.
      EXPECT_NEAR(std::fabs(alive->lossyScale().x), 1 - age, 0.03f) << "at age " << age;
    }
    // lastY keeps the starting height, so this asks for a total rise of more than 0.05, not a rise
    // within one frame.
    if (alive->position().y > lastY + 0.05f) rose = true;
    // Also bounds the loop: vapour that never went would fail here instead of running forever.
    ASSERT_LT(age, 1.1f) << "vapour lives one second";
  }
  EXPECT_TRUE(rose);
  EXPECT_GE(gameTime() - born, 0.98f);
}

TEST_F(Water, VapourIsNeverCounted) {
  startLevel(hotPlateLevel());
  openTap();
  int vapourSeen = 0;
  float highest = -10;
  for (int i = 0; i < 150; ++i) {
    runner().frame();
    for (DynamicParticle* p : particles())
      if (p->gas) {
        // Counts sightings, not particles: one vapour particle seen in ten frames adds ten. Its
        // use is to prove that the zero catch count below was really put to the test.
        ++vapourSeen;
        highest = std::max(highest, p->entity().position().y);
      }
  }
  EXPECT_GT(vapourSeen, 0);
  EXPECT_GT(highest, -2.0f) << "vapour rose through the glass above the tap";
  EXPECT_EQ(fill()->trigCont, 0);
  for (DynamicParticle* p : particles()) EXPECT_FALSE(p->entity().compareTag(kCaughtTag));
}

TEST_F(Water, VapourInsideTheFillSensorIsNotCaughtButWaterIs) {
  startLevel({makeLevel({-2, 2}, 1, {1, -2})});
  Entity* water = engine().instantiate(kParticleTemplate, {-2, 0, 0});
  Entity* steam = engine().instantiate(kParticleTemplate, {-1.5f, 0, 0});
  runner().frame();
  steam->get<DynamicParticle>()->becomeVapour();
  // Both are put in the middle of the glass at once.
  water->setPosition({0.8f, -1.3f, 0});
  // Both sit 0.2 from the glass's x of 1 and at the same height, so position cannot explain why
  // only one is caught.
  steam->setPosition({1.2f, -1.3f, 0});
  runner().frames(2);
  EXPECT_EQ(fill()->trigCont, 1);
  EXPECT_TRUE(water->compareTag(kCaughtTag));
  EXPECT_TRUE(steam->compareTag(kParticleTemplate));
}

TEST_F(Water, FastWaterIsABulletUntilItSlowsDown) {
  startLevel({makeLevel({-2, 2}, 1, {1, -3.5f})});
  Entity* p = engine().instantiate(kParticleTemplate, {1, 2.5f, 0});  // falls 6 units into the glass
  auto* body = p->get<RigidBody>();
  bool wasFast = false;
  ASSERT_TRUE(runner().until(
      [&] {
        float speed = body->velocity().length();
        if (speed > 5.5f) {
          EXPECT_TRUE(body->bullet()) << "at " << speed;
          wasFast = true;
        }
        // The particle starts at rest, so low speed alone would end the wait at once. wasFast
        // makes sure the bullet check ran at least once, and the tag that the water reached the
        // glass.
        return wasFast && p->compareTag(kCaughtTag) && speed < 0.5f;
      },
      4));
  EXPECT_FALSE(body->bullet()) << "resting water is a plain body";
}

}  // namespace
}  // namespace brim::testing
