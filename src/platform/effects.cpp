// Trails and particle effects: what they keep from frame to frame, advanced once per frame by the
// renderer (also headless, so their state and bounds are the same with or without pictures).
#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace brim {

// ---------------------------------------------------------------------------------------------
// Trail

void TrailRenderer::onEnable() { pts_.clear(); }

// Points are appended in time order, so the front one is the oldest and expiry can stop at the
// first point still young enough. Expiry comes before the emitting check, so a trail that has
// stopped emitting still fades away.
void TrailRenderer::prepare(float) {
  double now = gameTime();
  now_ = now;
  float life = std::max(time, 1e-4f);
  while (!pts_.empty() && now - pts_.front().t >= life) pts_.erase(pts_.begin());
  if (!emitting) return;
  Vec2 head = entity().position().xy();
  // The distance is measured from the last stored point, not from last frame's position, so slow
  // movement adds up until it earns a point. With a minimum of 0.1, two moves of 0.06 in one
  // direction store a point on the second.
  if (pts_.empty() || distance(pts_.back().p, head) >= minVertexDistance) pts_.push_back({head, now});
}

std::vector<Vec2> TrailRenderer::worldPoints() const {
  std::vector<Vec2> out;
  out.reserve(pts_.size() + 1);
  for (const Pt& p : pts_) out.push_back(p.p);
  if (emitting) {
    Vec2 head = entity().position().xy();
    if (out.empty() || !(out.back() == head)) out.push_back(head);
  }
  return out;
}

// Must give one age per point of worldPoints, in the same order; the test for the extra head point
// has to stay equivalent in both.
std::vector<float> TrailRenderer::pointAges() const {
  std::vector<float> out;
  out.reserve(pts_.size() + 1);
  float life = std::max(time, 1e-4f);
  // Ages are relative to the last prepare: with time 2, a point laid 0.5 s before it gives 0.25.
  for (const Pt& p : pts_) out.push_back(std::clamp(static_cast<float>((now_ - p.t) / life), 0.0f, 1.0f));
  if (emitting) {
    Vec2 head = entity().position().xy();
    if (pts_.empty() || !(pts_.back().p == head)) out.push_back(0);
  }
  return out;
}

bool TrailRenderer::worldBounds(Bounds& out) const {
  std::vector<Vec2> pts = worldPoints();
  if (pts.size() < 2) return false;
  out = {pts[0], pts[0]};
  for (Vec2 p : pts) out.add(p);
  out = out.inflated(0.5f * std::max(std::fabs(startWidth), std::fabs(endWidth)));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Particle effect

void ParticleEffect::start() {
  if (playOnAwake) play();
}

void ParticleEffect::play() {
  // Seeding happens on the first play only, so a replay continues the random sequence instead of
  // repeating it.
  if (!seeded_) {
    rng_.seed(seed);
    seeded_ = true;
  }
  parts_.clear();
  emitCarry_ = 0;
  emitLeft_ = rate > 0 ? std::max(0.0f, duration) : 0.0f;
  emit(std::max(0, burstCount));
}

void ParticleEffect::stop() {
  parts_.clear();
  emitLeft_ = 0;
  emitCarry_ = 0;
}

void ParticleEffect::emit(int n) {
  std::uniform_real_distribution<float> u01(0.0f, 1.0f);
  Vec2 origin = entity().position().xy();
  float lo = std::min(speedMin, speedMax), hi = std::max(speedMin, speedMax);
  for (int i = 0; i < n; ++i) {
    Particle p;
    p.pos = origin + Vec2{(u01(rng_) - 0.5f) * area.x, (u01(rng_) - 0.5f) * area.y};
    // The spread is centred on the direction: direction 90 and spread 30 give 75 to 105 degrees.
    float dir = (direction + (u01(rng_) - 0.5f) * spread) * kDegToRad;
    float speed = lo + (hi - lo) * u01(rng_);
    p.vel = {std::cos(dir) * speed, std::sin(dir) * speed};
    p.life = std::max(1e-3f, lifetime * (0.8f + 0.2f * u01(rng_)));
    p.angle = u01(rng_) * 360.f;
    p.spin = (u01(rng_) * 2 - 1) * spin;
    // The index is clamped because a float distribution can round up to 1.0, which would index one
    // past the last colour.
    p.color = colors.empty() ? Color{} : colors[std::min(colors.size() - 1, static_cast<std::size_t>(u01(rng_) * colors.size()))];
    parts_.push_back(p);
  }
}

void ParticleEffect::prepare(float dt) {
  if (dt <= 0) return;
  if (emitLeft_ > 0) {
    float t = std::min(dt, emitLeft_);
    emitLeft_ -= dt;
    // The fraction is carried over so low rates are not lost: rate 10 and a 0.25 s frame make 2.5,
    // which emits 2 and keeps 0.5, and the next such frame emits 3.
    emitCarry_ += rate * t;
    int n = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(n);
    emit(n);
    if (emitLeft_ <= 0) emitLeft_ = 0;
  }
  for (Particle& p : parts_) {
    p.vel += gravity * dt;
    p.pos += p.vel * dt;
    p.age += dt;
    p.angle += p.spin * dt;
  }
  parts_.erase(std::remove_if(parts_.begin(), parts_.end(), [](const Particle& p) { return p.age >= p.life; }),
               parts_.end());
}

bool ParticleEffect::worldBounds(Bounds& out) const {
  if (parts_.empty()) return false;
  out = {parts_[0].pos, parts_[0].pos};
  for (const Particle& p : parts_) out.add(p.pos);
  out = out.inflated(0.71f * std::max(std::fabs(startSize), std::fabs(endSize)));
  return true;
}

}  // namespace brim
