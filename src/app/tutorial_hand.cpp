/*
 * Moves a hand along the hint line again and again, drawing a trace behind it. start copies the
 * line's points and measures them, update turns time into a distance, and place turns that
 * distance into a fingertip and a trace.
 */
#include "app/tutorial_hand.h"

#include <algorithm>

#include "app/level_templates.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/time.h"

namespace brim {

void TutorialHand::start() {
  path_.clear();
  length_ = 0;
  clock_ = 0;
  if (Entity* hint = engine().findIncludingInactive(kHintTemplateName))
    if (auto* line = hint->getInChildren<LineRenderer>())
      for (int i = 0; i < line->pointCount(); ++i) path_.push_back(line->point(i).xy());
  for (std::size_t i = 1; i < path_.size(); ++i) length_ += distance(path_[i - 1], path_[i]);
  if (path_.size() < 2 || length_ <= 0) {
    // No line to show: the tutorial stays out of the way.
    entity().setActive(false);
    return;
  }
  place(0);
}

void TutorialHand::update() {
  // Also holds place back while there is no path, as it reads path_[0].
  if (length_ <= 0) return;
  clock_ += deltaTime();
  const float cycle = length_ / speed + restSeconds;
  if (clock_ >= cycle) clock_ -= cycle;
  // The cap makes the rest: with length 6, speed 3 and a rest of 1, the hand stays at the end from
  // second 2 to 3.
  place(std::min(clock_ * speed, length_));
}

void TutorialHand::place(float along) {
  // The fingertip's point at `along` world units down the line, and the trace up to it.
  std::vector<Vec3> traced{{path_[0], 0}};
  Vec2 tip = path_[0];
  float left = along;
  for (std::size_t i = 1; i < path_.size(); ++i) {
    const float piece = distance(path_[i - 1], path_[i]);
    // With pieces of 2 and 4 and `along` 3, the first is used up and the tip lands a quarter into
    // the second.
    if (left >= piece) {
      left -= piece;
      tip = path_[i];
      traced.push_back({tip, 0});
      continue;
    }
    if (piece > 0) tip = path_[i - 1] + (path_[i] - path_[i - 1]) * (left / piece);
    traced.push_back({tip, 0});
    break;
  }
  if (Entity* h = hand.get()) h->setPosition({tip, 0});
  if (LineRenderer* t = trace.get()) {
    t->setPointCount(static_cast<int>(traced.size()));
    for (std::size_t i = 0; i < traced.size(); ++i) t->setPoint(static_cast<int>(i), traced[i]);
  }
}

}  // namespace brim
