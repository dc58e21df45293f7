// A scene with a coroutine task: a ball walks round the corners of a square, one leg at a time.
// Each leg is a loop of `co_await NextFrame{}` steps, each corner a `co_await Seconds{}` pause, and
// the label counts the corners reached. The task belongs to its component and ends with it.
#include <string>

#include "common/example.h"
#include "platform/image.h"
#include "platform/task.h"
#include "platform/time.h"

namespace brim::examples {
namespace {

constexpr float kLeg = 0.6f;    // seconds a leg takes
constexpr float kPause = 0.2f;  // seconds at each corner

class Walker final : public Component {
 public:
  explicit Walker(Ref<Label> label) : label_(label) {}
  void start() override { startTask(walk(), "walk"); }

 private:
  Task walk() {
    const Vec2 corners[] = {{-1.5f, -1.5f}, {1.5f, -1.5f}, {1.5f, 1.5f}, {-1.5f, 1.5f}};
    for (int leg = 0;; ++leg) {
      Vec2 from = corners[leg % 4], to = corners[(leg + 1) % 4];
      for (float t = 0; t < kLeg; t += deltaTime()) {
        float u = t / kLeg;
        u = u * u * (3 - 2 * u);  // ease in and out
        entity().setPosition({from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u, 0});
        co_await NextFrame{};
      }
      entity().setPosition({to.x, to.y, 0});
      if (Label* l = label_.get()) l->setText("Corners reached: " + std::to_string(leg + 1));
      co_await Seconds{kPause};
    }
  }

  Ref<Label> label_;
};

void buildScene(Engine& e) {
  addCamera(e, {0.96f, 0.94f, 0.9f, 1});

  Entity* square = e.create("Square");
  LineDef path{.points = {{-1.5f, -1.5f, 0}, {1.5f, -1.5f, 0}, {1.5f, 1.5f, 0}, {-1.5f, 1.5f, 0}, {-1.5f, -1.5f, 0}},
               .startWidth = 0.06f, .endWidth = 0.06f, .capVertices = 6};
  path.startColor = path.endColor = {0.6f, 0.55f, 0.5f, 1};
  square->add<LineRenderer>(path);

  Entity* canvas = e.create("Canvas");
  canvas->add<Canvas>();
  Entity* text = e.create("Count", canvas);
  text->add<RectTransform>(anchoredRect({0.5f, 0}, {0, 80}, {520, 80}));
  Label* label = text->add<Label>(LabelDef{.text = "Corners reached: 0", .fontSize = 44, .bold = true});

  Entity* ball = e.create("Ball");
  ball->add<SpriteRenderer>(SpriteDef{.texture = makeCircle(64, {0.9f, 0.35f, 0.3f, 1}, {0.5f, 0.15f, 0.1f, 1}, 4),
                                      .size = {0.5f, 0.5f}, .sortingOrder = 1});
  ball->add<TrailRenderer>(TrailDef{.time = 0.4f, .startWidth = 0.3f, .endWidth = 0.02f,
                                    .startColor = {0.9f, 0.35f, 0.3f, 0.6f}, .endColor = {0.9f, 0.35f, 0.3f, 0}});
  ball->add<Walker>(Ref<Label>(label));
}

}  // namespace
}  // namespace brim::examples

int main(int argc, char** argv) {
  return brim::examples::runExample(argc, argv,
                                    {.name = "task", .build = brim::examples::buildScene, .seconds = 2.9f});
}
