/*
 * Each motion adds a periodic offset, computed from scene time, to the base captured in its start
 * step. Nothing accumulates between frames, so frame rate causes no drift, but each running update
 * overwrites outside changes to its value.
 */
#include "play/motion.h"

#include <cmath>

#include "platform/time.h"

namespace brim {

namespace {

// base + f(t * frequency) * amplitude, per axis.
template <class F>
Vec3 wave(Vec3 base, Vec3 amplitude, Vec3 frequency, float t, F fx, F fy, F fz) {
  // With base 2, amplitude 3 and frequency 2, an axis using sine reaches 2 + 3 = 5 when t is pi/4.
  return {base.x + fx(t * frequency.x) * amplitude.x, base.y + fy(t * frequency.y) * amplitude.y,
          base.z + fz(t * frequency.z) * amplitude.z};
}

// These wrappers share one signature, so F can be deduced; the overloaded std::sin could not be.
float sine(float a) { return std::sin(a); }
float cosine(float a) { return std::cos(a); }
float tangent(float a) { return std::tan(a); }

}  // namespace

void PositionWave::start() { startPosition = entity().localPosition(); }

void TrignometricMovement::update() {
  Moveposition = wave(startPosition, Distance, MovementFrequency, timeSinceSceneLoad(), sine,
                      circular ? cosine : sine, sine);
  entity().setLocalPosition(Moveposition);
}

void TrignometricTanMovement::update() {
  // Near odd multiples of pi/2 the tangent grows without a fixed bound and flips sign, so Distance
  // does not limit the travel.
  Moveposition = wave(startPosition, Distance, MovementFrequency, timeSinceSceneLoad(), tangent,
                      tangent, tangent);
  entity().setLocalPosition(Moveposition);
}

void TrignometricRotation::start() { StartRotation = entity().localEuler(); }

void TrignometricRotation::update() {
  // An all-zero amplitude or frequency leaves the rotation to other means (physics, other code).
  if (AngleLimit == Vec3{} || RotationFrequency == Vec3{}) return;
  FinalRotation = wave(StartRotation, AngleLimit, RotationFrequency, timeSinceSceneLoad(), sine, sine,
                       sine);
  entity().setLocalEuler(FinalRotation);
}

void TrignometricScale::start() { StartRotation = entity().localScale(); }

void TrignometricScale::update() {
  // A ScaleLimit above the base turns the factor negative: 1 - 1.5 = -0.5.
  FinalScale = wave(StartRotation, ScaleLimit, ScaleFrequency, timeSinceSceneLoad(), sine, sine, sine);
  entity().setLocalScale(FinalScale);
}

}  // namespace brim
