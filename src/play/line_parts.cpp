#include "play/line_parts.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"

namespace brim {

bool pointerWorldPosition(Vec3& out) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  Vec3 w = cam->screenToWorld(input().pointerPosition());
  out = {w.x, w.y, 0};
  return true;
}

void LineRendParent::start() { line_ = entity().get<LineRenderer>(); }

void LineRendParent::update() {
  LineRenderer* line = line_.get();
  if (!line) return;
  Entity& self = entity();
  line->setPointCount(2);
  line->setPoint(0, self.position());
  if (self.name() == kPredictLineName) {
    Vec3 finger;
    if (pointerWorldPosition(finger)) line->setPoint(1, finger);
  } else {
    // The previous segment of the same line; a segment without one draws a dot on itself.
    Entity* parent = self.parent();
    int index = self.siblingIndex();
    Entity* previous = parent && index >= 1 ? parent->child(static_cast<std::size_t>(index - 1)) : nullptr;
    line->setPoint(1, previous ? previous->position() : self.position());
    line->sortingOrder = kSegmentSortingOrder;
  }
  if (material) line->setColor(material->color.withAlpha(alpha));
}

void LookAtScript::update() {
  Vec3 finger;
  if (!pointerWorldPosition(finger)) return;
  Entity& self = entity();
  Vec3 pos = self.position();
  float angle = std::atan2(finger.y - pos.y, finger.x - pos.x) * kRadToDeg;
  // A spherical interpolation from the current rotation with factor 10, which clamps to 1: the
  // result is the target itself, so the turn is immediate.
  self.setEuler({0, 0, angle});
}

}  // namespace brim
