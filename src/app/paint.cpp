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

void Painter::paint(const Sdf& sdf, const Fill& colorAt) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      float cov = clamp01(0.5f - sdf(p));
      if (cov > 0) blend(x, y, colorAt(p), cov);
    }
}

void Painter::outline(const Sdf& sdf, float w, Color c) {
  paint([sdf, w](Vec2 p) { float d = sdf(p); return std::max(d, -d - w); }, c);
}

void Painter::shadow(const Sdf& sdf, Vec2 offset, float blur, Color c) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float d = sdf(Vec2{x + 0.5f, y + 0.5f} - offset);
      float cov = clamp01(0.5f - d / std::max(blur, 1.0f));
      if (cov > 0) blend(x, y, c, cov);
    }
}

Texture Painter::texture() const {
  std::vector<std::uint8_t> out(px_.size());
  for (std::size_t i = 0; i < px_.size(); ++i)
    out[i] = static_cast<std::uint8_t>(std::lround(clamp01(px_[i]) * 255.0f));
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

Sdf circle(Vec2 c, float r) {
  return [c, r](Vec2 p) { return distance(p, c) - r; };
}

Sdf box(Vec2 c, Vec2 half, float radius) {
  return [c, half, radius](Vec2 p) {
    float qx = std::fabs(p.x - c.x) - (half.x - radius);
    float qy = std::fabs(p.y - c.y) - (half.y - radius);
    float outside = Vec2{std::max(qx, 0.0f), std::max(qy, 0.0f)}.length();
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Sdf capsule(Vec2 a, Vec2 b, float r) {
  return [a, b, r](Vec2 p) {
    Vec2 ab = b - a, ap = p - a;
    float l2 = dot(ab, ab);
    float t = l2 > 0 ? std::clamp(dot(ap, ab) / l2, 0.0f, 1.0f) : 0.0f;
    return distance(p, a + ab * t) - r;
  };
}

// The distance to the nearest edge; the sign flips at every edge a horizontal ray from the point
// crosses (the even-odd rule), so the winding does not matter.
Sdf polygon(std::vector<Vec2> v) {
  return [v](Vec2 p) {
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
  };
}

Sdf ring(Vec2 c, float r, float width) {
  return [c, r, width](Vec2 p) { return std::fabs(distance(p, c) - r) - width / 2; };
}

Sdf unite(Sdf a, Sdf b) {
  return [a, b](Vec2 p) { return std::min(a(p), b(p)); };
}

Sdf intersect(Sdf a, Sdf b) {
  return [a, b](Vec2 p) { return std::max(a(p), b(p)); };
}

Sdf subtract(Sdf a, Sdf b) {
  return [a, b](Vec2 p) { return std::max(a(p), -b(p)); };
}

Sdf inset(Sdf s, float by) {
  return [s, by](Vec2 p) { return s(p) + by; };
}

Sdf arc(Sdf shape, Vec2 c, float fromDeg, float toDeg) {
  return [=](Vec2 p) {
    float a = std::atan2(p.y - c.y, p.x - c.x) * kRadToDeg;
    if (a < 0) a += 360;
    bool inside = fromDeg <= toDeg ? (a >= fromDeg && a <= toDeg) : (a >= fromDeg || a <= toDeg);
    return inside ? shape(p) : std::max(shape(p), 2.0f);
  };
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
