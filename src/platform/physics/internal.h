// Internal side of the physics facility: the records that tie components to Box2D objects, the
// world that keeps them in sync, and the shape builder colliders write into. Only the physics
// sources include this header (it is the one place with Box2D types next to engine types).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics.h"

namespace brim::detail {

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

/// A rigid placement: the part of an entity's world matrix a body can follow.
struct Frame {
  b2Vec2 p{0, 0};
  float angle = 0;  // radians
};

/// The placement of a world matrix: its origin and the direction of its x axis.
Frame frameOf(const Affine2& m);
/// The matrix that maps world points into a frame.
Affine2 inverseFrame(const Frame& f);
/// `a` minus `b`, wrapped into [-pi, pi].
float angleDelta(float a, float b);

/// One Box2D body: of a RigidBody, or the implicit static body of one collider.
struct BodyRec {
  RigidBody* rb = nullptr;  // nullptr: the implicit static body of a collider
  Entity* entity = nullptr;
  b2Body* body = nullptr;
  unsigned long long version = ~0ull;  // entity transformVersion at the last sync
  Frame frame;                         // placement at the last sync (angle in body-angle space)
  std::vector<ColliderRec*> colliders; // attached colliders
  int index = -1;                      // position in PhysicsWorld::bodies
  bool dirty = false;                  // in PhysicsWorld::dirtyBodies
  bool massDirty = false;              // the set mass must be applied again
  bool manualMassApplied = false;      // Box2D holds a set mass, not its own
  bool driven = false;                 // kinematic velocity set to follow the transform
  bool outOfWorld = false;             // placed beyond kMaxBodyCoordinate: kept disabled
  bool warnedOutOfWorld = false;       // the out-of-world warning was written
  b2Vec2 savedVelocity{0, 0};
  float savedAngularVelocity = 0;
};

/// One collider's fixtures.
struct ColliderRec {
  Collider* col = nullptr;
  Entity* entity = nullptr;
  BodyRec* body = nullptr;                // the body the fixtures belong to
  std::unique_ptr<BodyRec> implicitBody;  // when no RigidBody is at or above the entity
  std::vector<b2Fixture*> fixtures;
  Affine2 local{};                        // collider frame to body frame, as built
  unsigned long long version = ~0ull;
  int index = -1;                         // position in PhysicsWorld::colliders (while attached)
  bool dirty = false;                     // in PhysicsWorld::dirtyColliders
  bool shapeDirty = false;                // rebuild even if the placement is unchanged
  bool merge = false;                     // several fixtures: merge pair reports
  bool warned = false;                    // the degenerate-shape warning was written
};

/// One hinge's Box2D joint.
struct JointRec {
  HingeJoint* hinge = nullptr;
  b2RevoluteJoint* joint = nullptr;
  bool dirty = false;
};

/// Box2D is handed no body placed further from the origin than this (world units, each axis): its
/// broad phase sums and areas overflow long before the float range ends.
inline constexpr float kMaxBodyCoordinate = 1e5f;
/// Nor a shape corner or radius further than this from its body (world units): a corner of a
/// shape stretched by 1e30 makes its centroid NaN, and Box2D's time of impact asserts on it.
inline constexpr float kMaxShapeCoordinate = 1e4f;

/// Collects the Box2D shapes of one collider, in body coordinates, refusing shapes that Box2D
/// would assert on (flat or tiny polygons, non-finite or huge ones).
class ShapeSink {
 public:
  struct Piece {
    enum class Kind { Circle, Polygon, Edge } kind = Kind::Circle;
    b2Vec2 v[b2_maxPolygonVertices];
    int n = 0;
    float radius = 0;
  };
  /// A circle.
  void circle(b2Vec2 centre, float radius);
  /// A convex polygon (any winding, any count: larger outlines are split into a fan).
  void polygon(const b2Vec2* points, int count);
  /// A two-sided edge with a skin radius.
  void edge(b2Vec2 a, b2Vec2 b, float radius);
  /// Forgets the pieces.
  void clear() {
    pieces.clear();
    degenerate = false;
    tooLarge = false;
  }
  std::vector<Piece> pieces;
  bool degenerate = false;  // some part was left out as too small or flat
  bool tooLarge = false;    // some part was left out as non-finite or beyond kMaxShapeCoordinate

