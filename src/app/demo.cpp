// `brimlet demo physics`: the physics layer on its own, with the renderer and the UI showing it.
// Boxes and circles drop into a cup; a panel at the top counts clicks on its button.
#include <cstdio>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/platform_setup.h"
#include "platform/image.h"
#include "platform/loop.h"
#include "platform/physics.h"
#include "platform/physics_demo.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace brim::app {
namespace {

// Gives every dropped body a picture matching its collider, once.
class DemoDresser final : public Component {
 public:
  void update() override {
    for (Entity* e : engine().findAllWithTag("DemoBody")) {
      if (e->get<SpriteRenderer>()) continue;
      if (auto* c = e->get<CircleCollider>()) {
        float d = c->radius() * 2;
        e->add<SpriteRenderer>(SpriteDef{.texture = circle_, .size = {d, d}, .sortingOrder = 1});
      } else if (auto* b = e->get<BoxCollider>()) {
        e->add<SpriteRenderer>(SpriteDef{.texture = box_, .size = b->size(), .sortingOrder = 1});
      }
    }
  }

 private:
  Texture circle_ = makeCircle(64, {0.25f, 0.6f, 0.95f, 1}, {0.1f, 0.3f, 0.6f, 1}, 4);
  Texture box_ = makeRoundedRect(64, 64, 8, {0.98f, 0.7f, 0.25f, 1}, {0.6f, 0.35f, 0.1f, 1}, 4);
};

void buildDemoScene(Engine& e) {
  Entity* cam = e.create("Main Camera");
  cam->setTag("MainCamera");
  cam->setPosition({0, -1, 0});
  cam->add<Camera>();
  buildPhysicsDemo(e);
  if (Entity* cup = e.find("Cup")) {
    cup->add<LineRenderer>(LineDef{.points = {{-2, 0, 0}, {-1.6f, -4, 0}, {1.6f, -4, 0}, {2, 0, 0}},
                                   .startWidth = 0.08f,
                                   .endWidth = 0.08f,
                                   .startColor = {0.3f, 0.35f, 0.45f, 1},
                                   .endColor = {0.3f, 0.35f, 0.45f, 1},
                                   .capVertices = 8});
  }
  e.create("Dresser")->add<DemoDresser>();
  buildUiDemo(e);
}

}  // namespace

int runDemo(const DemoOptions& options) {
  const std::string& what = options.demo;
  const std::string& shot = options.screenshot;
  float seconds = options.seconds;
  if (what != "physics") {
    std::fprintf(stderr, "brimlet demo: unknown demo '%s' (there is: physics)\n", what.c_str());
    return 2;
  }
  Engine engine;
  installPlatform(engine, {});
  engine.registerScene("Demo", 0, buildDemoScene);
  engine.loadScene(0);
  engine.loadPendingSceneNow();
  bool headless = !displayAvailable();
  if (headless || !shot.empty() || seconds > 0) {
    // A fixed-length run: headless, or a timed window run that ends with a picture.
    if (seconds <= 0) seconds = 4;
    Runner run(engine, 1.0f / 60);
    run.seconds(seconds);
    std::string out = shot.empty() ? "brimlet-demo.png" : shot;
    renderer().renderNow();
    bool ok = renderer().saveScreenshot(out);
    std::printf("demo physics: %d bodies dropped in %.1f s; screenshot %s%s\n",
                static_cast<int>(engine.findAllWithTag("DemoBody").size()), seconds, out.c_str(),
                ok ? "" : " (failed)");
    return ok ? 0 : 1;
  }
  WindowClock clock(settings().frameRate);
  runLoop(engine, clock);
  return 0;
}

}  // namespace brim::app
