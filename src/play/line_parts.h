// Small components the drawing puts on what it creates, and the material every drawn line shares.
//
// `LineRendParent` keeps a segment's (or the prediction line's) two-point polyline in place every
// frame: from its own object to the previous segment of the same line (so a stroke shows as the
// polyline through its segment centres), or, on the prediction line "PreDictLine", from its object
// to the finger. `LookAtScript` turns a segment to face the finger every frame while drawing is
// blocked. Both read the pointer through the main camera.
#pragma once

#include <memory>

#include "platform/geom.h"
#include "platform/scene.h"

namespace brim {

class LineRenderer;

/// Name of the prediction line object.
inline constexpr const char* kPredictLineName = "PreDictLine";
/// Sorting order of a segment's polyline from its first frame on.
inline constexpr int kSegmentSortingOrder = 3;

/// The material shared by every drawn line: its colour property "_Color" colours them all.
struct LineMaterial {
  Color color{1, 1, 1, 1};  ///< "_Color": the colour of every line that uses the material
};

/// The pointer's world position (depth 0) through the main camera; false when there is no camera.
bool pointerWorldPosition(Vec3& out);

/// Keeps the two points of its object's polyline in place, once per frame.
class LineRendParent : public Component {
 public:
  /// The shared material (none: the renderer's own colours stay as they are).
  std::shared_ptr<const LineMaterial> material;
  /// The line's own alpha: it is drawn in the material's colour with this alpha (prediction 0.5).
  float alpha = 1;

  /// Takes the polyline renderer of its own object.
  void start() override;
  /// Sets both points (and the segment's sorting order, and the material's colour).
  void update() override;

 private:
  Ref<LineRenderer> line_;
};

/// Turns its object every frame so that its right axis points at the finger.
class LookAtScript : public Component {
 public:
  /// The turn, immediate (an interpolation with factor 10, clamped to 1).
  void update() override;
};

}  // namespace brim
