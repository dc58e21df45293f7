// UI layout arithmetic: canvases, anchored rects, the grid, and the walk over a canvas tree.
#include "platform/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace brim {

using uidetail::mul;

// ---------------------------------------------------------------------------------------------
// Canvas

float Canvas::scale() const {
  Vec2 screen = ui().screenSize();
  Vec2 ref = def_.referenceResolution;
  // A reference side of zero or less cannot be divided by, so such a canvas shows one pixel per
  // design unit.
  if (ref.x <= 0 || ref.y <= 0) return 1;
  // The smaller ratio lets the whole reference area fit. A 1080 x 1080 window with a 1080 x 1920
  // reference gives min(1, 0.5625) = 0.5625, and size() then reports 1920 x 1080 design units.
  float s = std::min(screen.x / ref.x, screen.y / ref.y);
  // A window without area would give 0 here; returning 1 keeps the divisions in size() valid.
  return s > 0 ? s : 1;
}

Vec2 Canvas::size() const {
  float s = scale();
  Vec2 screen = ui().screenSize();
  return {screen.x / s, screen.y / s};
}

void Canvas::awake() { ui(); }

void Canvas::onEnable() { ui().addCanvas(this); }

void Canvas::onDisable() {
  // No new Ui while the engine shuts down: only unregister from an existing one.
  if (auto* u = engine().subsystem<Ui>()) u->removeCanvas(this);
}

// ---------------------------------------------------------------------------------------------
// Rect helpers

RectTransformDef fillParent(float left, float top, float right, float bottom) {
  RectTransformDef d;
  d.anchorMin = {0, 0};
  d.anchorMax = {1, 1};
  d.pivot = {0.5f, 0.5f};
  // The anchors span the whole parent, so a negative sizeDelta shrinks the rect by both insets.
  // With insets 10, 20, 30, 40 in a 200 x 200 parent the size is 160 x 140, the centre moves by
  // (-10, -10) to (90, 90), and the top-left corner lands at (10, 20).
  d.sizeDelta = {-(left + right), -(top + bottom)};
  d.anchoredPosition = {(left - right) / 2, (top - bottom) / 2};
  return d;
}

RectTransformDef anchoredRect(Vec2 anchor, Vec2 offset, Vec2 size) {
  RectTransformDef d;
  d.anchorMin = anchor;
  d.anchorMax = anchor;
  // Sharing one fraction between anchor and pivot makes the rect hug that spot: anchor (1, 1) with
  // no offset puts its bottom-right corner on the parent's.
  d.pivot = anchor;
  d.anchoredPosition = offset;
  d.sizeDelta = size;
  return d;
}

Rect UiFrame::screenRect() const {
  float w = size.x * scale.x, h = size.y * scale.y;
  Rect r{origin.x, origin.y, w, h};
  // A negative scale leaves the origin on the right edge: x = 100 with w = -40 becomes x = 60 with
  // w = 40.
  if (r.w < 0) { r.x += r.w; r.w = -r.w; }
  if (r.h < 0) { r.y += r.h; r.h = -r.h; }
  return r;
}

RectTransform::RectTransform(RectTransformDef def)
    : anchorMin(def.anchorMin),
      anchorMax(def.anchorMax),
      pivot(def.pivot),
      anchoredPosition(def.anchoredPosition),
      sizeDelta(def.sizeDelta) {}

