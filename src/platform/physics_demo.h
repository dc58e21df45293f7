// The physics demo scene: a static cup made of edge colliders that boxes and circles drop into.
//
// Backed by the physics facility (physics.h) only; it draws nothing itself. A window shows it with
// whatever renders bodies, a button and a label; tests run it headless.
#pragma once

#include <deque>
#include <random>

#include "platform/engine.h"
#include "platform/geom.h"

namespace brim {

/// Settings of the demo spawner.
struct PhysicsDemoDef {
  float interval = 0.5f;       ///< seconds between two drops
  int maxBodies = 40;          ///< the oldest body goes when there would be more
  Vec2 spawnCentre{0, 3};      ///< where drops appear (world units)
  float spawnWidth = 2;        ///< drops appear this wide around the centre
  unsigned seed = 7;           ///< the random sequence of positions, sizes and shapes
};

/// Drops a box or a circle (tagged "DemoBody") every `interval` seconds of game time.
class PhysicsDemoSpawner final : public Component {
 public:
  /// A spawner with these settings.
  explicit PhysicsDemoSpawner(PhysicsDemoDef def = {}) : def_(def), rng_(def.seed) {}
  /// Drops a body each time another `interval` has passed.
  void update() override;
  /// Bodies dropped so far.
  int spawned() const { return spawned_; }
  /// Drops one body now.
  void spawn();

 private:
  PhysicsDemoDef def_;
  std::minstd_rand rng_;
  float timer_ = 0;
  int spawned_ = 0;
  std::deque<Ref<Entity>> live_;
};

/// Builds the demo into `engine`: the cup ("Cup", 4 wide, 4 deep, rim at y = 0) and a spawner
/// ("Spawner"). Usable as a scene builder for `registerScene`.
void buildPhysicsDemo(Engine& engine);

}  // namespace brim
