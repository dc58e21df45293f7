#include "app/paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brim::paint {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Color lighten(Color c, float t) { return mix(c, Color{1, 1, 1, c.a}, t); }

// ---------------------------------------------------------------------------------------------
// The canvas

Painter::Painter(int w, int h, Color ground) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 4) {
  for (std::size_t i = 0; i < px_.size(); i += 4) {
    px_[i] = ground.r;
    px_[i + 1] = ground.g;
    px_[i + 2] = ground.b;
    px_[i + 3] = ground.a;
  }
}

void Painter::paint(const Sdf& sdf, Color c) {
  paint(sdf, [c](Vec2) { return c; });
}

Painter::Span Painter::span(const PixelBox& b, bool whole) const {
  if (whole) return {0, 0, w_ - 1, h_ - 1};
  // Pixel x's centre is x + 0.5: a pixel is in when its centre is, with half a pixel to spare.
  auto lo = [](float v, int n) {
    return static_cast<int>(std::min(static_cast<float>(n), std::max(-1.0f, std::floor(v - 1.0f))));
  };
  auto hi = [](float v, int n) {
    return static_cast<int>(std::max(-1.0f, std::min(static_cast<float>(n), std::ceil(v))));
  };
  return {std::max(0, lo(b.x0, w_)), std::max(0, lo(b.y0, h_)), std::min(w_ - 1, hi(b.x1, w_)),
          std::min(h_ - 1, hi(b.y1, h_))};
}

void Painter::paint(const Sdf& sdf, const Fill& colorAt) {
  // Beyond the box grown by one pixel the distance is at least 1: no coverage.
  Span s = span(sdf.box().grown(1), !sdf.hasBox());
  for (int y = s.y0; y <= s.y1; ++y)
    for (int x = s.x0; x <= s.x1; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      float cov = clamp01(0.5f - sdf(p));
      if (cov > 0) blend(x, y, colorAt(p), cov);
    }
}

void Painter::outline(const Sdf& sdf, float w, Color c) {
  auto band = [sdf, w](Vec2 p) { float d = sdf(p); return std::max(d, -d - w); };
  // The band lies inside the shape: its distance is never below the shape's.
  paint(sdf.hasBox() ? Sdf(band, sdf.box()) : Sdf(band), c);
}

void Painter::shadow(const Sdf& sdf, Vec2 offset, float blur, Color c) {
  const float soft = std::max(blur, 1.0f);
  // No coverage where the distance reaches half the blur: beyond the moved box grown by that.
  PixelBox b = sdf.box();
  b = PixelBox{b.x0 + offset.x, b.y0 + offset.y, b.x1 + offset.x, b.y1 + offset.y}.grown(0.5f * soft + 1);
  Span s = span(b, !sdf.hasBox());
  for (int y = s.y0; y <= s.y1; ++y)
    for (int x = s.x0; x <= s.x1; ++x) {
      float d = sdf(Vec2{x + 0.5f, y + 0.5f} - offset);
      float cov = clamp01(0.5f - d / soft);
      if (cov > 0) blend(x, y, c, cov);
    }
}

Texture Painter::texture() const {
  std::vector<std::uint8_t> out(px_.size());
  for (std::size_t i = 0; i < px_.size(); ++i) {
    // Rounds half away from zero, as std::lround does, for these non-negative values.
    float v = clamp01(px_[i]) * 255.0f;
    int k = static_cast<int>(v);
    if (v - static_cast<float>(k) >= 0.5f) ++k;
    out[i] = static_cast<std::uint8_t>(k);
  }
  return Texture::fromPixels(w_, h_, std::move(out));
}

// "Over" in straight alpha: the new colour at coverage `cov` on top of what is there.
void Painter::blend(int x, int y, Color c, float cov) {
  float* d = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
  float sa = clamp01(c.a * cov);
  float da = d[3];
  float oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  d[0] = (c.r * sa + d[0] * da * (1 - sa)) / oa;
  d[1] = (c.g * sa + d[1] * da * (1 - sa)) / oa;
  d[2] = (c.b * sa + d[2] * da * (1 - sa)) / oa;
  d[3] = oa;
}

// ---------------------------------------------------------------------------------------------
// Shapes

namespace {

PixelBox around(Vec2 c, Vec2 half) { return {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y}; }

}  // namespace

Sdf circle(Vec2 c, float r) {
  const float a = std::fabs(r);
  return Sdf([c, r](Vec2 p) { return distance(p, c) - r; }, around(c, {a, a}));
}

