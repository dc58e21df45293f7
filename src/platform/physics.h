// 2D physics: rigid bodies, colliders, a hinge, sensor and contact reports, point and ray queries.
//
// Backed by Box2D 2.4 (only physics*.cpp include it). `Physics` is the subsystem that owns the world
// and steps it once per physics step (0.02 s), after the components' `fixedUpdate`. One Box2D body
// per `RigidBody`; every collider becomes fixtures of the body of the nearest entity at or above it
// that has a `RigidBody` (so the segments of a drawn line form one compound body), or of an implicit
// static body when there is none.
//
// Notes:
// - Structural changes (new bodies and fixtures, type, enabled state, mass, hinges) are applied in
//   a batch before the next step, before a query, or when a reading needs them; never inside the
//   Box2D step. Changes made by report handlers therefore take effect outside the step.
// - Transforms and bodies stay in sync both ways: after a step, awake bodies write their position and
//   rotation to their entity; before a step, an entity that code moved puts its body there (a
//   kinematic body gets the velocity that reaches the new place in one step, so it carries what rests
//   on it). A collider rebuilds its fixtures when its placement relative to its body, its scale or
//   its shape changes.
// - Reports are collected during the step and delivered after it to every component of both
//   entities (the entities of the two colliders); reports for entities destroyed meanwhile are
//   dropped.
// - Units are world units, seconds and degrees; angular velocities are degrees per second,
//   counter-clockwise positive. Box2D caps movement at 2 units per step (100 units per second).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/geom.h"
#include "platform/physics_colliders.h"
#include "platform/scene.h"

namespace brim {

class HingeJoint;

/// How a body moves: not at all, by forces and contacts, or only by its velocity (or its transform).
enum class BodyType { Static, Dynamic, Kinematic };

/// Settings of the physics world.
struct PhysicsDef {
  Vec2 gravity{0, -9.81f};        ///< acceleration of gravity, units per second squared
  int velocityIterations = 8;     ///< Box2D velocity solver iterations per step
  int positionIterations = 3;     ///< Box2D position solver iterations per step
  bool queriesHitSensors = false; ///< default of `QueryFilter::includeSensors`
  bool queriesStartInColliders = true; ///< default of `QueryFilter::startInColliders`
  bool allowSleeping = true;      ///< bodies at rest stop being simulated until touched
};

/// Which colliders a query sees. Unset fields take the Physics setting.
struct QueryFilter {
  std::optional<bool> includeSensors{}; ///< whether sensor colliders count as hits
  std::optional<bool> startInColliders{};///< whether a ray starting inside a collider hits it at once
};

/// The closest hit of a ray; empty (no collider) when the ray hit nothing.
struct RayHit {
  Collider* collider = nullptr; ///< the collider hit (valid until the end of the frame)
  Vec2 point{};                 ///< world point of the hit
  Vec2 normal{};                ///< surface normal at the hit, facing the ray
  float fraction = 0;           ///< hit distance / ray length, 0 to 1
  float distance = 0;           ///< distance from the origin to the hit
  /// Whether the ray hit something.
  explicit operator bool() const { return collider != nullptr; }
};

/// The physics subsystem: add it with `engine.addSubsystem(std::make_unique<Physics>())`.
class Physics final : public Subsystem {
 public:
  /// A world with these settings.
  explicit Physics(PhysicsDef def = {});
  /// Destroys the world (after every component has let go of it).
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  /// Steps the world by `dt` and delivers the reports of the step.
  void fixedStep(Engine& engine, float dt) override;

  /// Gravity.
  Vec2 gravity() const;
  /// Sets gravity.
  void setGravity(Vec2 g);
  /// Whether queries count sensors unless their filter says otherwise.
  bool queriesHitSensors() const;
  /// Sets whether queries count sensors by default.
  void setQueriesHitSensors(bool on);
  /// Whether rays starting inside a collider hit it unless their filter says otherwise.
  bool queriesStartInColliders() const;
  /// Sets whether rays starting inside a collider hit it by default.
  void setQueriesStartInColliders(bool on);

  /// The collider that contains the point, or nullptr (edges contain no point).
  Collider* overlapPoint(Vec2 p, QueryFilter filter = {});
  /// The closest collider along the ray; no hit for a zero length or direction.
  RayHit raycast(Vec2 origin, Vec2 direction, float distance, QueryFilter filter = {});

  /// Applies pending structural changes and transform moves now (the step and queries do it too).
  void flush();
  /// Number of Box2D bodies in the world (implicit static bodies included).
  int bodyCount() const;
  /// Number of Box2D fixtures in the world.
  int fixtureCount() const;
  /// Physics steps run so far.
  long long stepCount() const;

 private:
  friend class RigidBody;
  friend class Collider;
  friend class HingeJoint;
  std::unique_ptr<detail::PhysicsWorld> w_;
};

/// The current engine's physics, added on first use.
Physics& physics();
/// The physics of `engine`, added on first use.
Physics& physicsOf(Engine& engine);

/// Settings of a rigid body.
struct BodyDef {
  BodyType type = BodyType::Dynamic; ///< static, dynamic or kinematic
  float gravityScale = 1;            ///< multiplies gravity (negative: the body rises)
  bool bullet = false;               ///< continuous collision against other dynamic bodies too
  bool freezePosition = false;       ///< keeps its place (simulated as an unmoving kinematic body)
  bool freezeRotation = false;       ///< never turns
  bool simulated = true;             ///< false: taken out of the simulation (no contacts, no queries)
  float linearDamping = 0;           ///< slows linear motion, per second
  float angularDamping = 0;          ///< slows turning, per second
};

/// A rigid body: makes its entity and the colliders at and below it move as one physical body.
class RigidBody final : public Component {
 public:
  /// A body with these settings.
  explicit RigidBody(BodyDef def = {});
  /// Frees the body's record.
  ~RigidBody() override;
  /// Registers the body; colliders at and below attach to it.
  void awake() override;
  /// Puts the body (back) into the simulation.
  void onEnable() override;
  /// Takes the body out of the simulation (inactive entity or disabled component).
  void onDisable() override;
  /// Removes the body; its live colliders look for another one.
  void onDestroy() override;

