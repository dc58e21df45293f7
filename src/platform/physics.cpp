// The physics world: records, batched structural changes, the two-way transform sync, the step,
// report delivery and the queries. Bodies and colliders: physics_body.cpp, physics_collider.cpp.
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics/internal.h"

namespace brim {
namespace detail {

namespace {

template <class R>
void listAdd(std::vector<R*>& v, R* r) {
  r->index = static_cast<int>(v.size());
  v.push_back(r);
}

template <class R>
void listRemove(std::vector<R*>& v, R* r) {
  if (r->index < 0) return;
  R* last = v.back();
  v[static_cast<std::size_t>(r->index)] = last;
  last->index = r->index;
  v.pop_back();
  r->index = -1;
}

template <class R>
void eraseValue(std::vector<R*>& v, R* r) {
  v.erase(std::remove(v.begin(), v.end(), r), v.end());
}

bool nearValue(float a, float b) { return std::fabs(a - b) <= 1e-5f * (1.0f + std::fabs(a)); }

bool nearMatrix(const Affine2& x, const Affine2& y) {
  return nearValue(x.a, y.a) && nearValue(x.b, y.b) && nearValue(x.c, y.c) && nearValue(x.d, y.d) &&
         nearValue(x.tx, y.tx) && nearValue(x.ty, y.ty);
}

bool live(const Collider* c) { return c->alive() && c->entity().alive(); }

ColliderRec* recOf(const b2Fixture* f) {
  return reinterpret_cast<ColliderRec*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

// Kinematic bodies follow a moved transform by velocity only for moves Box2D can make in one step;
// anything larger is a jump.
constexpr float kMaxFollowMove = 0.5f * b2_maxTranslation;
constexpr float kMaxFollowTurn = 0.5f * b2_maxRotation;

// Finite and within kMaxBodyCoordinate of the origin (the test also fails for NaN).
bool inWorld(const Frame& f) {
  return std::fabs(f.p.x) <= kMaxBodyCoordinate && std::fabs(f.p.y) <= kMaxBodyCoordinate &&
         std::isfinite(f.angle);
}

}  // namespace

Frame frameOf(const Affine2& m) {
  Frame f;
  f.p = {m.tx, m.ty};
  f.angle = (m.a == 0 && m.b == 0) ? 0.0f : std::atan2(m.b, m.a);
  return f;
}

Affine2 inverseFrame(const Frame& f) {
  float c = std::cos(f.angle), s = std::sin(f.angle);
  return {c, -s, s, c, -(c * f.p.x + s * f.p.y), -(-s * f.p.x + c * f.p.y)};
}

float angleDelta(float a, float b) {
  return std::remainder(a - b, 2.0f * b2_pi);
}

// ---------------------------------------------------------------------------------------------
// Construction and records

PhysicsWorld::PhysicsWorld(const PhysicsDef& d) : def(d), world(toB2(d.gravity)) {
  world.SetContactListener(this);
  world.SetDestructionListener(this);
  world.SetAllowSleeping(d.allowSleeping);
  b2BodyDef bd;
  ground = world.CreateBody(&bd);
  reports.reserve(256);
  delivering.reserve(256);
}

PhysicsWorld::~PhysicsWorld() {
  // Components release their records before the engine drops its subsystems; whatever is left
  // (an engine torn down in an unusual order) only loses its Box2D objects with the world.
  world.SetContactListener(nullptr);
  world.SetDestructionListener(nullptr);
}

BodyRec* PhysicsWorld::addBody(RigidBody* rb) {
  auto* b = new BodyRec;
  b->rb = rb;
  b->entity = &rb->entity();
  markBody(b);
  return b;
}

void PhysicsWorld::removeBody(BodyRec* b) {
  if (!b) return;
  if (b->dirty) eraseValue(dirtyBodies, b);
  if (b->driven) eraseValue(drivenBodies, b);
  // The colliders lose their fixtures with the body; live ones look for a body again.
  for (ColliderRec* c : b->colliders) {
    c->fixtures.clear();
    c->body = nullptr;
    listRemove(colliders, c);
    if (c->col->alive()) markCollider(c);
  }
  b->colliders.clear();
  if (b->body) world.DestroyBody(b->body);  // ends contacts and says goodbye to its hinges
  b->body = nullptr;
  listRemove(bodies, b);
  delete b;
}

ColliderRec* PhysicsWorld::addCollider(Collider* col) {
  auto* c = new ColliderRec;
  c->col = col;
  c->entity = &col->entity();
  c->merge = col->multiFixture();
  return c;
}

void PhysicsWorld::removeCollider(ColliderRec* c) {
  if (!c) return;
  detach(*c);
  if (c->dirty) eraseValue(dirtyColliders, c);
  delete c;
}

JointRec* PhysicsWorld::addJoint(HingeJoint* h) {
  auto* j = new JointRec;
  j->hinge = h;
  return j;
}

void PhysicsWorld::removeJoint(JointRec* j) {
  if (!j) return;
  destroyJoint(*j);
  if (j->dirty) eraseValue(dirtyJoints, j);
  delete j;
}

void PhysicsWorld::markBody(BodyRec* b) {
  if (b && !b->dirty) {
    b->dirty = true;
    dirtyBodies.push_back(b);
  }
}

void PhysicsWorld::markCollider(ColliderRec* c) {
  if (c && !c->dirty) {
    c->dirty = true;
    dirtyColliders.push_back(c);
  }
}

void PhysicsWorld::markJoint(JointRec* j) {
  if (j && !j->dirty) {
    j->dirty = true;
    dirtyJoints.push_back(j);
  }
}

void PhysicsWorld::markSubtree(Entity& e) {
  for (Collider* c : e.getAllInChildren<Collider>())
    if (c->rec_ && c->rec_->body) markCollider(c->rec_);
}

// ---------------------------------------------------------------------------------------------
// Applying changes

void PhysicsWorld::flush() {
  if (!canModify()) return;
  applyPending();
  syncTransforms();
  applyPending();  // mass of bodies whose colliders were rebuilt by a move
}

void PhysicsWorld::applyPending() {
  if (dirtyBodies.empty() && dirtyColliders.empty() && dirtyJoints.empty()) return;
  flushing = true;
  // Bodies first, all static: fixtures then join them without a mass update each, and every
  // body gets its real type once, after its colliders are in place.
  for (std::size_t i = 0; i < dirtyBodies.size(); ++i)
    if (!dirtyBodies[i]->body) createBody(*dirtyBodies[i]);
  for (std::size_t i = 0; i < dirtyColliders.size(); ++i) {
    ColliderRec* c = dirtyColliders[i];
    c->dirty = false;
    refreshCollider(*c);
  }
  dirtyColliders.clear();
  for (std::size_t i = 0; i < dirtyBodies.size(); ++i) {
    BodyRec* b = dirtyBodies[i];
    b->dirty = false;
    if (!b->body) createBody(*b);
    applyBodyState(*b);
  }
  dirtyBodies.clear();
  for (std::size_t i = 0; i < dirtyJoints.size(); ++i) {
    JointRec* j = dirtyJoints[i];
    j->dirty = false;
    rebuildJoint(*j);
  }
  dirtyJoints.clear();
  flushing = false;
}

void PhysicsWorld::createBody(BodyRec& b) {
  const BodyDef& d = b.rb->def_;
  Frame f = frameOf(b.entity->worldMatrix());
  if (!inWorld(f)) {
    // Box2D asserts on such a placement: the body waits at the origin, disabled, until its
    // entity comes back (syncBody).
    b.outOfWorld = true;
    warnOutOfWorld(b);
    f = Frame{};
  }
  b2BodyDef bd;
  bd.type = b2_staticBody;
  bd.position = f.p;
  bd.angle = f.angle;
  bd.gravityScale = std::isfinite(d.gravityScale) ? d.gravityScale : 1.0f;
  bd.bullet = d.bullet;
  bd.fixedRotation = d.freezeRotation;
  // Box2D asserts on a negative or NaN damping.
  bd.linearDamping = d.linearDamping >= 0 && std::isfinite(d.linearDamping) ? d.linearDamping : 0.0f;
  bd.angularDamping = d.angularDamping >= 0 && std::isfinite(d.angularDamping) ? d.angularDamping : 0.0f;
  bd.userData.pointer = reinterpret_cast<std::uintptr_t>(&b);
  b.body = world.CreateBody(&bd);
  b.frame = f;
  b.version = b.entity->transformVersion();
  listAdd(bodies, &b);
}

void PhysicsWorld::warnOutOfWorld(BodyRec& b) {
  if (b.warnedOutOfWorld) return;
  b.warnedOutOfWorld = true;
  log::warn("Physics: the body of \"" + b.entity->name() +
            "\" is placed outside the world (beyond 1e5 units or not a number); it is left out "
            "until it comes back");
}

void PhysicsWorld::applyBodyState(BodyRec& b) {
  RigidBody& rb = *b.rb;
  const BodyDef& d = rb.def_;
  b2Body* body = b.body;
  bool frozen = d.type == BodyType::Dynamic && d.freezePosition;
  b2BodyType want = d.type == BodyType::Static      ? b2_staticBody
                    : d.type == BodyType::Kinematic ? b2_kinematicBody
                    : frozen                        ? b2_kinematicBody
                                                    : b2_dynamicBody;
  // Box2D recomputes the mass from the fixtures on both of these changes.
  if (body->GetType() != want) {
    body->SetType(want);
    b.manualMassApplied = false;
  }
  if (body->IsFixedRotation() != d.freezeRotation) {
    body->SetFixedRotation(d.freezeRotation);
    b.manualMassApplied = false;
  }
  body->SetGravityScale(d.gravityScale);
  body->SetBullet(d.bullet);
  body->SetLinearDamping(d.linearDamping);
  body->SetAngularDamping(d.angularDamping);
  bool enabled = d.simulated && rb.isActiveAndEnabled() && !b.outOfWorld;
  if (body->IsEnabled() != enabled) {
    body->SetEnabled(enabled);
    if (enabled && want != b2_staticBody) body->SetAwake(true);
  }
  if (want == b2_dynamicBody) applyMass(b);
  b.massDirty = false;
  if (frozen) {
    body->SetLinearVelocity({0, 0});
    body->SetAngularVelocity(0);
    rb.velocitySet_ = rb.angularVelocitySet_ = false;
  }
  if (rb.velocitySet_) body->SetLinearVelocity(toB2(rb.velocity_));
  if (rb.angularVelocitySet_) body->SetAngularVelocity(rb.angularVelocity_ * kDegToRad);
  rb.velocitySet_ = rb.angularVelocitySet_ = false;
  if (rb.pendingForce_.x != 0 || rb.pendingForce_.y != 0) {
    body->ApplyForceToCenter(toB2(rb.pendingForce_), true);
    rb.pendingForce_ = {};
  }
}

void PhysicsWorld::applyMass(BodyRec& b) {
  b2Body* body = b.body;
  RigidBody& rb = *b.rb;
  if (rb.autoMass_) {
    if (b.manualMassApplied) body->ResetMassData();
    b.manualMassApplied = false;
    if (body->GetMass() <= 0) {
      // Box2D 2.4 leaves a body without area (no colliders, only edges) massless, and a massless
      // dynamic body ignores gravity and forces: give it the unit mass older Box2D gave it.
      b2MassData md{1.0f, {0, 0}, 0.0f};
      body->SetMassData(&md);
    }
    return;
  }
  if (b.manualMassApplied && !b.massDirty) return;
  // Keep Box2D's centre of mass and scale its rotational inertia with the mass, as if the density
  // had changed uniformly.
  body->ResetMassData();
  b2MassData md;
  body->GetMassData(&md);
  float c2 = b2Dot(md.center, md.center);
  float inertia = md.I - md.mass * c2;  // about the centre of mass
  float m = rb.mass_;
  float scaled = md.mass > 0 && inertia > 0 ? inertia * (m / md.mass) : 0.0f;
  md.mass = m;
  md.I = scaled + m * c2;
  if (!(md.I - m * c2 > 0)) md.I = 0;  // no usable inertia: Box2D asserts on a non-positive one
  body->SetMassData(&md);
  b.manualMassApplied = true;
}

float PhysicsWorld::fixtureMass(const BodyRec& b) const {
  float m = 0;
  if (!b.body) return m;
  for (const b2Fixture* f = b.body->GetFixtureList(); f; f = f->GetNext()) {
    b2MassData md;
    f->GetMassData(&md);
    m += md.mass;
  }
  return m;
}

BodyRec* PhysicsWorld::resolveBody(ColliderRec& c) {
  RigidBody* rb = c.entity->getInParent<RigidBody>();
  if (rb && rb->rec_) {
    if (!rb->rec_->body) {
      createBody(*rb->rec_);
      markBody(rb->rec_);
    }
    return rb->rec_;
  }
  if (!c.implicitBody) {
    auto b = std::make_unique<BodyRec>();
    b->entity = c.entity;
    b->frame = frameOf(c.entity->worldMatrix());
    // Out of the world, the static body stands at the origin: its shapes then lie too far from
    // it and are left out (ShapeSink) until the collider comes back.
    if (!inWorld(b->frame)) b->frame = Frame{};
    b->version = c.entity->transformVersion();
    b2BodyDef bd;
    bd.type = b2_staticBody;
    bd.position = b->frame.p;
    bd.angle = b->frame.angle;
    bd.userData.pointer = reinterpret_cast<std::uintptr_t>(b.get());
    b->body = world.CreateBody(&bd);
    c.implicitBody = std::move(b);
  }
  return c.implicitBody.get();
}

void PhysicsWorld::refreshCollider(ColliderRec& c) {
  if (!c.col->isActiveAndEnabled()) {
    detach(c);
    return;
  }
  BodyRec* target = resolveBody(c);
  if (target->rb && target->entity->transformVersion() != target->version) syncBody(*target);
  Affine2 local = inverseFrame(target->frame) * c.entity->worldMatrix();
  if (c.body == target && !c.shapeDirty && nearMatrix(local, c.local)) {
    c.version = c.entity->transformVersion();
    return;
  }
  attach(c, *target, local);
}

void PhysicsWorld::destroyFixtures(ColliderRec& c) {
  if (c.body && c.body->body)
    for (b2Fixture* f : c.fixtures) c.body->body->DestroyFixture(f);
  c.fixtures.clear();
}

void PhysicsWorld::attach(ColliderRec& c, BodyRec& target, const Affine2& local) {
  destroyFixtures(c);
  if (c.body && c.body != &target) {
    eraseValue(c.body->colliders, &c);
    if (c.body->rb) {
      c.body->manualMassApplied = false;
      c.body->massDirty = true;
      markBody(c.body);
    }
  }
  if (c.implicitBody && c.implicitBody.get() != &target) {
    world.DestroyBody(c.implicitBody->body);
    c.implicitBody.reset();
  }
  sink.clear();
  c.col->buildShapes(sink, local);
  const ColliderDef& m = c.col->def_;
  for (const ShapeSink::Piece& p : sink.pieces) {
    b2FixtureDef fd;
    fd.density = m.density;
    fd.friction = m.friction;
    fd.restitution = m.restitution;
    fd.isSensor = m.sensor;
    fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    switch (p.kind) {
      case ShapeSink::Piece::Kind::Circle:
        circle.m_p = p.v[0];
        circle.m_radius = p.radius;
        fd.shape = &circle;
        break;
      case ShapeSink::Piece::Kind::Polygon:
        polygon.Set(p.v, p.n);
        fd.shape = &polygon;
        break;
      case ShapeSink::Piece::Kind::Edge:
        edge.SetTwoSided(p.v[0], p.v[1]);
        edge.m_radius = p.radius;
        fd.shape = &edge;
        break;
    }
    c.fixtures.push_back(target.body->CreateFixture(&fd));
  }
  if ((sink.degenerate || sink.tooLarge) && !c.warned) {
    c.warned = true;
    log::warn("Physics: a collider of \"" + c.entity->name() +
              (sink.tooLarge ? "\" is too large or too far from its body to collide; that part is left out"
                             : "\" is too small or flat to collide; that part is left out"));
  }
  if (c.body != &target) {
    c.body = &target;
    target.colliders.push_back(&c);
  }
  if (c.index < 0) listAdd(colliders, &c);
  c.local = local;
  c.version = c.entity->transformVersion();
  c.shapeDirty = false;
  if (target.rb) {
    // Box2D recomputed its own mass on the fixture change: a set mass (or the unit mass of a body
    // without area) is applied again before the next step.
    target.manualMassApplied = false;
    target.massDirty = true;
    markBody(&target);
  }
}

void PhysicsWorld::detach(ColliderRec& c) {
  destroyFixtures(c);
  if (c.body) {
    eraseValue(c.body->colliders, &c);
    if (c.body->rb) {
      c.body->manualMassApplied = false;
      c.body->massDirty = true;
      markBody(c.body);
    }
    c.body = nullptr;
  }
  listRemove(colliders, &c);
  if (c.implicitBody) {
    world.DestroyBody(c.implicitBody->body);
    c.implicitBody.reset();
  }
}

void PhysicsWorld::syncTransforms() {
  for (BodyRec* b : bodies)
    if (b->entity->transformVersion() != b->version) syncBody(*b);
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    ColliderRec* c = colliders[i];
    if (c->entity->transformVersion() != c->version) syncCollider(*c);
  }
}

void PhysicsWorld::syncBody(BodyRec& b) {
  b.version = b.entity->transformVersion();
  Frame f = frameOf(b.entity->worldMatrix());
  b2Body* body = b.body;
  if (!body) {
    if (inWorld(f)) b.frame = f;
    return;
  }
  bool outside = !inWorld(f);
  if (outside != b.outOfWorld) {
    // Disabled (or enabled again) by the batch that follows the sync.
    b.outOfWorld = outside;
    if (outside) warnOutOfWorld(b);
    markBody(&b);
  }
  if (outside) return;  // Box2D keeps the last placement it could take
  b2Vec2 cur = body->GetPosition();
  float curAngle = body->GetAngle();
  float turn = angleDelta(f.angle, curAngle);
  f.angle = curAngle + turn;  // stay in the body's own (unwrapped) angle range
  b.frame = f;
  b2Vec2 move = f.p - cur;
  if (nearValue(cur.x, f.p.x) && nearValue(cur.y, f.p.y) && std::fabs(turn) <= 1e-6f) return;
  if (body->GetType() == b2_kinematicBody && move.Length() <= kMaxFollowMove &&
      std::fabs(turn) <= kMaxFollowTurn) {
    // Reach the new placement by velocity during the next step, so contacts see the motion.
    if (!b.driven) {
      b.driven = true;
      b.savedVelocity = body->GetLinearVelocity();
      b.savedAngularVelocity = body->GetAngularVelocity();
      drivenBodies.push_back(&b);
    }
    float inv = 1.0f / lastDt;
    body->SetLinearVelocity(inv * move);
    body->SetAngularVelocity(turn * inv);
    body->SetAwake(true);
  } else {
    body->SetTransform(f.p, f.angle);
    if (body->GetType() != b2_staticBody) body->SetAwake(true);
  }
}

void PhysicsWorld::syncCollider(ColliderRec& c) {
  c.version = c.entity->transformVersion();
  BodyRec* target = resolveBody(c);
  if (target == c.implicitBody.get()) {
    Frame f = frameOf(c.entity->worldMatrix());
    if (!inWorld(f)) f = Frame{};  // its shapes are left out, see resolveBody
    b2Body* body = target->body;
    if (!nearValue(body->GetPosition().x, f.p.x) || !nearValue(body->GetPosition().y, f.p.y) ||
        std::fabs(angleDelta(f.angle, body->GetAngle())) > 1e-6f)
      body->SetTransform(f.p, f.angle);
    target->frame = f;
  } else if (target->entity->transformVersion() != target->version) {
    syncBody(*target);
  }
  Affine2 local = inverseFrame(target->frame) * c.entity->worldMatrix();
  if (target == c.body && !c.shapeDirty && nearMatrix(local, c.local)) return;
  attach(c, *target, local);
}

void PhysicsWorld::rebuildJoint(JointRec& j) {
  destroyJoint(j);
  HingeJoint& h = *j.hinge;
  if (!h.isActiveAndEnabled()) return;
  RigidBody* own = h.entity().get<RigidBody>();
  if (!own || !own->rec_ || !own->rec_->body) return;  // built once the entity has a body
  b2Body* other = ground;
  if (RigidBody* rb = h.connected_.get()) {
    if (rb == own) {
      log::warn("Physics: a hinge of \"" + h.entity().name() + "\" is connected to its own body");
      return;
    }
    if (rb->rec_ && rb->rec_->body) other = rb->rec_->body;
  }
  BodyRec& ob = *own->rec_;
  if (ob.entity->transformVersion() != ob.version) syncBody(ob);
  const HingeDef& d = h.def_;
  b2RevoluteJointDef jd;
  jd.Initialize(other, ob.body, toB2(h.entity().worldMatrix().apply(d.anchor)));
  jd.enableMotor = d.useMotor;
  jd.motorSpeed = d.motorSpeed * kDegToRad;
  jd.maxMotorTorque = d.maxMotorTorque;
  jd.enableLimit = d.useLimits;
  jd.lowerAngle = std::min(d.lowerAngle, d.upperAngle) * kDegToRad;
  jd.upperAngle = std::max(d.lowerAngle, d.upperAngle) * kDegToRad;
  jd.collideConnected = false;
  jd.userData.pointer = reinterpret_cast<std::uintptr_t>(&j);
  j.joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&jd));
}

