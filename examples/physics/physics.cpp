// Physics: boxes and circles drop into a cup of edge colliders and pile up. Each body gets a
// picture matching its collider, so the window (or the screenshot) shows the simulation.
#include <cmath>
#include <cstdio>
#include <deque>
#include <random>

#include "common/example.h"
#include "platform/image.h"
#include "platform/time.h"

namespace brim::examples {
namespace {

constexpr float kInterval = 0.3f;  // seconds between two drops
constexpr int kMaxBodies = 40;     // the oldest body goes when there would be more

// Drops a box or a circle (tagged "Drop") every kInterval seconds of game time.
class Spawner final : public Component {
 public:
  void update() override {
    timer_ += deltaTime();
    while (timer_ >= kInterval) {
      timer_ -= kInterval;
      spawn();
    }
  }

 private:
  void spawn() {
    std::uniform_real_distribution<float> unit(0, 1);
    bool round = spawned_++ % 2 == 1;
    Entity* body = engine().create(round ? "Circle" : "Box");
    body->setTag("Drop");
    body->setPosition({(unit(rng_) - 0.5f) * 2, 3});
    body->setRotation(unit(rng_) * 90);
    body->add<RigidBody>();
    float size = 0.2f + 0.2f * unit(rng_);
    ColliderDef material{.density = 1, .friction = 0.4f, .restitution = 0.2f};
    if (round) {
      body->add<CircleCollider>(CircleDef{.radius = size / 2}, material);
      body->add<SpriteRenderer>(SpriteDef{.texture = circle_, .size = {size, size}, .sortingOrder = 1});
    } else {
      body->add<BoxCollider>(BoxDef{.size = {size, size}}, material);
      body->add<SpriteRenderer>(SpriteDef{.texture = box_, .size = {size, size}, .sortingOrder = 1});
    }
    live_.push_back(body);
    while (static_cast<int>(live_.size()) > kMaxBodies) {
      if (Entity* old = live_.front().get()) engine().destroy(old);
      live_.pop_front();
    }
  }

  std::minstd_rand rng_{7};
  float timer_ = 0;
  int spawned_ = 0;
  std::deque<Ref<Entity>> live_;
  Texture circle_ = makeCircle(64, {0.25f, 0.6f, 0.95f, 1}, {0.1f, 0.3f, 0.6f, 1}, 4);
  Texture box_ = makeRoundedRect(64, 64, 8, {0.98f, 0.7f, 0.25f, 1}, {0.6f, 0.35f, 0.1f, 1}, 4);
};

void buildScene(Engine& e) {
  addCamera(e, {0.93f, 0.95f, 0.97f, 1}, -1);

  // The cup: one chain of edges (4 wide at the rim, 4 deep), drawn as a thick line.
  Entity* cup = e.create("Cup");
  cup->add<EdgeCollider>(EdgeDef{.points = {{-2, 0}, {-1.6f, -4}, {1.6f, -4}, {2, 0}}, .edgeRadius = 0.02f});
  cup->add<LineRenderer>(LineDef{.points = {{-2, 0, 0}, {-1.6f, -4, 0}, {1.6f, -4, 0}, {2, 0, 0}},
                                 .startWidth = 0.08f,
                                 .endWidth = 0.08f,
                                 .startColor = {0.3f, 0.35f, 0.45f, 1},
                                 .endColor = {0.3f, 0.35f, 0.45f, 1},
                                 .capVertices = 8});
  e.create("Spawner")->add<Spawner>();
}

// How many bodies rest inside the cup: a working simulation fills it.
int report(Engine& e) {
  int inCup = 0;
  for (Entity* b : e.findAllWithTag("Drop"))
    if (std::fabs(b->position().x) < 2 && b->position().y > -4 && b->position().y < 0) ++inCup;
  std::printf("physics: %d bodies in the cup\n", inCup);
  return 0;
}

}  // namespace
}  // namespace brim::examples

int main(int argc, char** argv) {
  return brim::examples::runExample(
      argc, argv, {.name = "physics", .build = brim::examples::buildScene, .seconds = 8, .report = brim::examples::report});
}