  /// The settings as they stand.
  const BodyDef& def() const { return def_; }
  /// Replaces every setting at once.
  void setDef(const BodyDef& def);
  /// Static, dynamic or kinematic.
  BodyType type() const { return def_.type; }
  /// Changes the type (a static body made dynamic starts to fall; a set mass is kept).
  void setType(BodyType type);

  /// Whether the mass comes from the colliders' areas and densities.
  bool autoMass() const { return autoMass_; }
  /// Turns automatic mass on or off; turning it off keeps the mass it had.
  void useAutoMass(bool on);
  /// The mass (the automatic mass while automatic; also for static bodies).
  float mass();
  /// Sets the mass and turns automatic mass off; kept across collider and type changes.
  void setMass(float mass);

  /// The gravity scale.
  float gravityScale() const { return def_.gravityScale; }
  /// Sets the gravity scale (0.3 falls slower, -0.5 rises).
  void setGravityScale(float scale);
  /// Linear velocity, units per second.
  Vec2 velocity();
  /// Sets the linear velocity (ignored while the position is frozen or the body is static).
  void setVelocity(Vec2 v);
  /// Angular velocity, degrees per second, counter-clockwise positive.
  float angularVelocity();
  /// Sets the angular velocity, degrees per second.
  void setAngularVelocity(float degreesPerSecond);
  /// Applies a force (mass x units per second squared) at the centre of mass during the next step.
  void addForce(Vec2 force);
  /// Sets linear and angular damping.
  void setDamping(float linear, float angular);

  /// Whether the position is frozen.
  bool freezePosition() const { return def_.freezePosition; }
  /// Freezes or frees the position.
  void setFreezePosition(bool on);
  /// Whether the rotation is frozen.
  bool freezeRotation() const { return def_.freezeRotation; }
  /// Freezes or frees the rotation.
  void setFreezeRotation(bool on);
  /// Whether the body takes part in the simulation.
  bool simulated() const { return def_.simulated; }
  /// Takes the body (with its colliders) out of the simulation or back in.
  void setSimulated(bool on);
  /// Whether the body uses continuous collision against dynamic bodies.
  bool bullet() const { return def_.bullet; }
  /// Turns continuous collision against dynamic bodies on or off.
  void setBullet(bool on);

  /// World position of the body's origin as the simulation has it.
  Vec2 position();
  /// World centre of mass.
  Vec2 worldCenterOfMass();
  /// Whether the body is awake (simulated and not resting).
  bool isAwake();
  /// Wakes the body up.
  void wakeUp();

 private:
  friend class Physics;
  friend struct detail::PhysicsWorld;
  friend class HingeJoint;
  friend class Collider;
  void changed();
  BodyDef def_;
  bool autoMass_ = true;
  float mass_ = 1;
  Vec2 velocity_{};             // set before the body existed or while changes were pending
  float angularVelocity_ = 0;   // degrees per second, likewise
  bool velocitySet_ = false;
  bool angularVelocitySet_ = false;
  Vec2 pendingForce_{};
  Physics* physics_ = nullptr;
  detail::BodyRec* rec_ = nullptr;
};

/// Settings of a hinge.
struct HingeDef {
  Vec2 anchor{};                     ///< pivot in the entity's local frame
  RigidBody* connectedBody = nullptr;///< the other body; nullptr pins to the world
  bool useMotor = false;             ///< drive the rotation
  float motorSpeed = 0;              ///< degrees per second, counter-clockwise positive
  float maxMotorTorque = 10000;      ///< the motor's strength
  bool useLimits = false;            ///< limit the angle
  float lowerAngle = 0;              ///< degrees, relative to the angle at creation
  float upperAngle = 0;              ///< degrees, relative to the angle at creation
};

/// A revolute joint between the entity's RigidBody and another body (or the world).
class HingeJoint final : public Component {
 public:
  /// A hinge with these settings.
  explicit HingeJoint(HingeDef def = {});
  /// Frees the hinge's record.
  ~HingeJoint() override;
  /// Registers the hinge.
  void awake() override;
  /// Builds the joint at the next flush.
  void onEnable() override;
  /// Removes the joint.
  void onDisable() override;
  /// Removes the joint for good.
  void onDestroy() override;

  /// The settings (connectedBody as given).
  const HingeDef& def() const { return def_; }
  /// Replaces the settings; the joint is rebuilt.
  void setDef(const HingeDef& def);
  /// Sets the motor speed, degrees per second.
  void setMotorSpeed(float degreesPerSecond);
  /// Current angle relative to the angle at creation, degrees.
  float angle();
  /// Whether the Box2D joint exists.
  bool isConnected();

 private:
  friend class Physics;
  friend class RigidBody;
  friend struct detail::PhysicsWorld;
  HingeDef def_;
  Ref<RigidBody> connected_;
  Physics* physics_ = nullptr;
  detail::JointRec* rec_ = nullptr;
};

}  // namespace brim
