// Shared set-up of the level play tests: a headless game engine on a level database of the test's
// own, with helpers to write such databases and to reach the level scene's objects.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "level_data/data_handler.h"
#include "level_data/level_database.h"
#include "level_data/level_records.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "play/game_manager.h"
#include "play/glass.h"
#include "play/water.h"
#include "tools/play_level.h"
#include "tools/stroke_player.h"

namespace brim::testing {

/// One level: a tap, a glass, objects and a hint line.
inline LevelData makeLevel(Vec2 tap, int dir, Vec2 glass, std::vector<BaseObject> objects = {},
                           std::vector<Vec2> hint = {}) {
  LevelData l;
  l.tap.pos = {tap.x, tap.y};
  l.tap.dir = dir;
  l.glassPos = {glass.x, glass.y};
  l.allObjects = std::move(objects);
  for (Vec2 p : hint) l.levelHint.push_back({p.x, p.y});
  return l;
}

/// A placed object.
inline BaseObject object(int kind, Vec2 pos, float rot = 0, Vec2 scale = {1, 1}) {
  BaseObject o;
  o.objType = kind;
  o.pos = {pos.x, pos.y};
  o.rot = rot;
  o.scale = {scale.x, scale.y};
  return o;
}

/// A database text of these levels.
inline std::string database(std::vector<LevelData> levels) {
  AllLevelData db;
  db.levelInfo = std::move(levels);
  return writeLevelDatabase(db);
}

/// A short stroke far from everything, that only sets the physics going when it is released.
inline std::vector<Vec2> starterStroke() { return {{-2.5f, -4.6f}, {-2.0f, -4.6f}}; }

/// A level session on the test's own levels.
class PlayTest : public ::testing::Test {
 protected:
  /// Starts a session on `levels`, playing `level`.
  void startLevel(std::vector<LevelData> levels, int level = 1, std::uint64_t seed = 1) {
    LevelSessionDef def;
    def.level = level;
    def.database = database(std::move(levels));
    def.seed = seed;
    def.storeInMemory = false;  // some tests read the store's file, as the game leaves it
    session_.reset();
    session_ = std::make_unique<LevelSession>(def);
    ASSERT_TRUE(session_->ok()) << session_->error();
  }
  void TearDown() override { session_.reset(); }

  Engine& engine() { return session_->engine(); }
  Runner& runner() { return session_->runner(); }
  /// Runs frames for this many game seconds.
  void run(float seconds) { runner().seconds(seconds); }
  GameManager* gm() { return engine().findComponent<GameManager>(); }
  GlassFill* fill() { return GlassFill::instance; }
  Entity* tapEntity() { return engine().findWithTag(kTapTag); }
  ParticleGenerator* tap() { return tapEntity() ? tapEntity()->get<ParticleGenerator>() : nullptr; }
  /// Every particle alive (water, caught and vapour), in creation order.
  std::vector<DynamicParticle*> particles() { return engine().findComponents<DynamicParticle>(); }

  std::unique_ptr<LevelSession> session_;
};

}  // namespace brim::testing