Sdf box(Vec2 c, Vec2 half, float radius) {
  auto f = [c, half, radius](Vec2 p) {
    float qx = std::fabs(p.x - c.x) - (half.x - radius);
    float qy = std::fabs(p.y - c.y) - (half.y - radius);
    float outside = Vec2{std::max(qx, 0.0f), std::max(qy, 0.0f)}.length();
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
  // An exact distance for a proper rounded box; an odd one (a corner wider than the box) gets no box.
  if (radius < 0 || half.x < radius || half.y < radius) return Sdf(f);
  return Sdf(f, around(c, half));
}

Sdf capsule(Vec2 a, Vec2 b, float r) {
  const float k = std::fabs(r);
  return Sdf(
      [a, b, r](Vec2 p) {
        Vec2 ab = b - a, ap = p - a;
        float l2 = dot(ab, ab);
        float t = l2 > 0 ? std::clamp(dot(ap, ab) / l2, 0.0f, 1.0f) : 0.0f;
        return distance(p, a + ab * t) - r;
      },
      PixelBox{std::min(a.x, b.x) - k, std::min(a.y, b.y) - k, std::max(a.x, b.x) + k, std::max(a.y, b.y) + k});
}

// The distance to the nearest edge; the sign flips at every edge a horizontal ray from the point
// crosses (the even-odd rule), so the winding does not matter.
Sdf polygon(std::vector<Vec2> v) {
  if (v.empty()) return Sdf([](Vec2) { return 1e9f; }, PixelBox{});
  PixelBox b{v[0].x, v[0].y, v[0].x, v[0].y};
  for (Vec2 q : v) b = {std::min(b.x0, q.x), std::min(b.y0, q.y), std::max(b.x1, q.x), std::max(b.y1, q.y)};
  return Sdf([v](Vec2 p) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      Vec2 e = v[j] - v[i], w = p - v[i];
      float t = std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
      Vec2 b = w - e * t;
      d = std::min(d, dot(b, b));
      bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  }, b);
}

Sdf ring(Vec2 c, float r, float width) {
  auto f = [c, r, width](Vec2 p) { return std::fabs(distance(p, c) - r) - width / 2; };
  const float k = std::fabs(r) + std::fabs(width) / 2;
  return Sdf(f, around(c, {k, k}));
}

// The boxes of combined shapes. A union is far from both boxes only outside both; an intersection
// or a difference is at least as far as one of its parts.
Sdf unite(Sdf a, Sdf b) {
  auto f = [a, b](Vec2 p) { return std::min(a(p), b(p)); };
  if (!a.hasBox() || !b.hasBox()) return Sdf(f);
  const PixelBox &x = a.box(), &y = b.box();
  return Sdf(f, PixelBox{std::min(x.x0, y.x0), std::min(x.y0, y.y0), std::max(x.x1, y.x1), std::max(x.y1, y.y1)});
}

Sdf intersect(Sdf a, Sdf b) {
  auto f = [a, b](Vec2 p) { return std::max(a(p), b(p)); };
  if (!a.hasBox() && !b.hasBox()) return Sdf(f);
  if (!a.hasBox()) return Sdf(f, b.box());
  if (!b.hasBox()) return Sdf(f, a.box());
  // Outside the overlap grown by m a point is outside one of the boxes grown by m.
  const PixelBox &x = a.box(), &y = b.box();
  return Sdf(f, PixelBox{std::max(x.x0, y.x0), std::max(x.y0, y.y0), std::min(x.x1, y.x1), std::min(x.y1, y.y1)});
}

Sdf subtract(Sdf a, Sdf b) {
  auto f = [a, b](Vec2 p) { return std::max(a(p), -b(p)); };
  return a.hasBox() ? Sdf(f, a.box()) : Sdf(f);
}

Sdf inset(Sdf s, float by) {
  auto f = [s, by](Vec2 p) { return s(p) + by; };
  // Grown (by < 0): the box grows as much.
  return s.hasBox() ? Sdf(f, s.box().grown(std::max(0.0f, -by))) : Sdf(f);
}

Sdf arc(Sdf shape, Vec2 c, float fromDeg, float toDeg) {
  auto f = [=](Vec2 p) {
    float a = std::atan2(p.y - c.y, p.x - c.x) * kRadToDeg;
    if (a < 0) a += 360;
    bool inside = fromDeg <= toDeg ? (a >= fromDeg && a <= toDeg) : (a >= fromDeg || a <= toDeg);
    return inside ? shape(p) : std::max(shape(p), 2.0f);
  };
  // Never nearer than the whole shape.
  return shape.hasBox() ? Sdf(f, shape.box()) : Sdf(f);
}

std::vector<Vec2> starPoints(Vec2 c, float outer, float inner) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 10; ++i) {
    float r = i % 2 == 0 ? outer : inner;
    float a = (-90 + 36 * i) * kDegToRad;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

Fill vertical(Color top, Color bottom, float y0, float y1) {
  return [=](Vec2 p) { return mix(top, bottom, clamp01((p.y - y0) / (y1 - y0))); };
}

}  // namespace brim::paint
