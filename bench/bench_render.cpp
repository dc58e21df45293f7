// Rendering on the software renderer at 540x960: a level-like scene (a cup outline, 450 small water
// circles with trails, a 40-segment drawn line). One drawn frame; a whole engine frame with the
// particles moving (trails, drawing, visibility); and the visibility pass alone, headless.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/loop.h"
#include "platform/render.h"
#include "platform/window.h"

using namespace brim;

namespace {

// Falls and wraps round to the top, so trails keep their length.
class Drop final : public Component {
 public:
  explicit Drop(float speed) : speed_(speed) {}
  void update() override {
    Vec3 p = entity().position();
    p.y -= speed_ * deltaTime();
    if (p.y < -4.5f) p.y += 8;
    entity().setPosition(p);
  }

 private:
  float speed_;
};

struct LevelLikeScene {
  Engine engine;
  Runner runner{engine};
  std::vector<Entity*> drops;

  LevelLikeScene() {
    installDisplay(engine, WindowDef{.headless = true});
    Entity* cam = engine.create("Main Camera");
    cam->setTag("MainCamera");
    cam->add<Camera>();

    Color ink{0.2f, 0.22f, 0.3f, 1};
    Entity* cup = engine.create("Cup");
    cup->add<LineRenderer>(LineDef{.points = {{-1.1f, -1, 0}, {-0.9f, -3.2f, 0}, {0.9f, -3.2f, 0}, {1.1f, -1, 0}},
                                   .startWidth = 0.08f, .endWidth = 0.08f, .startColor = ink, .endColor = ink,
                                   .capVertices = 12, .sortingOrder = 5});

    Entity* line = engine.create("Line");
    LineDef zig{.startWidth = 0.05f, .endWidth = 0.05f, .startColor = ink, .endColor = ink, .capVertices = 90,
                .sortingOrder = 3};
    for (int i = 0; i <= 40; ++i) zig.points.push_back({-2.5f + i * 0.125f, 1.5f + 0.3f * std::sin(i * 0.7f), 0});
    line->add<LineRenderer>(zig);

    Texture dot = makeCircle(16, {0.3f, 0.6f, 1, 1});
    for (int i = 0; i < 450; ++i) {
      Entity* d = engine.create("DynamicParticle");
      d->setPosition({-2.5f + (i % 30) * (5.0f / 30), -4 + (i / 30) * 0.5f, 0});
      d->add<SpriteRenderer>(SpriteDef{.texture = dot, .size = {0.1f, 0.1f}, .sortingOrder = 1});
      d->add<TrailRenderer>(TrailDef{.time = 0.2f, .startWidth = 0.08f, .startColor = {0.3f, 0.6f, 1, 0.6f},
                                     .endColor = {0.3f, 0.6f, 1, 0}});
      d->add<Drop>(2.0f + (i % 7) * 0.3f);
      drops.push_back(d);
    }
    runner.frames(20);  // trails fill up
  }
};

void BM_RenderLevelFrame(benchmark::State& state) {
  LevelLikeScene s;
  Renderer& r = renderer();
  for (auto _ : state) r.renderNow();
  state.counters["triangles"] = r.stats().triangles;
  state.counters["drawables"] = r.stats().drawables;
}
BENCHMARK(BM_RenderLevelFrame)->Unit(benchmark::kMillisecond);

void BM_EngineFrameWithRendering(benchmark::State& state) {
  LevelLikeScene s;
  for (auto _ : state) s.runner.frame();
}
BENCHMARK(BM_EngineFrameWithRendering)->Unit(benchmark::kMillisecond);

void BM_EngineFrameHeadlessVisibility(benchmark::State& state) {
  LevelLikeScene s;
  s.engine.renderingEnabled = false;
  for (auto _ : state) s.runner.frame();
}
BENCHMARK(BM_EngineFrameHeadlessVisibility)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
