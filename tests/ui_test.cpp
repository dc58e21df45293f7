// The UI headless: layout convention, pointer dispatch (clicks, focus, topmost target, hidden
// controls), scroll view positions and dragging, sliders, text fields, and text drawn by a real
// software renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/loop.h"
#include "platform/render.h"
#include "platform/ui.h"

using namespace brim;

namespace {

// Records what the UI reported in the frame step of each frame of a press.
class FocusProbe : public Component {
 public:
  std::vector<bool> seenAtDown;
  void update() override {
    if (input().pointerDown()) seenAtDown.push_back(ui().pointerOnControl());
  }
};

class UiTest : public ::testing::Test {
 protected:
  // The default 540x960 window shows 0.5 pixel per design unit.
  Engine engine;
  Runner run{engine};
  Entity* canvas = nullptr;

  void SetUp() override {
    ui();
    canvas = engine.create("Canvas");
    canvas->add<Canvas>();
  }

  // A child with a fixed rect at a design-unit position measured from the parent's top-left.
  Entity* box(const char* name, Entity* parent, Rect design) {
    Entity* e = engine.create(name, parent);
    e->add<RectTransform>(anchoredRect({0, 0}, {design.x, design.y}, {design.w, design.h}));
    return e;
  }
  Button* button(const char* name, Entity* parent, Rect design, int* clicks) {
    Entity* e = box(name, parent, design);
    e->add<Image>();
    Button* b = e->add<Button>();
    b->addListener([clicks] { ++*clicks; });
    return b;
  }
  void press(Vec2 px) {
    input().pressPointer(px);
    run.frame();
  }
  void moveTo(Vec2 px) {
    input().movePointer(px);
    run.frame();
  }
  void release(Vec2 px) {
    input().releasePointer(px);
    run.frame();
  }
  void tap(Vec2 px) {
    press(px);
    release(px);
  }
};

TEST_F(UiTest, LayoutFollowsTheDocumentedConvention) {
  Entity* b = box("B", canvas, {100, 200, 200, 100});
  EXPECT_EQ(b->get<RectTransform>()->screenRect(), (Rect{50, 100, 100, 50}));

  // Stretching with insets, then a child anchored to the bottom-right corner of it.
  Entity* panel = engine.create("Panel", canvas);
  panel->add<RectTransform>(fillParent(40, 60, 40, 60));
  EXPECT_EQ(panel->get<RectTransform>()->screenRect(), (Rect{20, 30, 500, 900}));
  Entity* corner = engine.create("Corner", panel);
  corner->add<RectTransform>(anchoredRect({1, 1}, {-10, -10}, {100, 50}));
  EXPECT_EQ(corner->get<RectTransform>()->screenRect(), (Rect{465, 900, 50, 25}));

  // Local scale grows the rect about its pivot (the centre here), and its children with it.
  Entity* scaled = engine.create("Scaled", canvas);
  scaled->add<RectTransform>(anchoredRect({0.5f, 0.5f}, {0, 0}, {100, 100}));
  scaled->get<RectTransform>()->pivot = {0.5f, 0.5f};
  scaled->setLocalScale({2, 2, 1});
  EXPECT_EQ(scaled->get<RectTransform>()->screenRect(), (Rect{220, 430, 100, 100}));

  // setSize keeps the anchors: a rect stretched across sizes itself by its sizeDelta.
  RectTransform* wide = engine.create("Wide", canvas)->add<RectTransform>(fillParent());
  wide->setSize(900, 300);
  EXPECT_EQ(wide->size().x, 900);
  EXPECT_EQ(wide->size().y, 300);
}

TEST_F(UiTest, GridPlacesChildrenInRowsOfThreeCentredInTheirCells) {
  // The level list's container: 900 wide, rows of 280, buttons at local scale 2.
  Entity* list = box("List", canvas, {90, 0, 900, 3 * 280 + 20});
  list->add<GridLayout>(GridLayoutDef{.cellSize = {300, 280}, .columns = 3, .resizeChildren = false});
  std::vector<Entity*> buttons;
  for (int i = 0; i < 5; ++i) {
    Entity* b = box("LevelButton", list, {0, 0, 120, 120});
    b->setLocalScale({2, 2, 1});
    buttons.push_back(b);
  }
  // Button 4 sits in row 1, column 1: cell centre (450, 420) in the list, 240 units wide.
  Rect r = buttons[4]->get<RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(r.x, (90 + 450 - 120) * 0.5f);
  EXPECT_FLOAT_EQ(r.y, (420 - 120) * 0.5f);
  EXPECT_FLOAT_EQ(r.w, 120);
  // Hidden children leave the grid: button 4 moves up into button 3's cell (row 1, column 0).
  buttons[1]->setActive(false);
  r = buttons[4]->get<RectTransform>()->screenRect();
  EXPECT_FLOAT_EQ(r.x, (90 + 150 - 120) * 0.5f);
  EXPECT_FLOAT_EQ(r.y, (420 - 120) * 0.5f);
  EXPECT_EQ(list->get<GridLayout>()->contentSize(100).y, 34 * 280);
}

TEST_F(UiTest, AClickRunsTheHandlersOnlyForAPressAndReleaseOnAnInteractableButton) {
  struct Case {
    const char* what;
    bool interactable;
    Vec2 down, up;
    bool sameFrame;
    int clicks;
  };
  const Case cases[] = {
      {"press and release on it", true, {100, 100}, {110, 105}, false, 1},
      {"press and release within one frame", true, {100, 100}, {100, 100}, true, 1},
      {"release outside", true, {100, 100}, {300, 300}, false, 0},
      {"press outside, release on it", true, {300, 300}, {100, 100}, false, 0},
      {"not interactable", false, {100, 100}, {100, 100}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int clicks = 0;
    Button* b = button("B", canvas, {100, 100, 200, 200}, &clicks);  // pixels 50..150
    b->setInteractable(c.interactable);
    if (c.sameFrame) {
      input().pressPointer(c.down);
      input().releasePointer(c.up);
      run.frame();
    } else {
      press(c.down);
      moveTo(c.up);
      release(c.up);
    }
    EXPECT_EQ(clicks, c.clicks);
    engine.destroy(&b->entity());
    run.frame();
  }
}

TEST_F(UiTest, HandlersRunInOrderAndAButtonMadeInteractableMidPressDoesNotClick) {
  std::vector<int> order;
  int clicks = 0;
  Button* b = button("B", canvas, {0, 0, 200, 200}, &clicks);
  b->addListener([&] { order.push_back(2); });
  b->addListener([&] { order.push_back(3); });
  tap({50, 50});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(order, (std::vector<int>{2, 3}));

  b->setInteractable(false);
  press({50, 50});
  b->setInteractable(true);
  release({50, 50});
  EXPECT_EQ(clicks, 1);

  b->removeAllListeners();
  tap({50, 50});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ATouchThatBeginsOnAControlHoldsTheFocusUntilItsRelease) {
  int clicks = 0;
  button("B", canvas, {0, 0, 200, 200}, &clicks);
  Entity* blocker = box("Panel", canvas, {600, 0, 400, 400});
  blocker->add<Image>(ImageDef{.raycastTarget = true});
  box("Decoration", canvas, {0, 1000, 400, 400})->add<Image>();  // not a raycast target
  auto* probe = engine.create("Probe")->add<FocusProbe>();

  // On the button: seen by the game's frame step in the very frame of the press.
  press({50, 50});
  EXPECT_TRUE(ui().pointerOnControl());
  moveTo({400, 800});  // leaving the control keeps the focus
  EXPECT_TRUE(ui().pointerOnControl());
  release({400, 800});
  EXPECT_TRUE(ui().pointerOnControl());  // through the release frame
  run.frame();
  EXPECT_FALSE(ui().pointerOnControl());

  // On a panel image marked as a raycast target: focus, no click.
  tap({400, 100});
  EXPECT_EQ(clicks, 0);

  // In empty space and on a plain image: no focus, the touch goes to the game.
  press({400, 800});
  EXPECT_FALSE(ui().pointerOnControl());
  moveTo({50, 50});  // moving onto a control later changes nothing
  EXPECT_FALSE(ui().pointerOnControl());
  release({50, 50});
  EXPECT_EQ(clicks, 0);
  tap({100, 600});
  EXPECT_EQ(probe->seenAtDown, (std::vector<bool>{true, true, false, false}));
}

TEST_F(UiTest, HiddenButtonsAndDisabledCanvasesTakeNoPress) {
  int clicks = 0;
  Entity* panel = engine.create("Panel", canvas);
  Button* b = button("B", panel, {0, 0, 200, 200}, &clicks);

  panel->setActive(false);
  tap({50, 50});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ui().hitTest({50, 50}), nullptr);

  panel->setActive(true);
  b->setEnabled(false);
  tap({50, 50});
  EXPECT_EQ(clicks, 0);

  b->setEnabled(true);
  canvas->get<Canvas>()->setEnabled(false);
  tap({50, 50});
  EXPECT_EQ(clicks, 0);

  canvas->get<Canvas>()->setEnabled(true);
  tap({50, 50});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, TheTopmostTargetTakesThePress) {
  int below = 0, above = 0, popup = 0;
  button("Below", canvas, {0, 0, 400, 400}, &below);
  button("Above", canvas, {100, 100, 400, 400}, &above);  // a later sibling draws above
  tap({100, 100});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  tap({25, 25});
  EXPECT_EQ(below, 1);

  // A canvas with a higher sorting order is above, whatever the creation order.
  Entity* top = engine.create("PopupCanvas");
  top->add<Canvas>(CanvasDef{.sortingOrder = 5});
  Entity* shade = box("Shade", top, {0, 0, 1080, 1920});
  shade->add<Image>(ImageDef{.color = {0, 0, 0, 0.5f}, .raycastTarget = true});
  button("Ok", top, {400, 800, 200, 100}, &popup);
  tap({100, 100});
  EXPECT_EQ(above, 1);  // the full-screen shade blocks the buttons behind it
  tap({250, 425});
  EXPECT_EQ(popup, 1);
  top->get<Canvas>()->setSortingOrder(-1);
  tap({100, 100});
  EXPECT_EQ(above, 2);
}

class UiScrollTest : public UiTest {
 protected:
  ScrollView* view = nullptr;
  RectTransform* content = nullptr;

