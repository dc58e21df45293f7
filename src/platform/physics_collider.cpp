// Colliders: the shared component steps, the four shapes, and the shape builder that keeps Box2D
// from being handed a polygon it would assert on.
#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/physics/internal.h"

namespace brim {

using detail::toB2;

namespace {

// Box2D welds polygon corners closer than this and asserts on what is left if it is flat.
constexpr float kWeld = 0.5f * b2_linearSlop;
// Area at or below which an outline is dropped, about 1.9e-6. It catches slivers whose corners are
// too far apart to weld but lie almost in line.
constexpr float kMinArea = 16 * b2_epsilon;

// The larger stretch of the matrix's two axes: how much a radius grows.
float radiusScale(const Affine2& m) {
  // Uses axis lengths, so rotation changes nothing and mirroring cannot make the radius negative:
  // a scale of (2, -3) gives 3.
  return std::max(std::sqrt(m.a * m.a + m.b * m.b), std::sqrt(m.c * m.c + m.d * m.d));
}

// Finite and within kMaxShapeCoordinate of the body (the test also fails for NaN).
bool usable(b2Vec2 v) {
  return std::fabs(v.x) <= detail::kMaxShapeCoordinate && std::fabs(v.y) <= detail::kMaxShapeCoordinate;
}

// Shoelace formula, with the index wrapping to close the outline. The unit square sums to 2 and
// gives 1; the absolute value makes winding irrelevant.
float hullArea(const b2Vec2* p, int n) {
  float a = 0;
  for (int i = 0; i < n; ++i) a += b2Cross(p[i], p[(i + 1) % n]);
  return 0.5f * std::fabs(a);
}

// Gift wrapping, the same walk Box2D makes, so that what passes here passes there.
void convexHull(const std::vector<b2Vec2>& ps, std::vector<b2Vec2>& out) {
  // The walk reads ps[0] without a check, so the input must not be empty; polygon() calls it with
  // at least three points.
  out.clear();
  int n = static_cast<int>(ps.size());
  int i0 = 0;
  // Starts from the rightmost point, the lowest one on a tie, which is certain to be a corner of
  // the hull.
  for (int i = 1; i < n; ++i)
    if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
  int ih = i0;
  // A hull has at most n corners, so a walk that has not closed after n + 1 rounds never will.
  for (int guard = 0; guard <= n; ++guard) {
    out.push_back(ps[ih]);
    int ie = 0;
    for (int j = 1; j < n; ++j) {
      // The candidate must differ from the current corner, or r would be zero and no cross product
      // could choose between points.
      if (ie == ih) {
        ie = j;
        continue;
      }
      b2Vec2 r = ps[ie] - out.back();
      b2Vec2 v = ps[j] - out.back();
      float c = b2Cross(r, v);
      // A negative cross product puts j to the right of the candidate edge, so j replaces it. In
      // the end no point lies to the right, and the hull runs counter-clockwise.
      if (c < 0.0f) ie = j;
      // Among points in line the farthest wins, which drops corners in the middle of a straight
      // side. Points all on one line give a hull of two, which polygon() rejects.
      if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
    }
    ih = ie;
    if (ie == i0) return;
  }
  out.clear();  // no closed hull (non-finite input)
}

}  // namespace

namespace detail {

void ShapeSink::circle(b2Vec2 centre, float radius) {
  // The radius test is written as a negation so that NaN fails it as well.
  if (!usable(centre) || !(radius <= kMaxShapeCoordinate)) {
    tooLarge = true;
    return;
  }
  if (!(radius > 1e-6f)) {
    degenerate = true;
    return;
  }
  Piece p;
  p.kind = Piece::Kind::Circle;
  p.v[0] = centre;
  p.n = 1;
  p.radius = radius;
  pieces.push_back(p);
}

void ShapeSink::edge(b2Vec2 a, b2Vec2 b, float radius) {
  if (!usable(a) || !usable(b)) {
    tooLarge = true;
    return;
  }
  // Only this edge is left out; the other edges of the chain are still emitted.
  if (b2DistanceSquared(a, b) < kWeld * kWeld) {
    degenerate = true;
    return;
  }
  Piece p;
  p.kind = Piece::Kind::Edge;
  p.v[0] = a;
  p.v[1] = b;
  p.n = 2;
  // A radius of zero, below zero, NaN or above the limit falls back to Box2D's own skin instead of
  // rejecting the edge.
  p.radius = radius > 0 && radius <= kMaxShapeCoordinate ? radius : b2_polygonRadius;
  pieces.push_back(p);
}

// Welds close points, takes the convex hull and cuts it into pieces. Since the hull is used,
// winding and point order do not matter, and dents in a concave outline are filled.
void ShapeSink::polygon(const b2Vec2* points, int count) {
  scratch_.clear();
  for (int i = 0; i < count; ++i) {
    if (!usable(points[i])) {
      tooLarge = true;
      return;
    }
    bool unique = true;
    // Compares with every point kept so far, not just the previous one. A box with zero width thus
    // shrinks to two points and ends as degenerate.
    for (const b2Vec2& q : scratch_)
      if (b2DistanceSquared(points[i], q) < kWeld * kWeld) {
        unique = false;
        break;
      }
    if (unique) scratch_.push_back(points[i]);
  }
  std::vector<b2Vec2>& hull = hull_;
  hull.clear();
  if (scratch_.size() >= 3) convexHull(scratch_, hull);
  int m = static_cast<int>(hull.size());
  if (m < 3 || !(hullArea(hull.data(), m) > kMinArea)) {
    degenerate = true;
    return;
  }
  // Box2D polygons have at most 8 corners: a larger convex outline becomes a fan of pieces.
  for (int start = 1; start < m - 1;) {
    // Each piece is hull[0] plus up to seven more corners. With 12 corners the first piece takes 0
    // and 1 to 7, the second 0 and 7 to 11.
    int end = std::min(start + b2_maxPolygonVertices - 2, m - 1);
    Piece p;
    p.kind = Piece::Kind::Polygon;
    p.v[0] = hull[0];
    p.n = 1;
    for (int i = start; i <= end; ++i) p.v[p.n++] = hull[static_cast<std::size_t>(i)];
    if (hullArea(p.v, p.n) > kMinArea) pieces.push_back(p);
    else degenerate = true;
    // The last corner is used again as the next first one, so neighbouring pieces share an edge
    // and leave no gap.
    start = end;
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Collider

Collider::~Collider() = default;

void Collider::awake() {
  physics_ = &physicsOf(engine());
  rec_ = physics_->w_->addCollider(this);
}

void Collider::onEnable() {
  if (rec_) physics_->w_->markCollider(rec_);
}

void Collider::onDisable() {
  if (!rec_) return;
  // Detaching is only possible while the world can be modified; otherwise the marked record is
  // dealt with later.
  if (physics_->w_->canModify()) physics_->w_->detach(*rec_);
  else physics_->w_->markCollider(rec_);
}

void Collider::onDestroy() {
  if (!rec_) return;
  physics_->w_->removeCollider(rec_);
  rec_ = nullptr;
}

// shapeDirty tells a change of geometry from the plain mark that onEnable makes. Before awake
// there is nothing to rebuild, and the shape fields already hold the new values.
void Collider::shapeChanged() {
  if (!rec_) return;
  rec_->shapeDirty = true;
  physics_->w_->markCollider(rec_);
}

// Changes the existing fixtures in place, without marking a rebuild; def_ holds the value for when
// there are none.
void Collider::setSensor(bool on) {
  def_.sensor = on;
  if (rec_)
    for (b2Fixture* f : rec_->fixtures) f->SetSensor(on);
}

// Box2D stores the mixed friction in each contact, so contacts that already exist keep the old
// value. Restitution behaves the same way.
void Collider::setFriction(float f) {
  def_.friction = f;
  if (rec_)
    for (b2Fixture* x : rec_->fixtures) x->SetFriction(f);
}

void Collider::setRestitution(float r) {
  def_.restitution = r;
  if (rec_)
    for (b2Fixture* x : rec_->fixtures) x->SetRestitution(r);
}

void Collider::setDensity(float d) {
  if (def_.density == d) return;
  def_.density = d;
  shapeChanged();  // rebuilding lets the body's mass follow
}

// The flush settles which body the collider belongs to before the record is read.
RigidBody* Collider::attachedBody() {
  if (!rec_) return nullptr;
  physics_->flush();
  return rec_->body ? rec_->body->rb : nullptr;
}

int Collider::fixtureCount() {
  if (!rec_) return 0;
  physics_->flush();
  return static_cast<int>(rec_->fixtures.size());
}

// ---------------------------------------------------------------------------------------------
// Shapes

void BoxCollider::setSize(Vec2 s) {
  if (shape_.size == s) return;
  shape_.size = s;
  shapeChanged();
}

void BoxCollider::setOffset(Vec2 o) {
  if (shape_.offset == o) return;
  shape_.offset = o;
  shapeChanged();
}

// Maps the four corners rather than the size, so rotation and skew are kept. Mirroring reverses
// the winding, which the hull step puts right.
void BoxCollider::buildShapes(detail::ShapeSink& out, const Affine2& toBody) const {
  Vec2 h = shape_.size * 0.5f, o = shape_.offset;
  b2Vec2 corners[4] = {toB2(toBody.apply(o + Vec2{-h.x, -h.y})), toB2(toBody.apply(o + Vec2{h.x, -h.y})),
                       toB2(toBody.apply(o + Vec2{h.x, h.y})), toB2(toBody.apply(o + Vec2{-h.x, h.y}))};
  out.polygon(corners, 4);
}

void CircleCollider::setRadius(float r) {
  if (shape_.radius == r) return;
  shape_.radius = r;
  shapeChanged();
}

void CircleCollider::setOffset(Vec2 o) {
  if (shape_.offset == o) return;
  shape_.offset = o;
  shapeChanged();
}

// Stays a circle under uneven scale: a radius of 0.5 scaled by (2, 3) becomes 1.5.
void CircleCollider::buildShapes(detail::ShapeSink& out, const Affine2& toBody) const {
  out.circle(toB2(toBody.apply(shape_.offset)), shape_.radius * radiusScale(toBody));
}

void PolygonCollider::setPoints(std::vector<Vec2> points) {
  shape_.points = std::move(points);
  shapeChanged();
}

void PolygonCollider::buildShapes(detail::ShapeSink& out, const Affine2& toBody) const {
  std::vector<b2Vec2> pts;
  pts.reserve(shape_.points.size());
  // The offset is added before the matrix is applied, so it is scaled and rotated with the points.
  for (Vec2 p : shape_.points) pts.push_back(toB2(toBody.apply(p + shape_.offset)));
  if (shape_.triangles) {
    // Seven points give two triangles; the one left over is not used and only sets the degenerate
    // flag.
    for (std::size_t i = 0; i + 2 < pts.size(); i += 3) out.polygon(&pts[i], 3);
    if (pts.size() % 3 != 0) out.degenerate = true;
  } else {
    out.polygon(pts.data(), static_cast<int>(pts.size()));
  }
}

void EdgeCollider::setPoints(std::vector<Vec2> points) {
  shape_.points = std::move(points);
  shapeChanged();
}

void EdgeCollider::setOffset(Vec2 o) {
  if (shape_.offset == o) return;
  shape_.offset = o;
  shapeChanged();
}

void EdgeCollider::setEdgeRadius(float r) {
  if (shape_.edgeRadius == r) return;
  shape_.edgeRadius = r;
  shapeChanged();
}

void EdgeCollider::buildShapes(detail::ShapeSink& out, const Affine2& toBody) const {
  float radius = shape_.edgeRadius * radiusScale(toBody);
  // Joins neighbours only, so n points make n - 1 edges. A closed loop has to repeat its first
  // point at the end.
  for (std::size_t i = 0; i + 1 < shape_.points.size(); ++i)
    out.edge(toB2(toBody.apply(shape_.points[i] + shape_.offset)),
             toB2(toBody.apply(shape_.points[i + 1] + shape_.offset)), radius);
  if (shape_.points.size() < 2) out.degenerate = true;
}

}  // namespace brim
