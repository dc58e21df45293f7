// Moving obstacles: four small components that recompute one placement value of their object every
// frame from the time since the level scene was loaded.
//
// `TrignometricMovement` slides the object's own (parent-relative) position on a sine per axis, or
// circles it (cosine on y) when `circular`; `TrignometricTanMovement` sweeps it on a tangent, so it
// leaves one side of the screen and comes back from the other; `TrignometricRotation` swings its
// rotation angles; `TrignometricScale` pulses its scale factors. Each captures its base value at its
// start step. Disabling one freezes the object where the last frame left it; enabling it again
// continues at the phase of the current time (the clock is the scene's, not the component's).
// Amplitudes are world units, degrees or scale factors; frequencies are radians per second.
#pragma once

#include "platform/geom.h"
#include "platform/scene.h"

namespace brim {

/// The fields and start step that both position motions share.
class PositionWave : public Component {
 public:
  /// Amplitude per axis, world units.
  Vec3 Distance{};
  /// Angular frequency per axis, radians per second.
  Vec3 MovementFrequency{};
  /// The position computed in the latest frame.
  Vec3 Moveposition{};
  /// The object's own position when the component started.
  Vec3 startPosition{};
  /// When true, y follows a cosine instead of a sine (only the sine movement uses it).
  bool circular = false;

  /// Captures the base position.
  void start() override;
};

/// Slides (or circles) its object's own position: with equal x and y and `circular`, a circle
/// from the top.
class TrignometricMovement : public PositionWave {
 public:
  /// Sets the own position for the current time.
  void update() override;
};

/// Sweeps its object's own position on a tangent per axis (`circular` has no effect).
class TrignometricTanMovement : public PositionWave {
 public:
  /// Sets the own position for the current time.
  void update() override;
};

/// Swings its object's own rotation angles.
class TrignometricRotation : public Component {
 public:
  /// Amplitude per axis, degrees.
  Vec3 AngleLimit{};
  /// Angular frequency per axis, radians per second.
  Vec3 RotationFrequency{};
  /// The angles computed in the latest frame.
  Vec3 FinalRotation{};
  /// The object's own rotation angles when the component started.
  Vec3 StartRotation{};

  /// Captures the base angles.
  void start() override;
  /// Sets the own angles for the current time; does nothing when either vector is all zero.
  void update() override;
};

/// Pulses its object's own scale factors.
class TrignometricScale : public Component {
 public:
  /// Amplitude per axis, scale factors.
  Vec3 ScaleLimit{};
  /// Angular frequency per axis, radians per second.
  Vec3 ScaleFrequency{};
  /// The scale factors computed in the latest frame.
  Vec3 FinalScale{};
  /// The object's own scale factors when the component started (the name is historical).
  Vec3 StartRotation{};

  /// Captures the base scale.
  void start() override;
  /// Sets the own scale for the current time.
  void update() override;
};

}  // namespace brim
