// UI: a canvas over the world with a panel, a label and a button that counts clicks, laid out by
// anchored rects. Headless, the run presses the button twice through the same input path as a finger.
#include <memory>
#include <string>

#include "common/example.h"
#include "platform/image.h"
#include "platform/input.h"

namespace brim::examples {
namespace {

void buildScene(Engine& engine) {
  addCamera(engine, {0.85f, 0.9f, 0.96f, 1});

  Entity* root = engine.create("Canvas");
  root->add<Canvas>(CanvasDef{.sortingOrder = 10});

  Entity* panel = engine.create("Panel", root);
  panel->add<RectTransform>(anchoredRect({0.5f, 0.5f}, {0, 0}, {640, 420}));
  panel->add<Image>(ImageDef{.texture = makeRoundedRect(320, 210, 24, {1, 1, 1, 0.9f}), .raycastTarget = true});

  Entity* title = engine.create("Count", panel);
  title->add<RectTransform>(anchoredRect({0.5f, 0}, {0, 40}, {600, 90}));
  Label* counter = title->add<Label>(LabelDef{.text = "Clicks: 0", .fontSize = 56, .bold = true});

  Entity* hint = engine.create("Hint", panel);
  hint->add<RectTransform>(anchoredRect({0.5f, 0}, {0, 140}, {600, 60}));
  hint->add<Label>(LabelDef{.text = "Anchored to the panel's top", .fontSize = 32,
                            .color = {0.35f, 0.4f, 0.5f, 1}});

  Entity* buttonEntity = engine.create("Button", panel);
  buttonEntity->add<RectTransform>(anchoredRect({0.5f, 1}, {0, -40}, {360, 120}));
  buttonEntity->add<Image>(ImageDef{.texture = makeRoundedRect(180, 60, 20, {0.2f, 0.55f, 0.95f, 1})});
  Button* button = buttonEntity->add<Button>();

  Entity* caption = engine.create("Caption", buttonEntity);
  caption->add<RectTransform>(fillParent());
  caption->add<Label>(LabelDef{.text = "Click me", .fontSize = 48, .color = {1, 1, 1, 1}, .bold = true});

  // Each click raises the count shown by the label.
  auto clicks = std::make_shared<int>(0);
  button->addListener([clicks, label = Ref<Label>(counter)] {
    ++*clicks;
    if (Label* l = label.get()) l->setText("Clicks: " + std::to_string(*clicks));
  });
}

// A finger on the button, twice: press and release at its centre on the screen.
void pressTwice(Runner& run) {
  run.frame();  // lays the canvas out
  Entity* button = run.engine().find("Button");
  Rect r = button->get<RectTransform>()->screenRect();
  Vec2 at{r.x + r.w / 2, r.y + r.h / 2};
  for (int i = 0; i < 2; ++i) {
    input().pressPointer(at);
    run.frame();
    input().releasePointer(at);
    run.frame();
  }
}

}  // namespace
}  // namespace brim::examples

int main(int argc, char** argv) {
  return brim::examples::runExample(
      argc, argv, {.name = "ui", .build = brim::examples::buildScene, .seconds = 0.5f, .script = brim::examples::pressTwice});
}
