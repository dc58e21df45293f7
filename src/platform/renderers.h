// Renderer components: what the world pass draws (sprites, polylines, trails, particle effects),
// each with its settings struct, its world bounds and its per-frame preparation.
//
// Backed by the renderer of render.h, which every component registers with when it is created and
// which draws them through the main camera in increasing `sortingOrder` (ties: creation order).
// Notes: widths and sizes are world units; colours multiply the pictures; nothing here includes
// SDL. Particles live in world space once emitted (moving the effect does not drag them along).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/engine.h"
#include "platform/geom.h"
#include "platform/image.h"

namespace brim {

class Renderer;

/// An axis-aligned box in world units.
struct Bounds {
  Vec2 min{};  ///< lower left corner
  Vec2 max{};  ///< upper right corner
  /// Whether the two boxes overlap (touching edges count).
  bool intersects(const Bounds& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
  /// The box grown to contain a point.
  void add(Vec2 p);
  /// The box grown by `r` on every side.
  Bounds inflated(float r) const { return {{min.x - r, min.y - r}, {max.x + r, max.y + r}}; }
};

/// Base of everything the world pass draws; registers itself with the renderer.
class RenderComponent : public Component {
 public:
  /// Draw order: lower first (further back).
  virtual int order() const = 0;
  /// World bounds of what it would draw now; false when it draws nothing.
  virtual bool worldBounds(Bounds& out) const = 0;
  /// Per-frame preparation (trails sample, particles move); runs once per frame before drawing.
  virtual void prepare(float dt) { (void)dt; }
  /// Creation number: ties in `order()` are drawn in this order.
  std::uint64_t creationIndex() const { return seq_; }

  /// Registers with the renderer (a subclass that overrides it calls this one first).
  void awake() override;
  /// Unregisters from the renderer.
  void onDestroy() override;

 private:
  friend class Renderer;
  Renderer* owner_ = nullptr;
  std::uint64_t seq_ = 0;
};

/// Sprite settings.
struct SpriteDef {
  Texture texture{};        ///< the picture; none draws a plain quad in `color`
  Vec2 size{1, 1};          ///< size in local units, scaled by the entity's world matrix
  Vec2 pivot{0.5f, 0.5f};   ///< the point of the quad at the entity's origin (0,0 bottom left)
  Color color{};            ///< tint (multiplies the texture)
  int sortingOrder = 0;     ///< draw order
  bool flipX = false;       ///< mirror the picture horizontally
  bool flipY = false;       ///< mirror the picture vertically
};

/// A textured quad on its entity.
class SpriteRenderer : public RenderComponent, public SpriteDef {
 public:
  /// A white unit quad.
  SpriteRenderer() = default;
  /// A sprite with these settings.
  explicit SpriteRenderer(SpriteDef def) : SpriteDef(std::move(def)) {}
  /// Its sortingOrder.
  int order() const override { return sortingOrder; }
  /// The box around its four corners.
  bool worldBounds(Bounds& out) const override;
  /// The four corners in world units: bottom left, bottom right, top right, top left.
  void worldCorners(Vec2 out[4]) const;
};

/// Polyline settings.
struct LineDef {
  std::vector<Vec3> points{};       ///< the points, in order
  bool useWorldSpace = true;        ///< points are world positions (else local to the entity)
  float startWidth = 0.1f;          ///< width at the first point (world units)
  float endWidth = 0.1f;            ///< width at the last point
  Color startColor{};               ///< colour at the first point
  Color endColor{};                 ///< colour at the last point
  int capVertices = 0;              ///< round caps (and joins) with this many fan steps when > 0
  int sortingOrder = 0;             ///< draw order
};

/// A thick polyline with round caps and joins.
class LineRenderer : public RenderComponent, public LineDef {
 public:
  /// A line with default settings and no points.
  LineRenderer() = default;
  /// A line with these settings.
  explicit LineRenderer(LineDef def) : LineDef(std::move(def)) {}
  /// Number of points.
  int pointCount() const { return static_cast<int>(points.size()); }
  /// Sets the number of points (new ones at the origin).
  void setPointCount(int n);
  /// Sets point i (ignored out of range).
  void setPoint(int i, Vec3 p);
  /// Point i (origin out of range).
  Vec3 point(int i) const;
  /// Sets the same width at both ends.
  void setWidth(float w) { startWidth = endWidth = w; }
  /// Sets the same colour at both ends.
  void setColor(Color c) { startColor = endColor = c; }
  /// Point i in world units.
  Vec2 worldPoint(int i) const;
  /// Its sortingOrder.
  int order() const override { return sortingOrder; }
  /// The box around its points, grown by half the wider end; false with no points.
  bool worldBounds(Bounds& out) const override;
};

/// Trail settings.
struct TrailDef {
  float time = 0.3f;               ///< how long a point lives, seconds of game time
  float startWidth = 0.1f;         ///< width at the head (the entity)
  float endWidth = 0;              ///< width at the oldest point
  Color startColor{};              ///< colour at the head
  Color endColor{1, 1, 1, 0};      ///< colour at the oldest point (fades out)
  float minVertexDistance = 0.02f; ///< the entity must move this far before a new point is kept
  int sortingOrder = 0;            ///< draw order
  bool emitting = true;            ///< whether new points are added
};

/// A fading ribbon behind a moving entity.
class TrailRenderer : public RenderComponent, public TrailDef {
 public:
  /// A trail with default settings.
  TrailRenderer() = default;
  /// A trail with these settings.
  explicit TrailRenderer(TrailDef def) : TrailDef(std::move(def)) {}
  /// Forgets every point.
  void clear() { pts_.clear(); }
  /// Number of kept points (the head not counted).
  int pointCount() const { return static_cast<int>(pts_.size()); }
  /// The points from the oldest to the newest, followed by the head (the entity's position).
  std::vector<Vec2> worldPoints() const;
  /// Ages of the points of `worldPoints()`, as fractions of `time` (0 = new, 1 = gone).
  std::vector<float> pointAges() const;
  /// Its sortingOrder.
  int order() const override { return sortingOrder; }
  /// The box around its points, grown by half the wider end; false with fewer than two.
  bool worldBounds(Bounds& out) const override;
  /// Drops points older than `time` and adds the head when it has moved far enough.
  void prepare(float dt) override;
  /// Starts a fresh trail (old points are forgotten).
  void onEnable() override;

