// UI layout: screen-space canvases, rectangles anchored in their parent, a grid layout, and the base
// of every UI control.
//
// Convention: UI coordinates are design units with x to the right and y DOWNWARD, like window
// pixels. A `Canvas` maps its reference resolution (1080 x 1920 design units by default) onto the
// window with scale = min(window width / reference width, window height / reference height), so the
// default 540 x 960 window shows 0.5 pixel per design unit; the canvas covers the whole window, its
// size in design units being window size / scale. Anchors and pivots are fractions of the parent
// rectangle measured from its TOP-LEFT corner: (0, 0) is top-left, (1, 1) bottom-right.
//
// A `RectTransform` places its entity's rectangle inside the parent entity's rectangle:
//   size        = (anchorMax - anchorMin) * parentSize + sizeDelta
//   pivot point = lerp(anchorMin, anchorMax, pivot) * parentSize + anchoredPosition
// and the entity's local scale (x, y) scales the rectangle about its pivot point (children scale
// with it). The entity's z rotation turns images and picture areas when they are drawn; hit tests
// use the unrotated rectangle. An entity without a RectTransform below a canvas fills its parent.
// The entity's localPosition plays no part in UI placement.
//
// Layout is computed on demand from these values (nothing is cached between changes), so a rect
// read right after a change is already correct.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/geom.h"

namespace brim {

class Renderer;
class Ui;

/// Settings of a canvas.
struct CanvasDef {
  Vec2 referenceResolution{1080, 1920};  ///< design units that fit the window
  int sortingOrder = 0;                  ///< canvases with a higher order draw above, take the pointer first
};

/// A screen-space canvas on a root entity; its descendants are its UI.
class Canvas final : public Component {
 public:
  /// A canvas with these settings.
  explicit Canvas(CanvasDef def = {}) : def_(def) {}
  /// Draw order among canvases (higher above).
  int sortingOrder() const { return def_.sortingOrder; }
  /// Changes the draw order.
  void setSortingOrder(int order) { def_.sortingOrder = order; }
  /// The reference resolution in design units.
  Vec2 referenceResolution() const { return def_.referenceResolution; }
  /// Window pixels per design unit for the current window.
  float scale() const;
  /// The canvas size in design units for the current window.
  Vec2 size() const;

  /// Makes sure the UI facility exists.
  void awake() override;
  /// Joins the UI's canvases.
  void onEnable() override;
  /// Leaves the UI's canvases.
  void onDisable() override;

 private:
  friend class Ui;
  CanvasDef def_;
  unsigned long long seq_ = 0;  // registration order, breaks sortingOrder ties
};

/// Placement of a UI rectangle in its parent (see the header block for the formulas).
struct RectTransformDef {
  Vec2 anchorMin{0.5f, 0.5f};    ///< parent fraction, from the top-left
  Vec2 anchorMax{0.5f, 0.5f};    ///< parent fraction, from the top-left
  Vec2 pivot{0.5f, 0.5f};        ///< own fraction that anchoredPosition places and scale keeps fixed
  Vec2 anchoredPosition{0, 0};   ///< design units, y downward
  Vec2 sizeDelta{100, 100};      ///< size beyond the anchors' span, design units
};

/// A rect that stretches over the parent, inset by the given design units.
RectTransformDef fillParent(float left = 0, float top = 0, float right = 0, float bottom = 0);
/// A fixed-size rect whose pivot sits at `anchor` (a parent fraction) shifted by `offset`.
RectTransformDef anchoredRect(Vec2 anchor, Vec2 offset, Vec2 size);

/// Where a UI rectangle lies on screen: local design units map to pixels as origin + q * scale.
struct UiFrame {
  Vec2 origin{};            ///< window pixels of the rect's local (0, 0), its top-left corner
  Vec2 scale{1, 1};         ///< pixels per local design unit, per axis
  Vec2 size{};              ///< the rect's size in its own design units
  /// The rect in window pixels (normalised when mirrored).
  Rect screenRect() const;
};

/// The rectangle of a UI entity.
class RectTransform final : public Component {
 public:
  /// A rect with these settings.
  explicit RectTransform(RectTransformDef def = {});
  Vec2 anchorMin;         ///< parent fraction, from the top-left
  Vec2 anchorMax;         ///< parent fraction, from the top-left
  Vec2 pivot;             ///< own fraction kept fixed by scale and placed by anchoredPosition
  Vec2 anchoredPosition;  ///< design units, y downward
  Vec2 sizeDelta;         ///< size beyond the anchors' span

  /// Sets the size in design units, keeping the anchors (adjusts sizeDelta for the current parent).
  void setSize(float width, float height);
  /// The current size in own design units (before the entity's scale).
  Vec2 size() const;
  /// The rect in window pixels (origin top-left, y down).
  Rect screenRect() const;
  /// The full screen mapping of this rect.
  UiFrame frame() const;
};

/// Settings of a grid layout.
struct GridLayoutDef {
  Vec2 cellSize{100, 100};  ///< design units of the parent rect
  Vec2 spacing{0, 0};       ///< gaps between cells
  int columns = 3;          ///< cells per row (at least 1)
  float paddingLeft = 0;    ///< inset of the first column
  float paddingTop = 0;     ///< inset of the first row
  float paddingRight = 0;   ///< used only by contentSize
  float paddingBottom = 0;  ///< used only by contentSize
  bool resizeChildren = true;  ///< give each child the cell's size; false keeps the child's own size
  bool centerRows = false;     ///< centre the block of columns horizontally in the rect
};

/// Arranges the entity's active RectTransform children in rows, left to right, top to bottom.
/// A child's (scaled) rect is centred in its cell; the child's anchors and position are ignored.
class GridLayout final : public Component {
 public:
  /// A grid with these settings.
  explicit GridLayout(GridLayoutDef def = {}) : def(def) {}
  GridLayoutDef def;  ///< the grid's settings; changes show at once
  /// Size of the block of `count` cells with padding, in design units.
  Vec2 contentSize(int count) const;
};

/// Base of every UI control drawn on a canvas. Disabled or inactive elements neither draw nor take
/// the pointer.
class UiElement : public Component {
 public:
  /// Whether a press on this element's rect goes to the UI (and not to the game behind).
  bool raycastTarget = false;
  /// The rect of this element's entity, in window pixels.
  Rect screenRect() const;
  /// Draws the element into its frame; runs inside the UI's screen layer.
  virtual void draw(Renderer& r, const UiFrame& f) { (void)r; (void)f; }

 protected:
  friend class Ui;
  /// Whether this element handles presses itself (buttons, sliders, fields); others only block.
  virtual bool handlesPointer() const { return false; }
  /// The pointer went down on the element.
  virtual void pointerDown(Vec2 px) { (void)px; }
  /// The pointer moved while the press is held by this element.
  virtual void pointerMove(Vec2 px) { (void)px; }
  /// The press ended; `over` tells whether it ended on this element.
  virtual void pointerUp(Vec2 px, bool over) { (void)px; (void)over; }
  /// The press was taken away (a scroll view started dragging).
  virtual void pointerCancel() {}
};

/// The screen frame of an entity below a canvas (a root entity without a canvas uses a default one).
UiFrame uiFrameOf(const Entity& e);

}  // namespace brim
