// The water: the tap that pours particles and the particles themselves.
//
// `ParticleGenerator` sits on each tap (tag "Interactive"). It stays disabled until the play
// controller's physics start enables it; from its first enabled physics step it pours one particle
// of the template "DynamicParticle" per step (at most one every `WaterSpawnTimeInterval` seconds),
// pushed by `particleForce`, for `TapClosingTime` seconds, then `TapClose` stops the sound, asks the
// glass for its stalled-water check and disables the tap for good.
//
// `DynamicParticle` sits on each particle. Touching an object tagged "Hot" turns the particle into
// vapour: grey, still, rising at `GasFlotability`, touching nothing, shrinking to nothing over
// `particleLifeTime` seconds, then destroyed. Leaving every camera's view reports to the play
// controller's `WaterCheck`.
#pragma once

#include <limits>

#include "platform/geom.h"
#include "platform/scene.h"

namespace brim {

class RigidBody;

/// Tag of the tap objects.
inline constexpr const char* kTapTag = "Interactive";
/// Name of the particle template, also the tag of free water.
inline constexpr const char* kParticleTemplate = "DynamicParticle";
/// Tag of objects that turn water into vapour.
inline constexpr const char* kHotTag = "Hot";
/// Colour of vapour (grey, opaque).
inline constexpr Color kVapourColor{0.7f, 0.7f, 0.7f, 1.0f};
/// Sorting order of vapour sprites (above water, lines and objects).
inline constexpr int kVapourSortingOrder = 3;

/// The water tap: pours particles for a fixed time once enabled.
class ParticleGenerator : public Component {
 public:
  /// Least time between two particles, seconds.
  float WaterSpawnTimeInterval = 0.01f;
  /// How long the tap pours, seconds.
  float TapClosingTime = 3;
  /// Game time of the last particle; the lowest float, so that the first step pours at once.
  float lastSpawnTime = std::numeric_limits<float>::lowest();
  /// Push given to each new particle over its first physics step (x and y used).
  Vec3 particleForce{};
  /// Parent of the new particles: the tap itself, set at tap start.
  Ref<Entity> particlesParent;

  /// Tap start (first enabled): schedules TapClose, starts the sound, chooses the push.
  void start() override;
  /// Tap physics step: one particle when the interval has passed.
  void fixedUpdate() override;
  /// Stops the sound, schedules the glass's stalled-water check, disables the tap.
  void TapClose();
};

/// One water particle: turns to vapour on "Hot" and reports leaving the view.
class DynamicParticle : public Component {
 public:
  /// Gravity scale once vapour (negative: it rises).
  float GasFlotability = -0.5f;
  /// Seconds vapour takes to shrink away.
  float particleLifeTime = 1.0f;
  /// Game time at which the particle became vapour.
  float startTime = 0;
  /// Current vapour size factor.
  float scaleValue = 0;
  /// Whether the particle is vapour.
  bool gas = false;

  /// Particle contact: an object tagged "Hot" turns the particle into vapour.
  void onContactBegin(Collider& other) override;
  /// Particle physics step: vapour shrinks and is destroyed at the end of its life.
  void fixedUpdate() override;
  /// Particle leaves view: the play controller counts it (WaterCheck).
  void onLeftView() override;

  /// Turns the particle into vapour now (what touching "Hot" does).
  void becomeVapour();

 private:
  Vec2 baseScale_{1, 1};  // own scale factors when it turned to vapour
};

/// Continuous collision for a particle while it is fast. A particle falling from high up moves more
/// than its own size in one physics step and can end up inside a thin glass wall or a line; as a
/// bullet it is stopped where it first touches. Slow water, most of it lying in piles, stays a
/// plain body: bullets in a pile cost many sub-steps and shake the pile.
class ContinuousWhenFast : public Component {
 public:
  /// Speed (units per second) above which the particle becomes a bullet.
  float fastSpeed = 5;
  /// Speed below which it is a plain body again.
  float slowSpeed = 4;

  /// Takes the particle's body.
  void start() override;
  /// Switches continuous collision by the speed.
  void fixedUpdate() override;

 private:
  Ref<RigidBody> body_;
  bool fast_ = false;
};

}  // namespace brim
