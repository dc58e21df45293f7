// The physics layer never hands Box2D (built by Debian with its assertions on) a value it aborts
// on. Each case places one object of a shipped level the way a crashing database did, then plays
// the level by its hint: the line is dropped, the water pours, and the run ends normally with a
// warning instead of a Box2D assertion. Each runs in a child process, so an abort is a failure of
// that case rather than the end of the test program.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "level_data/level_database.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/loop.h"
#include "platform/physics.h"
#include "play/game_manager.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

using namespace brim;

namespace {

struct HostilePlacement {
  const char* what;
  int kind;                                 // the kind placed so (-1: the tap); played on the first shipped level holding it
  std::function<bool(Engine&)> place;       // false: the object to change was not found
  const char* warning;                      // the start of the line the layer logs instead
};

Entity* firstOfKind(Engine& e, TypeOfObj kind) { return e.find(typeOfObjName(static_cast<int>(kind))); }

// The first shipped level with an object of `kind` (level 1 for -1, the tap); 0 when none has one.
int firstLevelWith(int kind) {
  if (kind < 0) return 1;
  auto text = files::loadTextResource(kLevelDatabaseResource);
  auto db = text ? parseLevelDatabase(*text) : std::nullopt;
  if (!db) return 0;
  for (std::size_t i = 0; i < db->levelInfo.size(); ++i)
    for (const BaseObject& o : db->levelInfo[i].allObjects)
      if (o.objType == kind) return static_cast<int>(i) + 1;
  return 0;
}

// Plays the level with the object placed; exit 0 when the run ends, 10+ for a failed check.
int playPlaced(const HostilePlacement& c) {
  log::setStderr(false);
  log::Capture capture;
  LevelSessionDef def;
  def.level = firstLevelWith(c.kind);
  LevelSession session(def);
  if (!session.ok()) return 10;
  if (!c.place(session.engine())) return 11;
  StrokePlayerDef play;
  play.maxSeconds = 6;
  StrokePlayer player(session.runner(), play);
  PlayResult r = player.play(session.hint());
  if (!r.strokeReleased) return 12;  // the line must have been dropped: that is when it crashed
  if (!capture.contains(c.warning)) return 13;
  return 0;
}

}  // namespace

TEST(PhysicsGuard, ExtremePlacementsAreLeftOutInsteadOfAsserting) {
  const HostilePlacement cases[] = {
      {"tap at x = 3.4e38", -1,
       [](Engine& e) {
         Entity* tap = e.findWithTag("Interactive");
         if (!tap) return false;
         tap->setPosition({3.4e38f, tap->position().y, 0});
         return true;
       },
       "Physics: the body of \""},
      {"triangle scaled (1e30, 0.3)", static_cast<int>(TypeOfObj::Triangle_N),
       [](Engine& e) {
         Entity* t = firstOfKind(e, TypeOfObj::Triangle_N);
         if (!t) return false;
         t->setLocalScale({1e30f, 0.3f, 0});
         return true;
       },
       "is too large or too far from its body to collide"},
      {"line rotator scaled (1e10, 1e10)", static_cast<int>(TypeOfObj::line_Rotator_C),
       [](Engine& e) {
         Entity* r = firstOfKind(e, TypeOfObj::line_Rotator_C);
         if (!r) return false;
         r->setLocalScale({1e10f, 1e10f, 0});
         return true;
       },
       "is too large or too far from its body to collide"},
  };
  for (const HostilePlacement& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(::_exit(playPlaced(c)), ::testing::ExitedWithCode(0), "")
        << "10: no session, 11: no such object, 12: no line dropped, 13: no warning";
  }
}

TEST(PhysicsGuard, BodyComesBackWhenItsEntityReturns) {
  Engine e;
  e.addSubsystem(std::make_unique<Physics>());
  Runner run(e, 0.02f);
  log::Capture capture;
  Entity* box = e.create("Box");
  box->setPosition({std::numeric_limits<float>::infinity(), 0, 0});
  auto* body = box->add<RigidBody>();
  box->add<BoxCollider>(BoxDef{.size = {1, 1}});
  run.frames(5);
  EXPECT_TRUE(capture.contains("Physics: the body of \"Box\" is placed outside the world"));
  EXPECT_FALSE(body->isAwake()) << "left out: disabled, not falling";
  EXPECT_TRUE(std::isinf(box->position().x)) << "the entity keeps what the code gave it";
  box->setPosition({0, 5, 0});
  run.frames(25);
  EXPECT_LT(box->position().y, 4.9f) << "back in the world it falls again";
  EXPECT_NEAR(box->position().x, 0, 1e-4f);
  // Non-finite motion is refused before it reaches Box2D.
  body->setVelocity({std::nanf(""), 0});
  body->addForce({0, std::numeric_limits<float>::infinity()});
  body->setGravityScale(std::nanf(""));
  body->setDamping(-1, std::numeric_limits<float>::infinity());
  run.frames(5);
  EXPECT_TRUE(std::isfinite(box->position().y));
  EXPECT_TRUE(capture.contains("Physics: a velocity that is not a number was ignored"));
  EXPECT_TRUE(capture.contains("Physics: a gravity scale that is not a number was ignored"));
  EXPECT_TRUE(capture.contains("Physics: a damping that is not a number was ignored"));
}