  // A viewport of 900 x 1000 design units at the canvas's top-left, and a content rect of
  // `height` anchored to its top.
  void build(float height, ScrollViewDef def = {}) {
    Entity* viewport = box("Scroll", canvas, {0, 0, 900, 1000});
    view = viewport->add<ScrollView>(def);
    Entity* c = engine.create("Content", viewport);
    content = c->add<RectTransform>(RectTransformDef{.anchorMin = {0, 0}, .anchorMax = {1, 0},
                                                     .pivot = {0.5f, 0}, .sizeDelta = {0, 100}});
    content->setSize(900, height);
    view->setContent(content);
  }
};

TEST_F(UiScrollTest, NormalisedPositionMapsToTheContentOffsetAndClamps) {
  build(9540);  // 100 levels: (100 / 3 + 1) * 280 + 20
  ASSERT_FLOAT_EQ(view->scrollRange(), 8540);
  struct Case {
    float set, offset, reads;
  };
  const Case cases[] = {{1, 0, 1},      {0, 8540, 0},    {0.25f, 6405, 0.25f},
                        {1.5f, 0, 1},   {-2, 8540, 0},   {NAN, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    view->setVerticalNormalizedPosition(c.set);
    EXPECT_NEAR(view->contentOffset(), c.offset, 0.05f);
    EXPECT_NEAR(view->verticalNormalizedPosition(), c.reads, 1e-5f);
    // The content's top lies `offset` above the viewport's top, on screen too.
    EXPECT_NEAR(content->screenRect().y, -c.offset * 0.5f, 0.05f);
  }
  // A position set before the content grows keeps the content's top where it was.
  view->setVerticalNormalizedPosition(0.5f);
  content->setSize(900, 9540 + 8540);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0.75f, 1e-4f);
}

TEST_F(UiScrollTest, ContentThatFitsDoesNotMove) {
  build(800);
  EXPECT_EQ(view->scrollRange(), 0);
  view->setVerticalNormalizedPosition(0);
  EXPECT_EQ(view->verticalNormalizedPosition(), 1);
  EXPECT_EQ(view->contentOffset(), 0);
}

TEST_F(UiScrollTest, DraggingScrollsAndTakesThePressFromTheButtonUnderIt) {
  build(5000, ScrollViewDef{.inertia = false});
  int clicks = 0;
  button("Level", &content->entity(), {100, 100, 200, 200}, &clicks);

  // A short wobble stays a click.
  press({100, 100});
  moveTo({104, 96});
  release({104, 96});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(view->contentOffset(), 0);

  // Finger up by 200 pixels: the content follows it up by 400 design units (once past the
  // threshold, the whole way from the press counts).
  press({100, 100});
  moveTo({100, 50});
  moveTo({100, -100});
  release({100, -100});
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(view->contentOffset(), 400, 0.1f);
  EXPECT_TRUE(ui().pointerOnControl());

  // Dragging down past the top stops at the top.
  press({200, 300});
  moveTo({200, 900});
  release({200, 900});
  EXPECT_NEAR(view->contentOffset(), 0, 0.01f);

  // The part of the content scrolled out of the viewport cannot be pressed.
  view->setContentOffset(1000);  // the button is now above the viewport
  EXPECT_EQ(ui().hitTest({100, 100 - 500}), nullptr);
}

TEST_F(UiScrollTest, AFlungListGlidesSlowsDownAndStopsInRange) {
  build(20000);
  auto fling = [&] {
    press({100, 450});
    for (int y = 430; y >= 50; y -= 20) moveTo({100, float(y)});
    release({100, 50});
  };
  fling();
  float afterDrag = view->contentOffset();
  run.frames(5);
  EXPECT_GT(view->contentOffset(), afterDrag + 50);
  run.frames(600);
  EXPECT_EQ(view->velocity(), 0);
  float rest = view->contentOffset();
  run.frames(10);
  EXPECT_EQ(view->contentOffset(), rest);

  // A new touch stops the glide at once.
  fling();
  run.frames(2);
  press({100, 450});
  float held = view->contentOffset();
  run.frames(5);
  EXPECT_EQ(view->contentOffset(), held);
  release({100, 450});

  // Gliding stops at the end of the content.
  view->setVerticalNormalizedPosition(0.01f);
  fling();
  run.frames(600);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, 1e-6f);
  EXPECT_EQ(view->velocity(), 0);
}

