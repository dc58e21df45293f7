// A small UI demo: a panel at the top of the screen with a label and a button that counts clicks.
// The panel leaves the rest of the screen to whatever the demo scene shows behind it.
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/ui.h"

namespace brim {

void buildUiDemo(Engine& engine) {
  // Initialization: the canvas and its controls.
  Entity* root = engine.create("UiDemoCanvas");
  root->add<Canvas>(CanvasDef{.sortingOrder = 10});

  Entity* panel = engine.create("UiDemoPanel", root);
  panel->add<RectTransform>(anchoredRect({0.5f, 0}, {0, 40}, {640, 300}));
  panel->add<Image>(ImageDef{.texture = makeRoundedRect(320, 150, 24, {1, 1, 1, 0.85f}),
                             .raycastTarget = true});

  Entity* title = engine.create("UiDemoLabel", panel);
  title->add<RectTransform>(anchoredRect({0.5f, 0}, {0, 30}, {600, 90}));
  Label* counter = title->add<Label>(LabelDef{.text = "Clicks: 0", .fontSize = 56, .bold = true});

  Entity* buttonEntity = engine.create("UiDemoButton", panel);
  buttonEntity->add<RectTransform>(anchoredRect({0.5f, 1}, {0, -30}, {360, 120}));
  buttonEntity->add<Image>(ImageDef{.texture = makeRoundedRect(180, 60, 20, {0.2f, 0.55f, 0.95f, 1})});
  Button* button = buttonEntity->add<Button>();

  Entity* caption = engine.create("UiDemoButtonText", buttonEntity);
  caption->add<RectTransform>(fillParent());
  caption->add<Label>(LabelDef{.text = "Click me", .fontSize = 48, .color = {1, 1, 1, 1}, .bold = true});

  // Update: each click raises the count shown by the label.
  auto clicks = std::make_shared<int>(0);
  button->addListener([clicks, label = Ref<Label>(counter)] {
    ++*clicks;
    if (Label* l = label.get()) l->setText("Clicks: " + std::to_string(*clicks));
  });
}

}  // namespace brim
