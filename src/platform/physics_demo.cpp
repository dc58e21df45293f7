/*
 * Drops alternating boxes and circles into a static cup at a fixed interval of game time. Each
 * update turns elapsed time into spawns, and each spawn removes the oldest bodies above the limit.
 */
#include "platform/physics_demo.h"

#include "platform/physics.h"
#include "platform/time.h"

namespace brim {

void PhysicsDemoSpawner::update() {
  timer_ += deltaTime();
  // A long frame makes up for missed drops: 1.2 seconds at 0.5 gives two and keeps 0.2. The
  // interval must be above zero for the loop to end.
  while (timer_ >= def_.interval) {
    timer_ -= def_.interval;
    spawn();
  }
}

void PhysicsDemoSpawner::spawn() {
  std::uniform_real_distribution<float> unit(0, 1);
  Engine& e = engine();
  Entity* body = e.create(spawned_ % 2 ? "DemoCircle" : "DemoBox");
  body->setTag("DemoBody");
  body->setPosition({def_.spawnCentre.x + (unit(rng_) - 0.5f) * def_.spawnWidth, def_.spawnCentre.y});
  body->setRotation(unit(rng_) * 90);
  body->add<RigidBody>();
  float size = 0.2f + 0.2f * unit(rng_);
  ColliderDef material{.density = 1, .friction = 0.4f, .restitution = 0.2f};
  if (spawned_ % 2) body->add<CircleCollider>(CircleDef{.radius = size * 0.5f}, material);
  else body->add<BoxCollider>(BoxDef{.size = {size, size}}, material);
  ++spawned_;
  live_.push_back(body);
  while (static_cast<int>(live_.size()) > def_.maxBodies) {
    // The entity may already be gone, so its entry is removed either way.
    if (Entity* old = live_.front().get()) e.destroy(old);
    live_.pop_front();
  }
}

void buildPhysicsDemo(Engine& engine) {
  Entity* cup = engine.create("Cup");
  cup->add<EdgeCollider>(EdgeDef{.points = {{-2, 0}, {-1.6f, -4}, {1.6f, -4}, {2, 0}},
                                 .edgeRadius = 0.02f});
  Entity* spawner = engine.create("Spawner");
  spawner->add<PhysicsDemoSpawner>();
}

}  // namespace brim