namespace {

Vec2 scale2(const Entity& e) { return {e.localScale().x, e.localScale().y}; }

UiFrame defaultRootFrame() {
  // A UI entity outside any canvas behaves as if under a default canvas.
  Vec2 screen = ui().screenSize();
  CanvasDef def;
  float s = std::min(screen.x / def.referenceResolution.x, screen.y / def.referenceResolution.y);
  // Written as a negated test so that a NaN scale is replaced as well as zero or a negative one.
  if (!(s > 0)) s = 1;
  return {{0, 0}, {s, s}, {screen.x / s, screen.y / s}};
}

// Climbs to the root canvas, or to a parentless entity under the default frame, and applies
// childFrame once per level on the way back down. The cost grows with depth, and inside a grid
// with the number of siblings.
UiFrame frameOfEntity(const Entity& e) {
  // A canvas nested in another one is not a root; it falls through and is placed like an ordinary
  // child.
  if (uidetail::isRootCanvas(e)) return uidetail::canvasFrame(*e.get<Canvas>());
  const Entity* p = e.parent();
  if (!p) return uidetail::childFrame(defaultRootFrame(), e, nullptr, -1);
  const GridLayout* grid = uidetail::activeGrid(*p);
  int index = -1;
  if (grid) {
    int i = 0;
    for (Entity* c : p->children()) {
      if (c == &e) {
        index = i;
        break;
      }
      // This filter must agree with the one in walkEntity, or a rect queried here would differ
      // from the one drawn. The entity itself is matched before the filter, so an inactive child
      // reports the cell it would take.
      if (c->alive() && c->activeSelf() && c->get<RectTransform>()) ++i;
    }
  }
  return uidetail::childFrame(frameOfEntity(*p), e, grid, index);
}

UiFrame parentFrameOf(const Entity& e) {
  if (const Entity* p = e.parent()) return frameOfEntity(*p);
  return defaultRootFrame();
}

}  // namespace

Vec2 RectTransform::size() const {
  Vec2 parentSize = parentFrameOf(entity()).size;
  return mul(anchorMax - anchorMin, parentSize) + sizeDelta;
}

void RectTransform::setSize(float width, float height) {
  Vec2 parentSize = parentFrameOf(entity()).size;
  // Inverse of size(): with anchors spanning half of a 400-unit-wide parent, a width of 300 stores
  // a sizeDelta of 100.
  sizeDelta = Vec2{width, height} - mul(anchorMax - anchorMin, parentSize);
}

UiFrame RectTransform::frame() const { return frameOfEntity(entity()); }

Rect RectTransform::screenRect() const { return frame().screenRect(); }

Vec2 GridLayout::contentSize(int count) const {
  int cols = std::max(1, def.columns);
  int n = std::max(0, count);
  // Rounds up so that a partly filled row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows.
  int rows = (n + cols - 1) / cols;
  // Fewer cells than columns make a narrower block, and zero cells leave just the padding.
  int usedCols = std::min(n, cols);
  float w = def.paddingLeft + def.paddingRight + usedCols * def.cellSize.x +
            std::max(0, usedCols - 1) * def.spacing.x;
  float h = def.paddingTop + def.paddingBottom + rows * def.cellSize.y +
            std::max(0, rows - 1) * def.spacing.y;
  return {w, h};
}

Rect UiElement::screenRect() const { return frameOfEntity(entity()).screenRect(); }

UiFrame uiFrameOf(const Entity& e) { return frameOfEntity(e); }

// ---------------------------------------------------------------------------------------------
// Internal helpers

