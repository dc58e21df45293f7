// RigidBody and HingeJoint: settings are kept on the component and handed to Box2D at the next
// flush (structural ones) or at once (velocities, forces, gravity scale, bullet, damping).
#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/physics/internal.h"

namespace brim {

using detail::fromB2;
using detail::toB2;

// ---------------------------------------------------------------------------------------------
// RigidBody

RigidBody::RigidBody(BodyDef def) : def_(def) {}

// Defaulted, because the record is given back in onDestroy and not here.
RigidBody::~RigidBody() = default;

// Registers the body with the physics world. A null rec_ means "not registered" to the other
// methods: they then only store settings, or answer from stored values.
void RigidBody::awake() {
  physics_ = &physicsOf(engine());
  rec_ = physics_->w_->addBody(this);
  // Colliders at and below now belong to this body; hinges of this entity can be built.
  physics_->w_->markSubtree(entity());
  // Only hinges that already have a record are marked. One whose own awake has yet to run is
  // skipped here, as that awake adds its record.
  for (HingeJoint* h : entity().getAll<HingeJoint>())
    if (h->rec_) physics_->w_->markJoint(h->rec_);
}

// Enabling and disabling only mark the record, so neither touches the Box2D body directly.
void RigidBody::onEnable() { changed(); }

void RigidBody::onDisable() { changed(); }

// Clearing rec_ makes a second call do nothing and turns later setters into plain field writes, so
// the removed record is not used again.
void RigidBody::onDestroy() {
  if (!rec_) return;
  physics_->w_->removeBody(rec_);
  rec_ = nullptr;
}

void RigidBody::changed() {
  if (rec_) physics_->w_->markBody(rec_);
}

// Marks the body without comparing old and new values, unlike the single setters, which return
// early when nothing changes.
void RigidBody::setDef(const BodyDef& def) {
  def_ = def;
  changed();
}

void RigidBody::setType(BodyType type) {
  if (def_.type == type) return;
  def_.type = type;
  changed();
}

// Box2D takes a NaN or infinite motion and spreads it to every body it touches.
static bool finiteMotion(float x, float y, const char* what) {
  // Callers with a single value pass 0 for y, which always counts as finite.
  if (std::isfinite(x) && std::isfinite(y)) return true;
  log::warn(std::string("Physics: a ") + what + " that is not a number was ignored");
  return false;
}

void RigidBody::useAutoMass(bool on) {
  if (autoMass_ == on) return;
  // Must run before autoMass_ changes, since mass() picks its source by that flag. Without a
  // record mass() gives 0 here, so mass_ becomes 0.0001.
  if (!on) mass_ = std::max(mass(), 1e-4f);  // keep the mass it has
  autoMass_ = on;
  if (rec_) rec_->massDirty = true;
  changed();
}

// Flushes before reading rec_->body, so pending changes count and the pointer is read after any
// rebuild. Box2D reports no mass for static and kinematic bodies, so for those the answer is
// computed from the fixtures or taken from mass_.
float RigidBody::mass() {
  if (!rec_) return autoMass_ ? 0.0f : mass_;
  physics_->flush();
  b2Body* b = rec_->body;
  if (!b) return autoMass_ ? 0.0f : mass_;
  if (b->GetType() == b2_dynamicBody) return b->GetMass();
  return autoMass_ ? physics_->w_->fixtureMass(*rec_) : mass_;
}

// Also ends automatic mass. Zero and negative values are raised to 0.0001, while NaN or infinity
// leaves both the mass and the mode as they were.
void RigidBody::setMass(float mass) {
  if (!std::isfinite(mass)) {
    log::warn("Physics: a mass that is not a number was ignored");
    return;
  }
  autoMass_ = false;
  mass_ = std::max(mass, 1e-4f);
  if (rec_) rec_->massDirty = true;
  changed();
}

void RigidBody::setGravityScale(float scale) {
  if (!finiteMotion(scale, 0, "gravity scale")) return;
  def_.gravityScale = scale;
  if (rec_ && rec_->body) {
    rec_->body->SetGravityScale(scale);
    // Box2D does not wake a body when its gravity scale changes, so a sleeping one would stay
    // where it is until something else woke it.
    if (rec_->body->GetType() == b2_dynamicBody) rec_->body->SetAwake(true);
  }
}

// A stored velocity wins over Box2D's while velocitySet_ is true, so a caller reads back what it
// has just set even before the flush.
Vec2 RigidBody::velocity() {
  if (!rec_ || !rec_->body || velocitySet_) return velocity_;
  return fromB2(rec_->body->GetLinearVelocity());
}

void RigidBody::setVelocity(Vec2 v) {
  if (!finiteMotion(v.x, v.y, "velocity")) return;
  // A dynamic body with a frozen position drops the value altogether; it is not stored for a later
  // unfreeze.
  if (def_.freezePosition && def_.type == BodyType::Dynamic) return;
  // A dirty record still has structural changes waiting, so the value is stored beside them
  // instead of going to the present body.
  if (rec_ && rec_->body && !rec_->dirty) {
    rec_->body->SetLinearVelocity(toB2(v));
    return;
  }
  velocity_ = v;
  velocitySet_ = true;
}

float RigidBody::angularVelocity() {
  if (!rec_ || !rec_->body || angularVelocitySet_) return angularVelocity_;
  // Box2D works in radians and this interface in degrees: pi radians per second reads as 180.
  return rec_->body->GetAngularVelocity() * kRadToDeg;
}

void RigidBody::setAngularVelocity(float degreesPerSecond) {
  if (!finiteMotion(degreesPerSecond, 0, "turning speed")) return;
  if ((def_.freezePosition && def_.type == BodyType::Dynamic) || def_.freezeRotation) return;
  if (rec_ && rec_->body && !rec_->dirty) {
    rec_->body->SetAngularVelocity(degreesPerSecond * kDegToRad);
    return;
  }
  angularVelocity_ = degreesPerSecond;
  angularVelocitySet_ = true;
}

// Forces that cannot be applied yet add up, whereas a stored velocity is replaced: two calls with
// (0, 5) leave (0, 10) pending. Applying one directly also wakes the body.
void RigidBody::addForce(Vec2 force) {
  if (!finiteMotion(force.x, force.y, "force")) return;
  // Box2D clears forces after every step, which is exactly "during the next step".
  if (rec_ && rec_->body && !rec_->dirty) rec_->body->ApplyForceToCenter(toB2(force), true);
  else pendingForce_ += force;
}

// If either value is not finite, neither is changed. Negative ones become 0, and def_ gets the
// clamped numbers so that it agrees with the live body.
void RigidBody::setDamping(float linear, float angular) {
  if (!finiteMotion(linear, angular, "damping")) return;
  // Box2D asserts on a negative damping when a body is made with it.
  linear = std::max(linear, 0.0f);
  angular = std::max(angular, 0.0f);
  def_.linearDamping = linear;
  def_.angularDamping = angular;
  if (rec_ && rec_->body) {
    rec_->body->SetLinearDamping(linear);
    rec_->body->SetAngularDamping(angular);
  }
}

void RigidBody::setFreezePosition(bool on) {
  if (def_.freezePosition == on) return;
  def_.freezePosition = on;
  changed();
}

void RigidBody::setFreezeRotation(bool on) {
  if (def_.freezeRotation == on) return;
  def_.freezeRotation = on;
  changed();
}

void RigidBody::setSimulated(bool on) {
  if (def_.simulated == on) return;
  def_.simulated = on;
  changed();
}

void RigidBody::setBullet(bool on) {
  def_.bullet = on;
  if (rec_ && rec_->body) rec_->body->SetBullet(on);
}

// The flush comes before the body test because it can create the body. Without one, the entity's
// position is the answer.
Vec2 RigidBody::position() {
  if (rec_) physics_->flush();
  if (!rec_ || !rec_->body) return entity().position().xy();
  return fromB2(rec_->body->GetPosition());
}

Vec2 RigidBody::worldCenterOfMass() {
  if (rec_) physics_->flush();
  if (!rec_ || !rec_->body) return entity().position().xy();
  return fromB2(rec_->body->GetWorldCenter());
}

bool RigidBody::isAwake() {
  if (!rec_) return false;
  physics_->flush();
  b2Body* b = rec_->body;
  // The enabled test is separate because Box2D's awake flag alone does not tell whether a body
  // takes part in the simulation.
  return b && b->IsEnabled() && b->IsAwake();
}

void RigidBody::wakeUp() {
  if (!rec_) return;
  physics_->flush();
  // Tested after the flush, so that a type change still waiting is taken into account.
  if (rec_->body && rec_->body->GetType() != b2_staticBody) rec_->body->SetAwake(true);
}

// ---------------------------------------------------------------------------------------------
// HingeJoint

HingeJoint::HingeJoint(HingeDef def) : def_(def), connected_(def.connectedBody) {}

HingeJoint::~HingeJoint() = default;

void HingeJoint::awake() {
  physics_ = &physicsOf(engine());
  rec_ = physics_->w_->addJoint(this);
}

void HingeJoint::onEnable() {
  if (rec_) physics_->w_->markJoint(rec_);
}

void HingeJoint::onDisable() {
  if (!rec_) return;
  // Destroys the joint at once if the world can be modified now; otherwise the record is marked
  // and the work waits.
  if (physics_->w_->canModify()) physics_->w_->destroyJoint(*rec_);
  else physics_->w_->markJoint(rec_);
}

void HingeJoint::onDestroy() {
  if (!rec_) return;
  physics_->w_->removeJoint(rec_);
  rec_ = nullptr;
}

void HingeJoint::setDef(const HingeDef& def) {
  def_ = def;
  // connected_ is a separate reference to the other body and has to be renewed together with def_,
  // or the two would name different bodies.
  connected_ = Ref<RigidBody>(def.connectedBody);
  if (rec_) physics_->w_->markJoint(rec_);
}

// Needs no rebuild: a live joint takes the speed directly, 90 degrees as about 1.571 radians, and
// def_ keeps it when there is no joint.
void HingeJoint::setMotorSpeed(float degreesPerSecond) {
  def_.motorSpeed = degreesPerSecond;
  if (rec_ && rec_->joint) rec_->joint->SetMotorSpeed(degreesPerSecond * kDegToRad);
}

// An angle of 0 can also mean that there is no joint; isConnected() tells the two apart.
float HingeJoint::angle() {
  if (!rec_) return 0;
  physics_->flush();
  return rec_->joint ? rec_->joint->GetJointAngle() * kRadToDeg : 0.0f;
}

bool HingeJoint::isConnected() {
  if (!rec_) return false;
  physics_->flush();
  return rec_->joint != nullptr;
}

}  // namespace brim
