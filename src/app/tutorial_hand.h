// Level 1's tutorial: a hand that draws the level's own hint line, slowly, again and again, so a
// new player sees a stroke that fills the glass and can copy it.
//
// `TutorialHand` sits on the "Animation" object. At its start it reads the hint line that the level
// builder laid out (the "Hint" object's polyline, whether or not the play controller has hidden it
// yet); then every frame it moves the hand's fingertip along that line at `speed` world units a
// second and lets the faint trace grow behind it, rests `restSeconds` at the end, and starts over.
// The play controller hides the whole object at the player's first touch.
#pragma once

#include <vector>

#include "platform/geom.h"
#include "platform/scene.h"

namespace brim {

class LineRenderer;

/// Moves the tutorial hand along the hint line and draws the trace behind it.
class TutorialHand : public Component {
 public:
  /// The hand picture (its pivot at the fingertip).
  Ref<Entity> hand;
  /// The trace the hand leaves (a world-space polyline).
  Ref<LineRenderer> trace;
  /// Fingertip speed along the line, world units a second.
  float speed = 1.1f;
  /// Seconds the finished trace stays before the hand starts again.
  float restSeconds = 1.0f;

  /// Reads the hint line and puts the hand at its start.
  void start() override;
  /// Moves the hand on and grows the trace.
  void update() override;

  /// The line the hand follows, world points in drawing order (empty: nothing to show).
  const std::vector<Vec2>& path() const { return path_; }

 private:
  void place(float along);
  std::vector<Vec2> path_;
  float length_ = 0;
  float clock_ = 0;
};

}  // namespace brim