TEST_F(UiTest, ASliderClampsItsValueDrivesItsFillAndDragsOnlyWhenInteractable) {
  Entity* bar = box("Ink", canvas, {100, 100, 800, 60});
  Slider* s = bar->add<Slider>(SliderDef{.value = 1});
  Entity* fill = engine.create("Fill", bar);
  auto* fillRect = fill->add<RectTransform>(RectTransformDef{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}});
  s->setFillRect(fillRect);
  std::vector<float> seen;
  s->addListener([&](float v) { seen.push_back(v); });

  EXPECT_FLOAT_EQ(fillRect->anchorMax.x, 1);
  s->setValue(s->value() - 0.3f);
  EXPECT_FLOAT_EQ(fillRect->screenRect().w, 800 * 0.7f * 0.5f);
  s->setValue(-5);  // the slider keeps the value at 0 or above
  EXPECT_EQ(s->value(), 0);
  s->setValue(NAN);
  EXPECT_EQ(s->value(), 0);
  EXPECT_EQ(seen.size(), 2u);

  // Not interactable: a touch does not move it, but it is a UI target all the same.
  tap({250, 65});
  EXPECT_EQ(s->value(), 0);
  EXPECT_TRUE(ui().pointerOnControl());

  s->interactable = true;
  press({250, 65});  // the middle of the bar
  EXPECT_NEAR(s->value(), 0.5f, 1e-5f);
  moveTo({1000, 65});
  EXPECT_EQ(s->value(), 1);
  release({1000, 65});
}