 private:
  std::vector<b2Vec2> scratch_;
  std::vector<b2Vec2> hull_;
};

/// The Box2D world and every record, with the sync and report machinery.
struct PhysicsWorld final : b2ContactListener, b2DestructionListener {
  explicit PhysicsWorld(const PhysicsDef& def);
  ~PhysicsWorld() override;

  // Box2D callbacks: they only record; nothing here touches the world.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture*) override {}

  // Records.
  BodyRec* addBody(RigidBody* rb);
  void removeBody(BodyRec* b);
  ColliderRec* addCollider(Collider* c);
  void removeCollider(ColliderRec* c);
  JointRec* addJoint(HingeJoint* h);
  void removeJoint(JointRec* j);
  void markBody(BodyRec* b);
  void markCollider(ColliderRec* c);
  void markJoint(JointRec* j);
  /// A RigidBody appeared or went: every collider below `e` must look for its body again.
  void markSubtree(Entity& e);

  // Applying changes.
  bool canModify() const { return !world.IsLocked() && !flushing; }
  void flush();             // pending structural changes, then transform moves
  void applyPending();
  void syncTransforms();
  void syncBody(BodyRec& b);
  // Writes the out-of-world warning once per body.
  void warnOutOfWorld(BodyRec& b);
  void syncCollider(ColliderRec& c);
  void createBody(BodyRec& b);
  void applyBodyState(BodyRec& b);
  void applyMass(BodyRec& b);
  void refreshCollider(ColliderRec& c);
  BodyRec* resolveBody(ColliderRec& c);
  void attach(ColliderRec& c, BodyRec& target, const Affine2& local);
  void detach(ColliderRec& c);
  void destroyFixtures(ColliderRec& c);
  void rebuildJoint(JointRec& j);
  void destroyJoint(JointRec& j);
  float fixtureMass(const BodyRec& b) const;

  // The step.
  void step(Engine& engine, float dt);
  void writeBack();
  void deliver(Engine& engine);

  // Queries.
  bool accepts(const b2Fixture* f, bool sensors) const;
  Collider* pointQuery(b2Vec2 p, bool sensors);

  PhysicsDef def;
  b2World world;
  b2Body* ground = nullptr;  // the world side of hinges pinned to the world
  long long steps = 0;
  bool flushing = false;
  float lastDt = kFixedStep;

  std::vector<BodyRec*> bodies;         // bodies of RigidBodies that exist in Box2D
  std::vector<ColliderRec*> colliders;  // colliders with fixtures
  std::vector<BodyRec*> dirtyBodies;
  std::vector<ColliderRec*> dirtyColliders;
  std::vector<JointRec*> dirtyJoints;
  std::vector<BodyRec*> drivenBodies;
  ShapeSink sink;

  struct Report {
    Collider* a;
    Collider* b;
    bool sensor;
  };
  std::vector<Report> reports;
  std::vector<Report> delivering;

  // Touching fixture pairs per collider pair, for colliders made of several fixtures, so that a
  // pair reports once however many of its fixtures touch.
  struct PairHash {
    std::size_t operator()(const std::pair<const ColliderRec*, const ColliderRec*>& p) const {
      auto a = reinterpret_cast<std::uintptr_t>(p.first), b = reinterpret_cast<std::uintptr_t>(p.second);
      return std::hash<std::uintptr_t>()(a * 31 + (b >> 3));
    }
  };
  std::unordered_map<std::pair<const ColliderRec*, const ColliderRec*>, int, PairHash> touching;
};

}  // namespace brim::detail
