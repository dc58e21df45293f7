#include "play/water.h"

#include <cmath>

#include "platform/audio.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/time.h"
#include "play/game_manager.h"
#include "play/glass.h"
#include "state/keys.h"

namespace brim {

namespace {

// Whether an angle in degrees is `target` (0 to 360), whatever whole turns it carries.
bool angleIs(float degrees, float target) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360;
  return std::fabs(a - target) < 1e-3f || std::fabs(a - target - 360) < 1e-3f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ParticleGenerator

void ParticleGenerator::start() {
  invoke("TapClose", TapClosingTime, [this] { TapClose(); });
  if (prefs().getInt(keys::SFX) == 0)
    if (auto* sound = entity().get<AudioSource>()) sound->play();
  particlesParent = &entity();
  // The push follows the way the tap pours: down needs none, sideways throws the stream out.
  Vec3 e = entity().euler();
  if (e.x == 0 && e.y == 0 && e.z == 0)
    particleForce = {0, 0, 0};
  else if (angleIs(e.z, 90))
    particleForce = {90, 0, 0};
  else if (angleIs(e.z, 270))
    particleForce = {-90, 0, 0};
}

void ParticleGenerator::fixedUpdate() {
  float now = gameTime();
  if (!(now > lastSpawnTime + WaterSpawnTimeInterval)) return;
  Vec3 at = entity().position();
  device::Random& rng = device::random();
  float u = rng.range(-0.001f, 0.001f);
  float v = rng.range(-0.001f, 0.001f);
  Entity* p = engine().instantiate(kParticleTemplate, {at.x + u, at.y + v, 0});
  if (!p) {
    // The engine logged the missing template; stop asking for it every step.
    setEnabled(false);
    return;
  }
  p->setEuler({0, 0, 0});
  if (auto* body = p->get<RigidBody>()) body->addForce({particleForce.x, particleForce.y});
  if (Entity* parent = particlesParent.get()) p->setParent(parent, true);
  lastSpawnTime = now;
}

void ParticleGenerator::TapClose() {
  if (auto* sound = entity().get<AudioSource>()) sound->stop();
  if (GlassFill* glass = GlassFill::instance) glass->ResetLevel();
  setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// DynamicParticle

void DynamicParticle::onContactBegin(Collider& other) {
  if (other.entity().compareTag(kHotTag)) becomeVapour();
}

void DynamicParticle::becomeVapour() {
  if (gas) return;  // a second hot contact in the same step changes nothing
  gas = true;
  startTime = gameTime();
  Entity& e = entity();
  if (auto* trail = e.get<TrailRenderer>()) engine().destroy(trail);
  if (auto* sprite = e.get<SpriteRenderer>()) {
    sprite->color = kVapourColor;
    sprite->sortingOrder = kVapourSortingOrder;
  }
  if (auto* body = e.get<RigidBody>()) {
    body->setVelocity({0, 0});
    body->setGravityScale(GasFlotability);
  }
  if (auto* collider = e.get<Collider>()) collider->setEnabled(false);
  Vec3 s = e.localScale();
  baseScale_ = {s.x, s.y};
}

void DynamicParticle::fixedUpdate() {
  if (!gas) return;
  scaleValue = 1 - (gameTime() - startTime) / particleLifeTime;
  if (scaleValue > 0) {
    // Relative to the size it had when it turned: under the tap's scale, the particle's own factors
    // are not 1, and vapour must shrink from its size rather than jump.
    entity().setLocalScale({baseScale_.x * scaleValue, baseScale_.y * scaleValue, 0});
  } else {
    engine().destroy(&entity());
  }
}

void DynamicParticle::onLeftView() {
  if (auto* gm = engine().findComponent<GameManager>()) gm->WaterCheck();
}

// ---------------------------------------------------------------------------------------------
// ContinuousWhenFast

void ContinuousWhenFast::start() { body_ = entity().get<RigidBody>(); }

void ContinuousWhenFast::fixedUpdate() {
  RigidBody* body = body_.get();
  if (!body) return;
  Vec2 v = body->velocity();
  float s2 = v.x * v.x + v.y * v.y;
  bool fast = fast_ ? s2 > slowSpeed * slowSpeed : s2 > fastSpeed * fastSpeed;
  if (fast != fast_) {
    fast_ = fast;
    body->setBullet(fast);
  }
}

}  // namespace brim