TEST_F(UiTest, ATextFieldTakesTheKeyboardWhenClickedAndEditsItsText) {
  Entity* e = box("Email", canvas, {100, 100, 800, 120});
  TextField* field = e->add<TextField>(TextFieldDef{.maxLength = 12});
  std::vector<std::string> changes, submits;
  field->addChangedListener([&](const std::string& t) { changes.push_back(t); });
  field->addSubmitListener([&](const std::string& t) { submits.push_back(t); });
  std::string clipboard = "b@c.de\n";
  bool ctrl = false;
  ui().clipboardText = [&] { return clipboard; };
  ui().ctrlHeld = [&] { return ctrl; };

  input().typeText("ignored");  // not focused yet
  run.frame();
  EXPECT_EQ(field->text(), "");

  tap({200, 80});
  EXPECT_TRUE(field->focused());
  input().typeText("aé");
  run.frame();
  ctrl = true;
  input().pressKey('v');
  run.frame();
  ctrl = false;
  EXPECT_EQ(field->text(), "aéb@c.de");  // the line break of the clipboard is dropped
  input().typeText("xyzuvw");  // cut at 12 characters
  run.frame();
  EXPECT_EQ(field->text(), "aéb@c.dexyzu");
  for (int i = 0; i < 10; ++i) {
    input().pressKey(static_cast<int>(Key::Backspace));
    run.frame();
  }
  EXPECT_EQ(field->text(), "aé");
  input().pressKey(static_cast<int>(Key::Backspace));
  run.frame();
  EXPECT_EQ(field->text(), "a");  // a two-byte character goes at once

  input().pressKey(static_cast<int>(Key::Return));
  run.frame();
  EXPECT_EQ(submits, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(field->focused());

  // A press elsewhere ends the editing.
  tap({200, 80});
  EXPECT_TRUE(field->focused());
  tap({200, 900});
  EXPECT_FALSE(field->focused());
  input().typeText("q");
  run.frame();
  EXPECT_EQ(field->text(), "a");

  field->setText("");
  EXPECT_EQ(changes.back(), "");
  EXPECT_EQ(changes.front(), "aé");
}

class UiDrawTest : public UiTest {
 protected:
  void SetUp() override {
    renderer();  // the headless software renderer
    UiTest::SetUp();
  }
  // Pixels of the last frame inside a rect that are close to a colour.
  static int countNear(const Texture& frame, Rect r, Color c) {
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
      for (int x = int(r.x); x < int(r.x + r.w); ++x) {
        Color p = frame.pixel(x, y);
        if (std::fabs(p.r - c.r) < 0.1f && std::fabs(p.g - c.g) < 0.1f && std::fabs(p.b - c.b) < 0.1f) ++n;
      }
    return n;
  }
};

TEST_F(UiDrawTest, ALabelDrawsItsTextInItsColourAndRendersOnlyOnChange) {
  Entity* e = box("Title", canvas, {100, 100, 800, 200});
  Label* label = e->add<Label>(LabelDef{.text = "L e v e l  7", .fontSize = 80, .color = {0.9f, 0.1f, 0.1f, 1}});
  run.frame();
  Texture frame = renderer().capture();
  ASSERT_TRUE(frame.valid());
  Rect r = e->get<RectTransform>()->screenRect();
  EXPECT_GT(countNear(frame, r, label->color()), 50);
  EXPECT_EQ(countNear(frame, {0, 400, 540, 500}, label->color()), 0);  // nothing outside it
  EXPECT_EQ(label->renderCount(), 1);

  run.frames(3);
  EXPECT_EQ(label->renderCount(), 1);
  label->setColor({0.1f, 0.1f, 0.9f, 1});
  run.frame();
  EXPECT_EQ(label->renderCount(), 2);
  frame = renderer().capture();
  EXPECT_GT(countNear(frame, r, label->color()), 50);
  EXPECT_EQ(countNear(frame, r, {0.9f, 0.1f, 0.1f, 1}), 0);
}

TEST_F(UiDrawTest, ImagesDrawInSiblingOrderAndScrollViewsClipTheirContent) {
  box("Red", canvas, {0, 0, 400, 400})->add<Image>(ImageDef{.color = {1, 0, 0, 1}});
  box("Green", canvas, {200, 200, 400, 400})->add<Image>(ImageDef{.color = {0, 1, 0, 1}});
  Entity* viewport = box("Scroll", canvas, {0, 1000, 400, 200});
  viewport->add<ScrollView>();
  box("Blue", viewport, {0, 0, 400, 600})->add<Image>(ImageDef{.color = {0, 0, 1, 1}});
  run.frame();
  Texture frame = renderer().capture();
  EXPECT_EQ(countNear(frame, {150, 150, 10, 10}, {0, 1, 0, 1}), 100);  // the later sibling on top
  EXPECT_EQ(countNear(frame, {50, 50, 10, 10}, {1, 0, 0, 1}), 100);
  EXPECT_EQ(countNear(frame, {50, 510, 10, 10}, {0, 0, 1, 1}), 100);   // inside the viewport
  EXPECT_EQ(countNear(frame, {50, 620, 10, 10}, {0, 0, 1, 1}), 0);     // clipped below it
}

}  // namespace