 private:
  struct Pt {
    Vec2 p;
    double t;
  };
  std::vector<Pt> pts_;
  double now_ = 0;
};

/// Particle effect settings (a burst of confetti or sparkles).
struct ParticleDef {
  int burstCount = 60;                                ///< particles emitted at once by play()
  float rate = 0;                                     ///< further particles per second ...
  float duration = 0;                                 ///< ... for this many seconds after play()
  std::vector<Color> colors{{1, 0.3f, 0.3f, 1}, {1, 0.85f, 0.2f, 1}, {0.3f, 0.7f, 1, 1},
                            {0.4f, 0.9f, 0.4f, 1}};   ///< each particle picks one at random
  float speedMin = 2;                                 ///< initial speed range, units per second
  float speedMax = 5;  ///< (the range's upper end)
  float direction = 90;                               ///< mean direction, degrees (90 = up)
  float spread = 360;                                 ///< full angle of directions, degrees
  float lifetime = 1.5f;                              ///< seconds each particle lives
  Vec2 gravity{0, -6};                                ///< acceleration, units per second squared
  float startSize = 0.15f;                            ///< size at birth, world units
  float endSize = 0.15f;                              ///< size at death
  float spin = 360;                                   ///< largest turning speed, degrees per second
  bool fadeOut = true;                                ///< alpha goes to 0 over the lifetime
  Vec2 area{0, 0};                                    ///< particles start anywhere in this box
  Texture texture{};                                  ///< picture of one particle; none: a square
  int sortingOrder = 50;                              ///< draw order
  bool playOnAwake = false;                           ///< play when created
  std::uint32_t seed = 1;                             ///< random seed (runs repeat exactly)
};

/// A simple particle system: bursts of small spinning quads in world space.
class ParticleEffect : public RenderComponent, public ParticleDef {
 public:
  /// An effect with default settings.
  ParticleEffect() = default;
  /// An effect with these settings.
  explicit ParticleEffect(ParticleDef def) : ParticleDef(std::move(def)) {}
  /// Emits a burst at the entity's position (and keeps emitting for `duration` when `rate` > 0).
  void play();
  /// Removes every particle and stops emitting.
  void stop();
  /// Whether particles are alive or still to be emitted.
  bool isPlaying() const { return !parts_.empty() || emitLeft_ > 0; }
  /// Number of live particles.
  int particleCount() const { return static_cast<int>(parts_.size()); }

  /// One live particle.
  struct Particle {
    Vec2 pos;  ///< world position
    Vec2 vel;  ///< velocity, units per second
    float age = 0;  ///< seconds since birth
    float life = 1;  ///< seconds it lives
    float angle = 0;  ///< rotation, degrees
    float spin = 0;  ///< turning speed, degrees per second
    Color color{};  ///< its colour before fading
  };
  /// The live particles.
  const std::vector<Particle>& particles() const { return parts_; }

  /// Its sortingOrder.
  int order() const override { return sortingOrder; }
  /// The box around the live particles, grown by their size; false when there are none.
  bool worldBounds(Bounds& out) const override;
  /// Emits what is due, then moves, ages and removes the particles.
  void prepare(float dt) override;
  /// Plays when `playOnAwake` is set.
  void start() override;

 private:
  void emit(int n);
  std::vector<Particle> parts_;
  float emitLeft_ = 0;
  float emitCarry_ = 0;
  std::mt19937 rng_{1};
  bool seeded_ = false;
};

}  // namespace brim
