// Internal helpers shared by the UI sources: frame arithmetic and the walk over a canvas tree.
// Not for game code.
#pragma once

#include <functional>
#include <optional>

#include "platform/ui_controls.h"
#include "platform/ui_layout.h"

namespace brim::uidetail {

/// Component-wise product.
inline Vec2 mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

/// Intersection of two rects (zero size when they do not overlap).
Rect intersect(Rect a, Rect b);

/// The frame of a root canvas.
UiFrame canvasFrame(const Canvas& c);
/// Whether the entity carries a canvas that no ancestor canvas encloses.
bool isRootCanvas(const Entity& e);
/// The frame of `child` inside its parent's frame; `grid` is the parent's active grid (or nullptr)
/// and `gridIndex` the child's cell.
UiFrame childFrame(const UiFrame& parent, const Entity& child, const GridLayout* grid, int gridIndex);
/// The parent's grid layout when enabled.
const GridLayout* activeGrid(const Entity& parent);

/// What a walk over a canvas reports, in draw order.
struct Visitor {
  /// Each enabled element, with its frame and the clip of the enclosing scroll views (if any).
  std::function<void(UiElement&, const UiFrame&, const std::optional<Rect>&)> element;
  /// Entering and leaving the children of a scroll view (its viewport clips them).
  std::function<void(Rect)> pushClip;
  std::function<void()> popClip;
};

/// Walks the active entities below a root canvas in draw order (parent first, then children in
/// order).
void walkCanvas(Canvas& canvas, const Visitor& v);

}  // namespace brim::uidetail