namespace uidetail {

Rect intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

UiFrame canvasFrame(const Canvas& c) {
  float s = c.scale();
  return {{0, 0}, {s, s}, c.size()};
}

bool isRootCanvas(const Entity& e) {
  if (!e.get<Canvas>()) return false;
  for (const Entity* p = e.parent(); p; p = p->parent())
    if (p->get<Canvas>()) return false;
  return true;
}

const GridLayout* activeGrid(const Entity& parent) {
  const GridLayout* g = parent.get<GridLayout>();
  return g && g->enabled() ? g : nullptr;
}

UiFrame childFrame(const UiFrame& parent, const Entity& child, const GridLayout* grid, int gridIndex) {
  const RectTransform* rt = child.get<RectTransform>();
  // The parent's frame is returned unchanged, so the local scale of such an entity has no effect
  // either.
  if (!rt) return parent;  // a plain entity fills its parent
  Vec2 s = scale2(child);
  Vec2 spanSize = mul(rt->anchorMax - rt->anchorMin, parent.size) + rt->sizeDelta;
  Vec2 originL, size;
  if (grid && gridIndex >= 0) {
    const GridLayoutDef& g = grid->def;
    int cols = std::max(1, g.columns);
    // Cells fill row by row: index 7 with 3 columns is column 1, row 2.
    int col = gridIndex % cols, row = gridIndex / cols;
    float left = g.paddingLeft;
    if (g.centerRows) {
      // The block is measured with the full column count, so a short last row stays aligned to the
      // left column. Three 100-unit cells with gaps of 10 are 320 wide; in an unpadded 500-unit
      // parent they start at 90.
      float blockW = cols * g.cellSize.x + (cols - 1) * g.spacing.x;
      left += (parent.size.x - g.paddingLeft - g.paddingRight - blockW) / 2;
    }
    Vec2 cellTopLeft{left + col * (g.cellSize.x + g.spacing.x),
                     g.paddingTop + row * (g.cellSize.y + g.spacing.y)};
    size = g.resizeChildren ? g.cellSize : spanSize;
    // The child's scaled rect is centred in its cell.
    originL = cellTopLeft + g.cellSize * 0.5f - mul(size, s) * 0.5f;
  } else {
    size = spanSize;
    Vec2 aMin = mul(rt->anchorMin, parent.size), aMax = mul(rt->anchorMax, parent.size);
    Vec2 pivotPoint = aMin + mul(aMax - aMin, rt->pivot) + rt->anchoredPosition;
    // Subtracting the scaled pivot offset keeps the pivot point still. For a width of 100, pivot
    // 0.5 and a pivot point at 200, the left edge is 150 at scale 1 and 100 at scale 2.
    originL = pivotPoint - mul(mul(size, rt->pivot), s);
  }
  // Scales multiply down the tree while size stays in the child's own unscaled units, which its
  // children's anchors refer to.
  return {parent.origin + mul(originL, parent.scale), mul(parent.scale, s), size};
}

namespace {

void walkEntity(Entity& e, const UiFrame& f, std::optional<Rect> clip, const Visitor& v) {
  ScrollView* clipper = nullptr;
  const auto& comps = e.components();
  // Buttons tint their images before anything of the entity is drawn.
  for (std::size_t i = 0; i < comps.size(); ++i) {
    auto* el = dynamic_cast<UiElement*>(comps[i].get());
    if (!el || !el->alive() || !el->enabled()) continue;
    if (auto* sv = dynamic_cast<ScrollView*>(el)) clipper = sv;
    if (auto* b = dynamic_cast<Button*>(el)) b->applyTint();
  }
  for (std::size_t i = 0; i < comps.size(); ++i) {
    auto* el = dynamic_cast<UiElement*>(comps[i].get());
    if (el && el->alive() && el->enabled() && v.element) v.element(*el, f, clip);
  }
  // Leaving before the clip is pushed keeps pushClip and popClip paired for a scroll view without
  // children.
  if (e.childCount() == 0) return;
  if (clipper) {
    Rect r = f.screenRect();
    // Nested scroll views narrow the clip step by step. The scroll view's own elements were
    // already reported with the outer clip.
    clip = clip ? intersect(*clip, r) : r;
    if (v.pushClip) v.pushClip(*clip);
  }
  const GridLayout* grid = activeGrid(e);
  int index = 0;
  // Children created by a handler during the walk wait for the next walk.
  std::vector<Entity*> kids = e.children();
  for (Entity* c : kids) {
    if (!c->alive() || !c->activeSelf()) continue;
    bool hasRect = c->get<RectTransform>() != nullptr;
    // A child without a RectTransform takes no cell and does not advance the index.
    walkEntity(*c, childFrame(f, *c, grid, hasRect ? index : -1), clip, v);
    if (hasRect) ++index;
  }
  if (clipper && v.popClip) v.popClip();
}

}  // namespace

void walkCanvas(Canvas& canvas, const Visitor& v) {
  Entity& root = canvas.entity();
  // Ancestors above the canvas can be inactive, so the whole hierarchy is checked once here; below
  // it activeSelf is enough, because inactive branches are not entered.
  if (!root.alive() || !root.activeInHierarchy()) return;
  walkEntity(root, canvasFrame(canvas), std::nullopt, v);
}

}  // namespace uidetail
}  // namespace brim
