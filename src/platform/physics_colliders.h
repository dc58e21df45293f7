// Colliders: the shapes that give bodies their extent, and sensor areas.
//
// Part of the physics facility (physics.h includes this header; Box2D stays in the sources). A
// collider becomes Box2D fixtures of the body of the nearest entity at or above it that has a
// `RigidBody`, or of an implicit static body of its own; its points go through the collider
// entity's world matrix, so offsets, scale and mirroring apply. Shape changes, enabling and moves
// relative to the body rebuild the fixtures before the next step or query. A shape too small or
// flat for Box2D is left out with a warning.
#pragma once

#include <vector>

#include "platform/geom.h"
#include "platform/scene.h"

namespace brim {

class Physics;
class RigidBody;
namespace detail {
struct PhysicsWorld;
struct BodyRec;
struct ColliderRec;
struct JointRec;
class ShapeSink;
}  // namespace detail

/// Material of a collider.
struct ColliderDef {
  float density = 1;      ///< mass per unit area (automatic mass)
  float friction = 0.4f;  ///< Coulomb friction, 0 upward
  float restitution = 0;  ///< bounciness, 0 to 1
  bool sensor = false;    ///< reports entries and stops nothing
};

/// Base of every collider: shape-independent settings and the link to its body.
class Collider : public Component {
 public:
  /// Frees the collider's record.
  ~Collider() override;
  /// Registers the collider.
  void awake() override;
  /// Builds the fixtures at the next flush.
  void onEnable() override;
  /// Removes the fixtures at once.
  void onDisable() override;
  /// Removes the fixtures for good.
  void onDestroy() override;

  /// Whether the collider is a sensor (trigger area).
  bool isSensor() const { return def_.sensor; }
  /// Makes the collider a sensor or a solid.
  void setSensor(bool on);
  /// The material.
  const ColliderDef& material() const { return def_; }
  /// Friction.
  float friction() const { return def_.friction; }
  /// Sets friction.
  void setFriction(float f);
  /// Restitution.
  float restitution() const { return def_.restitution; }
  /// Sets restitution.
  void setRestitution(float r);
  /// Density.
  float density() const { return def_.density; }
  /// Sets density (the automatic mass follows).
  void setDensity(float d);
  /// The body this collider is part of, or nullptr for an implicit static body or none yet.
  RigidBody* attachedBody();
  /// Number of Box2D fixtures the collider has now (0 when disabled or too small to collide).
  int fixtureCount();

 protected:
  /// A collider of this material.
  explicit Collider(ColliderDef def) : def_(def) {}
  /// Marks the shape changed: the fixtures are rebuilt before the next step or query.
  void shapeChanged();
  /// Emits the collider's shapes, with points mapped through `toBody` (collider to body frame).
  virtual void buildShapes(detail::ShapeSink& out, const Affine2& toBody) const = 0;
  /// Whether fixture-pair reports must be merged (colliders made of several fixtures).
  virtual bool multiFixture() const { return false; }

 private:
  friend class Physics;
  friend struct detail::PhysicsWorld;
  ColliderDef def_;
  Physics* physics_ = nullptr;
  detail::ColliderRec* rec_ = nullptr;
};

/// Shape of a box collider.
struct BoxDef {
  Vec2 size{1, 1};  ///< full width and height, local units
  Vec2 offset{};    ///< centre, local units
};

/// An axis-aligned box in its entity's frame.
class BoxCollider final : public Collider {
 public:
  /// A box of this shape and material.
  explicit BoxCollider(BoxDef shape = {}, ColliderDef def = {}) : Collider(def), shape_(shape) {}
  /// Full size.
  Vec2 size() const { return shape_.size; }
  /// Sets the full size.
  void setSize(Vec2 s);
  /// Centre offset.
  Vec2 offset() const { return shape_.offset; }
  /// Sets the centre offset.
  void setOffset(Vec2 o);

 protected:
  /// Emits the shape through `toBody`.
  void buildShapes(detail::ShapeSink& out, const Affine2& toBody) const override;

 private:
  BoxDef shape_;
};

/// Shape of a circle collider.
struct CircleDef {
  float radius = 0.5f;  ///< local units; scaled by the larger of the entity's x and y scale
  Vec2 offset{};        ///< centre, local units
};

/// A circle.
class CircleCollider final : public Collider {
 public:
  /// A circle of this shape and material.
  explicit CircleCollider(CircleDef shape = {}, ColliderDef def = {}) : Collider(def), shape_(shape) {}
  /// Radius.
  float radius() const { return shape_.radius; }
  /// Sets the radius.
  void setRadius(float r);
  /// Centre offset.
  Vec2 offset() const { return shape_.offset; }
  /// Sets the centre offset.
  void setOffset(Vec2 o);

 protected:
  /// Emits the shape through `toBody`.
  void buildShapes(detail::ShapeSink& out, const Affine2& toBody) const override;

 private:
  CircleDef shape_;
};

/// Shape of a polygon collider.
struct PolygonDef {
  std::vector<Vec2> points{};  ///< a convex outline (any winding), or triangles when `triangles`
  Vec2 offset{};             ///< added to every point, local units
  bool triangles = false;    ///< points taken three at a time, one convex piece each
};

/// A convex polygon (split into pieces of at most 8 corners), or a list of triangles.
class PolygonCollider final : public Collider {
 public:
  /// A polygon of this shape and material.
  explicit PolygonCollider(PolygonDef shape = {}, ColliderDef def = {})
      : Collider(def), shape_(std::move(shape)) {}
  /// The points.
  const std::vector<Vec2>& points() const { return shape_.points; }
  /// Replaces the points.
  void setPoints(std::vector<Vec2> points);

 protected:
  /// Emits the shape through `toBody`.
  void buildShapes(detail::ShapeSink& out, const Affine2& toBody) const override;
  /// Several fixtures: sensor entries are merged per collider.
  bool multiFixture() const override { return true; }

 private:
  PolygonDef shape_;
};

/// Shape of an edge collider.
struct EdgeDef {
  std::vector<Vec2> points{};  ///< the polyline, local units
  Vec2 offset{};             ///< added to every point
  float edgeRadius = 0;      ///< thickness around the line (0: Box2D's skin of 0.01)
};

/// A chain of two-sided edges, one fixture per piece.
class EdgeCollider final : public Collider {
 public:
  /// An edge chain of this shape and material.
  explicit EdgeCollider(EdgeDef shape = {}, ColliderDef def = {})
      : Collider(def), shape_(std::move(shape)) {}
  /// The points.
  const std::vector<Vec2>& points() const { return shape_.points; }
  /// Replaces the points.
  void setPoints(std::vector<Vec2> points);
  /// Offset.
  Vec2 offset() const { return shape_.offset; }
  /// Sets the offset.
  void setOffset(Vec2 o);
  /// Edge radius.
  float edgeRadius() const { return shape_.edgeRadius; }
  /// Sets the edge radius.
  void setEdgeRadius(float r);

 protected:
  /// Emits the shape through `toBody`.
  void buildShapes(detail::ShapeSink& out, const Affine2& toBody) const override;
  /// Several fixtures: sensor entries are merged per collider.
  bool multiFixture() const override { return true; }

 private:
  EdgeDef shape_;
};

}  // namespace brim