void PhysicsWorld::destroyJoint(JointRec& j) {
  if (j.joint) world.DestroyJoint(j.joint);
  j.joint = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Box2D callbacks

void PhysicsWorld::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  ColliderRec* a = recOf(fa);
  ColliderRec* b = recOf(fb);
  if (!a || !b) return;
  bool sensor = fa->IsSensor() || fb->IsSensor();
  if (sensor && (a->merge || b->merge)) {
    // A collider of several fixtures enters a sensor once, whichever fixture touches first.
    auto key = a < b ? std::pair<const ColliderRec*, const ColliderRec*>{a, b}
                     : std::pair<const ColliderRec*, const ColliderRec*>{b, a};
    if (++touching[key] > 1) return;
  }
  reports.push_back({a->col, b->col, sensor});
}

void PhysicsWorld::EndContact(b2Contact* contact) {
  if (touching.empty()) return;
  ColliderRec* a = recOf(contact->GetFixtureA());
  ColliderRec* b = recOf(contact->GetFixtureB());
  if (!a || !b || !(a->merge || b->merge)) return;
  auto key = a < b ? std::pair<const ColliderRec*, const ColliderRec*>{a, b}
                   : std::pair<const ColliderRec*, const ColliderRec*>{b, a};
  auto it = touching.find(key);
  if (it != touching.end() && --it->second <= 0) touching.erase(it);
}

