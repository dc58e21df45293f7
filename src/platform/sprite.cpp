// Cameras, sprites and polylines: their placement in the world and their bounds.
#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace brim {

// Converts between world units and screen pixels for an orthographic view, and computes the
// world-space extents of sprites and polylines. Cameras and drawable components register with the
// renderer in awake and leave it through owner_ in onDestroy. Both worldBounds methods start the
// box at one real point and grow it with add, so the origin is not drawn in by accident.
void Bounds::add(Vec2 p) {
  min = {std::min(min.x, p.x), std::min(min.y, p.y)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y)};
}

// ---------------------------------------------------------------------------------------------
// Camera

void Camera::awake() { renderer().registerCamera(this); }

void Camera::onDestroy() {
  if (owner_) owner_->unregisterCamera(this);
}

Camera* Camera::main() {
  if (!Engine::exists()) return nullptr;
  std::vector<Camera*> cams = all();
  // The first camera tagged MainCamera wins; without a tagged one the first in the list serves,
  // and null means there is no engine or no camera.
  for (Camera* c : cams)
    if (c->entity().compareTag("MainCamera")) return c;
  return cams.empty() ? nullptr : cams.front();
}

float Camera::aspect() const {
  Vec2 s = (owner_ ? *owner_ : renderer()).screenSize();
  return s.y > 0 ? s.x / s.y : 1.0f;
}

Bounds Camera::viewBounds() const {
  Vec2 c = entity().position().xy();
  // orthographicSize is half the view height, and its sign is ignored: size 5 at aspect 1.6 gives
  // a view 16 wide and 10 high.
  float hh = std::fabs(orthographicSize), hw = hh * aspect();
  return {{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

float Camera::unitsPerPixel() const {
  Vec2 s = (owner_ ? *owner_ : renderer()).screenSize();
  return s.y > 0 ? 2 * std::fabs(orthographicSize) / s.y : 1.0f;
}

Vec3 Camera::screenToWorld(Vec2 px) const {
  Vec2 s = (owner_ ? *owner_ : renderer()).screenSize();
  Vec2 c = entity().position().xy();
  float upp = unitsPerPixel();
  // Pixel y grows downwards and world y upwards, hence the minus. With size 5, an 800x1000 screen
  // and the camera at the origin, a pixel is 0.01 units, so pixel (500, 300) becomes (1, 2).
  return {c.x + (px.x - s.x * 0.5f) * upp, c.y - (px.y - s.y * 0.5f) * upp, 0};
}

Vec2 Camera::worldToScreen(Vec3 world) const {
  Vec2 s = (owner_ ? *owner_ : renderer()).screenSize();
  Vec2 c = entity().position().xy();
  float upp = unitsPerPixel();
  return {s.x * 0.5f + (world.x - c.x) / upp, s.y * 0.5f - (world.y - c.y) / upp};
}

// ---------------------------------------------------------------------------------------------
// Renderer components

void RenderComponent::awake() { renderer().registerComponent(this); }

void RenderComponent::onDestroy() {
  if (owner_) owner_->unregisterComponent(this);
}

void SpriteRenderer::worldCorners(Vec2 out[4]) const {
  const Affine2& m = entity().worldMatrix();
  // The pivot is a fraction of the size, placed at the local origin: pivot (0.5, 0.5) and size (2,
  // 1) start at (-1, -0.5).
  float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
  float x1 = x0 + size.x, y1 = y0 + size.y;
  out[0] = m.apply({x0, y0});
  out[1] = m.apply({x1, y0});
  out[2] = m.apply({x1, y1});
  out[3] = m.apply({x0, y1});
}

bool SpriteRenderer::worldBounds(Bounds& out) const {
  Vec2 c[4];
  worldCorners(c);
  out = {c[0], c[0]};
  for (int i = 1; i < 4; ++i) out.add(c[i]);
  return true;
}

void LineRenderer::setPointCount(int n) { points.resize(static_cast<std::size_t>(std::max(0, n))); }

void LineRenderer::setPoint(int i, Vec3 p) {
  if (i >= 0 && i < pointCount()) points[static_cast<std::size_t>(i)] = p;
}

Vec3 LineRenderer::point(int i) const {
  return i >= 0 && i < pointCount() ? points[static_cast<std::size_t>(i)] : Vec3{};
}

Vec2 LineRenderer::worldPoint(int i) const {
  Vec2 p = point(i).xy();
  return useWorldSpace ? p : entity().worldMatrix().apply(p);
}

bool LineRenderer::worldBounds(Bounds& out) const {
  if (points.empty()) return false;
  Vec2 p0 = worldPoint(0);
  out = {p0, p0};
  for (int i = 1; i < pointCount(); ++i) out.add(worldPoint(i));
  // The points mark the centre of the stroke, so the box grows by half the wider end: widths 0.2
  // and 0.4 add 0.2.
  out = out.inflated(0.5f * std::max(std::fabs(startWidth), std::fabs(endWidth)));
  return true;
}

}  // namespace brim
