/*
 * Builds a modal dialog as a tree of entities under one root canvas: a dim layer, then a card
 * whose rows are placed from the top down. The card's height is summed before the rows are laid,
 * so both calculations must use the same constants and gaps. A button or Escape ends the dialog by
 * destroying the root, which the children hang from. Whether a hook is set is checked as each
 * dialog opens: a dialog opened without one keeps its own Escape component even if a hook is set
 * later.
 */
#include "platform/desktop_dialog.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace brim {
namespace {

// Layout in the canvas's design units (1080 across).
constexpr float kCardWidth = 900;
constexpr float kPadding = 60;
constexpr float kTitleHeight = 110;
constexpr float kMessageHeight = 230;
constexpr float kPictureHeight = 620;
constexpr float kButtonHeight = 130;
constexpr float kButtonGap = 30;
const Color kCardColor{0.98f, 0.98f, 1, 1};
const Color kTitleColor{0.10f, 0.22f, 0.45f, 1};
const Color kTextColor{0.25f, 0.30f, 0.40f, 1};

std::function<void(Entity&)>& openedHook() {
  static std::function<void(Entity&)> hook;
  return hook;
}

// Without the game's back-key handling: Escape closes the dialog opened last, without an answer,
// as a phone's back key dismisses a dialog; one press closes one dialog.
class EscapeCloses final : public Component {
 public:
  explicit EscapeCloses(std::uint64_t order) : order_(order) {}
  void update() override {
    // The frame number is shared by all instances. Once the top dialog is no longer alive, the one
    // below counts as topmost and would react to the same key press in the same frame.
    if (!input().keyDown(Key::Escape) || handledFrame() == frameCount() || !topmost()) return;
    handledFrame() = frameCount();
    engine().destroy(&entity());
  }

 private:
  static std::uint64_t& handledFrame() {
    // Starts at the largest value, so that a press in frame 0 is not taken for one already
    // handled.
    static std::uint64_t frame = ~std::uint64_t{0};
    return frame;
  }
  bool topmost() const {
    // A higher number means opened later. Dialogs already closing are passed over, so they do not
    // block the one beneath.
    for (EscapeCloses* other : engine().findComponents<EscapeCloses>())
      if (other->entity().alive() && other->order_ > order_) return false;
    return true;
  }
  std::uint64_t order_;
};

Entity* rectChild(Engine& e, const std::string& name, Entity* parent, RectTransformDef def) {
  Entity* x = e.create(name, parent);
  x->add<RectTransform>(def);
  return x;
}

}  // namespace

Entity* openDialog(Engine& e, const DialogDef& def) {
  static std::uint64_t opened = 0;
  Entity* root = e.create(def.name);
  root->add<Canvas>(CanvasDef{.sortingOrder = kDialogCanvasOrder});
  if (!openedHook()) root->add<EscapeCloses>(++opened);
  rectChild(e, "Dim", root, fillParent())
      ->add<Image>(ImageDef{.color = {0.02f, 0.06f, 0.16f, 0.6f}, .raycastTarget = true});

  const bool picture = def.picture.valid();
  const float buttons = static_cast<float>(def.buttons.size());
  // With two buttons and no picture this is 60 + 110 + 230 + 2 * 130 + 30 + 60 = 750; a picture
  // adds 620 + 30. The max keeps a dialog without buttons from losing one gap.
  const float height = kPadding + kTitleHeight + kMessageHeight + (picture ? kPictureHeight + kButtonGap : 0) +
                       buttons * kButtonHeight + std::max(0.0f, buttons - 1) * kButtonGap + kPadding;
  Entity* card = rectChild(e, "Card", root, anchoredRect({0.5f, 0.5f}, {0, 0}, {kCardWidth, height}));
  card->add<Image>(ImageDef{.texture = makeRoundedRect(static_cast<int>(kCardWidth / 2), static_cast<int>(height / 2),
                                                       24, kCardColor),
                            .raycastTarget = true});

  float y = kPadding;
  // Each call moves y on, so the order of calls is the order on the card: the title starts at 60,
  // the message at 170 and, without a picture, the first button at 400.
  auto row = [&](float h) {
    RectTransformDef r = anchoredRect({0.5f, 0}, {0, y}, {kCardWidth - 2 * kPadding, h});  // pivot: top centre
    y += h;
    return r;
  };
  rectChild(e, "Title", card, row(kTitleHeight))
      ->add<Label>(LabelDef{.text = def.title, .fontSize = 56, .color = kTitleColor, .bold = true});
  rectChild(e, "Message", card, row(kMessageHeight))
      ->add<Label>(LabelDef{.text = def.message, .fontSize = 38, .color = kTextColor});
  if (picture) {
    rectChild(e, "Picture", card, row(kPictureHeight))
        ->add<Image>(ImageDef{.texture = def.picture, .preserveAspect = true});
    y += kButtonGap;
  }

  Ref<Entity> self(root);
  for (std::size_t i = 0; i < def.buttons.size(); ++i) {
    const DialogButton& b = def.buttons[i];
    if (i > 0) y += kButtonGap;
    Entity* be = rectChild(e, b.name, card, row(kButtonHeight));
    be->add<Image>(ImageDef{.texture = makeRoundedRect(360, static_cast<int>(kButtonHeight / 2), 28, b.face),
                            .raycastTarget = true});
    rectChild(e, "Text", be, fillParent())
        ->add<Label>(LabelDef{.text = b.caption, .fontSize = 52, .color = {1, 1, 1, 1}, .bold = true,
                              .shadowOffset = {0, 3}, .shadowColor = {0, 0, 0, 0.25f}});
    // The action is copied into the listener, which outlives the caller's def.
    be->add<Button>()->addListener([self, action = b.onClick] {
      Entity* dialog = self.get();
      // A second click in the same frame finds the dialog already closing.
      if (!dialog || !dialog->alive()) return;
      dialog->engine().destroy(dialog);
      if (action) action();
    });
  }
  // Runs last, so the hook finds the whole tree built.
  if (const auto& hook = openedHook()) hook(*root);
  return root;
}

void setDialogOpenedHook(std::function<void(Entity& root)> hook) { openedHook() = std::move(hook); }

}  // namespace brim