void PhysicsWorld::SayGoodbye(b2Joint* joint) {
  // A body went and took the joint with it: the hinge reconnects (to the world) at the next flush.
  auto* j = reinterpret_cast<JointRec*>(joint->GetUserData().pointer);
  if (!j) return;
  j->joint = nullptr;
  if (j->hinge->alive()) markJoint(j);
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::step(Engine& engine, float dt) {
  if (!(dt > 0)) return;
  lastDt = dt;
  flush();
  world.Step(dt, def.velocityIterations, def.positionIterations);
  ++steps;
  // Bodies that followed a code move hand their velocity back; their entities stay where the
  // code put them (the write-back skips them).
  for (BodyRec* b : drivenBodies) {
    b->body->SetLinearVelocity(b->savedVelocity);
    b->body->SetAngularVelocity(b->savedAngularVelocity);
  }
  writeBack();
  for (BodyRec* b : drivenBodies) b->driven = false;
  drivenBodies.clear();
  deliver(engine);
}

void PhysicsWorld::writeBack() {
  for (BodyRec* b : bodies) {
    b2Body* body = b->body;
    if (b->driven || b->outOfWorld || !body->IsAwake() || body->GetType() == b2_staticBody) continue;
    const b2Vec2& p = body->GetPosition();
    float a = body->GetAngle();
    bool moved = p.x != b->frame.p.x || p.y != b->frame.p.y;
    float turn = a - b->frame.angle;
    if (!moved && turn == 0) continue;
    Entity& e = *b->entity;
    Entity* parent = e.parent();
    if (moved) {
      if (parent) e.setPosition({p.x, p.y, e.position().z});
      else e.setLocalPosition({p.x, p.y, e.localPosition().z});
    }
    if (turn != 0) {
      // Under a mirrored parent a turn of the local angle shows the other way round.
      float sign = parent && parent->worldMatrix().det() < 0 ? -1.0f : 1.0f;
      Vec3 le = e.localEuler();
      le.z += sign * turn * kRadToDeg;
      e.setLocalEuler(le);
    }
    b->frame = {p, a};
    b->version = e.transformVersion();
    for (ColliderRec* c : b->colliders) c->version = c->entity->transformVersion();
  }
}

void PhysicsWorld::deliver(Engine& engine) {
  if (reports.empty()) return;
  delivering.swap(reports);
  for (const Report& r : delivering) {
    if (!live(r.a) || !live(r.b)) continue;
    Collider& a = *r.a;
    Collider& b = *r.b;
    if (r.sensor) {
      engine.forEachComponent(&a.entity(), [&b](Component& c) { c.onSensorEnter(b); });
      if (!live(r.a) || !live(r.b)) continue;
      engine.forEachComponent(&b.entity(), [&a](Component& c) { c.onSensorEnter(a); });
    } else {
      engine.forEachComponent(&a.entity(), [&b](Component& c) { c.onContactBegin(b); });
      if (!live(r.a) || !live(r.b)) continue;
      engine.forEachComponent(&b.entity(), [&a](Component& c) { c.onContactBegin(a); });
    }
  }
  delivering.clear();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::accepts(const b2Fixture* f, bool sensors) const {
  const ColliderRec* c = recOf(f);
  return c && live(c->col) && (sensors || !f->IsSensor());
}

Collider* PhysicsWorld::pointQuery(b2Vec2 p, bool sensors) {
  struct Callback final : b2QueryCallback {
    const PhysicsWorld* w;
    b2Vec2 p;
    bool sensors;
    Collider* found = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      if (!w->accepts(f, sensors) || !f->TestPoint(p)) return true;
      found = recOf(f)->col;
      return false;
    }
  } cb;
  cb.w = this;
  cb.p = p;
  cb.sensors = sensors;
  b2AABB box;
  box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
  world.QueryAABB(&cb, box);
  return cb.found;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Physics

Physics::Physics(PhysicsDef def) : w_(std::make_unique<detail::PhysicsWorld>(def)) {}

Physics::~Physics() = default;

void Physics::fixedStep(Engine& engine, float dt) { w_->step(engine, dt); }

Vec2 Physics::gravity() const { return w_->def.gravity; }

void Physics::setGravity(Vec2 g) {
  w_->def.gravity = g;
  w_->world.SetGravity(detail::toB2(g));
  for (detail::BodyRec* b : w_->bodies)
    if (b->body->GetType() == b2_dynamicBody) b->body->SetAwake(true);
}

bool Physics::queriesHitSensors() const { return w_->def.queriesHitSensors; }
void Physics::setQueriesHitSensors(bool on) { w_->def.queriesHitSensors = on; }
bool Physics::queriesStartInColliders() const { return w_->def.queriesStartInColliders; }
void Physics::setQueriesStartInColliders(bool on) { w_->def.queriesStartInColliders = on; }

Collider* Physics::overlapPoint(Vec2 p, QueryFilter filter) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
  w_->flush();
  return w_->pointQuery(detail::toB2(p), filter.includeSensors.value_or(w_->def.queriesHitSensors));
}

RayHit Physics::raycast(Vec2 origin, Vec2 direction, float distance, QueryFilter filter) {
  RayHit hit;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(direction.x) ||
      !std::isfinite(direction.y) || std::isnan(distance) || !(distance > 0))
    return hit;
  Vec2 dir = direction.normalized();
  if (dir.x == 0 && dir.y == 0) return hit;
  distance = std::min(distance, 1e6f);
  b2Vec2 p1 = detail::toB2(origin);
  b2Vec2 p2 = detail::toB2(origin + dir * distance);
  // Box2D asserts on a ray of zero length, which a tiny distance can still round to.
  if (!((p2 - p1).LengthSquared() > 0)) return hit;
  w_->flush();
  bool sensors = filter.includeSensors.value_or(w_->def.queriesHitSensors);
  if (filter.startInColliders.value_or(w_->def.queriesStartInColliders))
    if (Collider* inside = w_->pointQuery(p1, sensors)) {
      hit.collider = inside;
      hit.point = origin;
      hit.normal = -dir;
      return hit;
    }
  struct Callback final : b2RayCastCallback {
    const detail::PhysicsWorld* w;
    bool sensors;
    b2Fixture* best = nullptr;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;
    // Reports come in no particular order: keep the closest and clip the ray to it.
    float ReportFixture(b2Fixture* f, const b2Vec2& pt, const b2Vec2& n, float fr) override {
      if (!w->accepts(f, sensors)) return -1;
      if (!best || fr < fraction) {
        best = f;
        point = pt;
        normal = n;
        fraction = fr;
      }
      return fr;
    }
  } cb;
  cb.w = w_.get();
  cb.sensors = sensors;
  w_->world.RayCast(&cb, p1, p2);
  if (!cb.best) return hit;
  hit.collider = detail::recOf(cb.best)->col;
  hit.point = detail::fromB2(cb.point);
  hit.normal = detail::fromB2(cb.normal);
  hit.fraction = cb.fraction;
  hit.distance = cb.fraction * distance;
  return hit;
}

void Physics::flush() { w_->flush(); }

int Physics::bodyCount() const { return w_->world.GetBodyCount() - 1; }  // minus the hinge ground

int Physics::fixtureCount() const {
  int n = 0;
  for (const b2Body* b = w_->world.GetBodyList(); b; b = b->GetNext())
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++n;
  return n;
}

long long Physics::stepCount() const { return w_->steps; }

Physics& physicsOf(Engine& engine) {
  if (auto* p = engine.subsystem<Physics>()) return *p;
  return *engine.addSubsystem(std::make_unique<Physics>());
}

Physics& physics() { return physicsOf(engine()); }

}  // namespace brim

// ---------------------------------------------------------------------------------------------
// Box2D's step timers

// Box2D 2.4.1 times each phase of a step for b2World::GetProfile, reading the wall clock around
// every island and every continuous-collision event: about a tenth of a busy level's CPU. Nothing
// reads that profile, so the program defines the timer itself and the library's calls, which go
// through its procedure linkage table, land here. The simulation does not depend on the timer.
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.0f; }
