// The UI: canvases of controls drawn above the world, which take the pointer before the game.
//
// Include this header for everything UI: layout (ui_layout.h), controls (ui_controls.h) and the
// `Ui` subsystem below. Backed by the renderer's screen layers (render.h) for drawing, SDL_ttf for
// text, and SDL's clipboard and keyboard state for paste.
//
// Frame: `Ui` is added right after `Input`, so in step 1 of every frame it sees this frame's pointer
// and dispatches it before any component's frame step:
//   - pointer down: the topmost raycast target under the pointer takes the press. Topmost means
//     drawn last: canvases by sortingOrder (higher first), within a canvas later siblings above
//     earlier ones and children above their parent; children of a scroll view count only inside its
//     viewport. The press goes to the nearest button, slider or text field at or above the target;
//     a target without one (an image marked raycastTarget, a scroll view) only blocks.
//   - `pointerOnControl()` is true from the frame of a press that began on a UI target through the
//     frame of its release: the game's drawing checks it at pointer down.
//   - a drag of more than `dragThreshold` pixels inside a scroll view scrolls it and takes the press
//     away from the button under it (no click); an interactable slider keeps its drag.
//   - pointer up: a button clicks when the press began on it and ends on it, interactable at both;
//     a text field takes the keyboard focus the same way.
// Drawing runs in one renderer screen layer (order kLayerOrder) after the world, canvases in
// increasing sortingOrder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui_controls.h"
#include "platform/ui_layout.h"

namespace brim {

/// The UI subsystem: dispatches the pointer and the keyboard to controls and draws the canvases.
class Ui final : public Subsystem {
 public:
  /// Screen-layer order of the UI (drawn after layers with a lower order).
  static constexpr int kLayerOrder = 1000;
  /// Window size assumed while no renderer exists.
  static constexpr Vec2 kDefaultScreen{540, 960};

  /// The UI facility (the engine makes it on first use of ui()).
  Ui();
  ~Ui() override;

  /// True while the current touch began on a UI target (from its press through its release frame).
  bool pointerOnControl() const { return pointerOnControl_; }
  /// The control that holds the current press (nullptr when none or when a scroll view took it).
  UiElement* pressedControl() const { return pressed_.get(); }
  /// The text field with the keyboard focus, or nullptr.
  TextField* focusedField() const { return focused_.get(); }
  /// Moves the keyboard focus (nullptr removes it).
  void setFocus(TextField* field) { focused_ = field; }
  /// The topmost raycast target at a window point, or nullptr.
  UiElement* hitTest(Vec2 px) const;
  /// The window size in pixels (the renderer's, or kDefaultScreen without one).
  Vec2 screenSize() const;

  /// Mouse wheel from the window backend: positive notches scroll toward the top of the content;
  /// the scroll view under the pointer moves. Takes effect at the next frame.
  void feedWheel(float notches) { wheel_ += notches; }
  /// Pixels the pointer must travel before a scroll view takes a drag.
  float dragThreshold = 10;
  /// Where paste reads the clipboard (default: the system clipboard through SDL).
  std::function<std::string()> clipboardText;
  /// Whether a Ctrl key is held (default: SDL's keyboard state).
  std::function<bool()> ctrlHeld;

  /// Canvases register themselves while enabled.
  void addCanvas(Canvas* c);
  /// Unregisters a canvas.
  void removeCanvas(Canvas* c);
  /// Enabled canvases in draw order (lowest sortingOrder first).
  std::vector<Canvas*> canvasesInOrder() const;
  /// Draws every canvas now (what the screen layer does).
  void drawAll(Renderer& r);

  /// Reads the pointer before the game does (presses, drags and releases on controls, the wheel
  /// on lists, gliding lists) and the keys for the focused text field.
  void pollEvents(Engine& e) override;
  /// Removes the UI's screen layer and forgets the canvases.
  void shutdown(Engine& e) override;

 private:
  struct Target {
    UiElement* element;
    Rect rect;  // clipped by enclosing scroll views
  };
  std::vector<Target> collectTargets() const;
  static UiElement* handlerFor(UiElement* target);
  void press(Vec2 px);
  void move(Vec2 px);
  void release(Vec2 px);
  void keyboard();
  void ensureLayer();

  std::vector<Canvas*> canvases_;
  unsigned long long canvasSeq_ = 0;
  Ref<UiElement> pressed_;
  Ref<ScrollView> pressScroll_;   // scroll view around the press
  Ref<ScrollView> dragging_;      // scroll view that took the drag
  Ref<ScrollView> gliding_;       // scroll view gliding after a drag
  Ref<TextField> focused_;
  Vec2 pressAt_{}, lastAt_{};
  float dragVelocity_ = 0;
  bool held_ = false;
  bool pointerOnControl_ = false;
  float wheel_ = 0;
  Renderer* layerRenderer_ = nullptr;
  int layerId_ = -1;
};

/// The current engine's UI (added on first use, after Input).
Ui& ui();

}  // namespace brim
