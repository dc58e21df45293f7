// Rendering: one of every renderer. A camera, a gradient backdrop, sprites of pictures painted in
// code, a cup outline and a zigzag polyline, a ball circling with a trail, and a burst of confetti
// every two seconds.
#include <cmath>

#include "common/example.h"
#include "platform/image.h"
#include "platform/time.h"

namespace brim::examples {

namespace {

// Moves its entity round a circle (update only; the trail and sprite draw it).
class DemoOrbit final : public Component {
 public:
  DemoOrbit(Vec2 centre, float radius, float speed) : centre_(centre), radius_(radius), speed_(speed) {}
  void update() override {
    float a = timeSinceSceneLoad() * speed_;
    entity().setPosition({centre_.x + std::cos(a) * radius_, centre_.y + std::sin(a) * radius_, 0});
  }

 private:
  Vec2 centre_;
  float radius_;
  float speed_;
};

// Plays its entity's particle effect every `period` seconds of game time.
class DemoBurst final : public Component {
 public:
  explicit DemoBurst(float period) : period_(period) {}
  void update() override {
    if (timeSinceSceneLoad() < next_) return;
    next_ += period_;
    if (auto* fx = entity().get<ParticleEffect>()) fx->play();
  }

 private:
  float period_;
  float next_ = 0.5f;
};

void buildScene(Engine& engine) {
  addCamera(engine, {0.93f, 0.95f, 0.97f, 1});

  Entity* sky = engine.create("Backdrop");
  sky->add<SpriteRenderer>(SpriteDef{.texture = makeGradient(4, 256, {0.78f, 0.9f, 1, 1}, {0.97f, 0.98f, 1, 1}),
                                     .size = {5.625f, 10},
                                     .sortingOrder = -100});

  // The cup: a U of thick rounded polyline, a translucent water fill behind it.
  Entity* cup = engine.create("Cup");
  cup->add<LineRenderer>(LineDef{.points = {{-1.1f, -1.0f, 0}, {-0.9f, -3.2f, 0}, {0.9f, -3.2f, 0}, {1.1f, -1.0f, 0}},
                                 .startWidth = 0.08f,
                                 .endWidth = 0.08f,
                                 .startColor = {0.25f, 0.3f, 0.4f, 1},
                                 .endColor = {0.25f, 0.3f, 0.4f, 1},
                                 .capVertices = 12,
                                 .sortingOrder = 5});
  Entity* water = engine.create("Water");
  water->setPosition({0, -2.6f, 0});
  water->add<SpriteRenderer>(SpriteDef{.texture = makeRoundedRect(96, 64, 10, {0.3f, 0.6f, 1, 0.55f}),
                                       .size = {1.75f, 1.1f},
                                       .sortingOrder = 4});

  // A drawn line: a zigzag in the ink colour with round caps and joins.
  Entity* ink = engine.create("Line");
  LineDef zig{.startWidth = 0.05f * 2, .endWidth = 0.05f * 2, .capVertices = 90, .sortingOrder = 3};
  zig.startColor = zig.endColor = {0.15f, 0.15f, 0.2f, 1};
  for (int i = 0; i <= 8; ++i) zig.points.push_back({-2.2f + i * 0.55f, 2.6f + ((i % 2) ? 0.4f : -0.2f), 0});
  ink->add<LineRenderer>(zig);

  // Pictures of our own.
  struct Pic {
    const char* name;
    Texture tex;
    Vec2 at;
    float size;
    float turn;
  };
  Pic pics[] = {
      {"Disc", makeCircle(96, {1, 0.55f, 0.2f, 1}, {0.6f, 0.25f, 0.05f, 1}, 5), {-1.8f, 0.9f}, 0.8f, 0},
      {"Star", makeStar(128, {1, 0.85f, 0.2f, 1}, {0.75f, 0.5f, 0, 1}, 5), {0, 1.0f}, 1.0f, 12},
      {"Triangle", makeTriangle(96, 84, {0.45f, 0.8f, 0.45f, 1}, {0.15f, 0.45f, 0.15f, 1}, 5), {1.8f, 0.9f}, 0.8f, -10},
      {"Card", makeRoundedRect(160, 96, 20, {1, 1, 1, 0.9f}, {0.6f, 0.65f, 0.75f, 1}, 4), {0, 4.1f}, 2.2f, 0},
  };
  for (Pic& p : pics) {
    Entity* e = engine.create(p.name);
    e->setPosition({p.at.x, p.at.y, 0});
    e->setRotation(p.turn);
    float aspect = static_cast<float>(p.tex.height()) / p.tex.width();
    e->add<SpriteRenderer>(SpriteDef{.texture = p.tex, .size = {p.size, p.size * aspect}, .sortingOrder = 2});
  }

  // A ball circling with a trail.
  Entity* ball = engine.create("Ball");
  ball->add<SpriteRenderer>(SpriteDef{.texture = makeCircle(48, {0.2f, 0.5f, 1, 1}), .size = {0.3f, 0.3f}, .sortingOrder = 6});
  ball->add<TrailRenderer>(TrailDef{.time = 0.6f, .startWidth = 0.22f, .endWidth = 0.02f,
                                    .startColor = {0.3f, 0.6f, 1, 0.8f}, .endColor = {0.3f, 0.6f, 1, 0}, .sortingOrder = 5});
  ball->add<DemoOrbit>(Vec2{0, -0.9f}, 1.4f, 2.0f);

  // Confetti over the cup every two seconds.
  Entity* fx = engine.create("Confetti");
  fx->setPosition({0, -0.6f, 0});
  fx->add<ParticleEffect>(ParticleDef{.burstCount = 70, .speedMin = 2.5f, .speedMax = 5.5f, .spread = 100,
                                      .lifetime = 1.6f, .startSize = 0.14f, .endSize = 0.08f});
  fx->add<DemoBurst>(2.0f);
}

}  // namespace
}  // namespace brim::examples

int main(int argc, char** argv) {
  return brim::examples::runExample(
      argc, argv, {.name = "rendering", .build = brim::examples::buildScene, .seconds = 2.8f});
}
