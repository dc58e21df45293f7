// Thick polylines as triangles: one quad per segment, round caps as half fans, and at every inner
// point a fan on the outer side of the turn (or a bevel triangle when caps are off), so the outline
// is closed without gaps.
#include <algorithm>
#include <cmath>

#include "platform/backend/sdl_backend.h"

namespace brim::sdl {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxSteps = 128;

Vec2 perp(Vec2 d) { return {-d.y, d.x}; }

}  // namespace

void fillFan(Mesh& m, Vec2 centre, float radius, float a0, float a1, int steps, Color c) {
  if (radius <= 0) return;
  steps = std::clamp(steps, 1, kMaxSteps * 2);
  int ci = m.vertex(centre, c);
  int prev = m.vertex({centre.x + std::cos(a0) * radius, centre.y + std::sin(a0) * radius}, c);
  for (int i = 1; i <= steps; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / steps;
    int cur = m.vertex({centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius}, c);
    m.tri(ci, prev, cur);
    prev = cur;
  }
}

void strokePolyline(Mesh& m, const std::vector<Vec2>& ptsIn, const std::vector<float>& widthsIn,
                    const std::vector<Color>& colorsIn, int capSteps) {
  // Drop repeated points: they have no direction.
  std::vector<Vec2> p;
  std::vector<float> hw;
  std::vector<Color> col;
  for (std::size_t i = 0; i < ptsIn.size(); ++i) {
    if (!p.empty() && distance(p.back(), ptsIn[i]) < 1e-4f) continue;
    p.push_back(ptsIn[i]);
    hw.push_back(0.5f * std::max(0.0f, i < widthsIn.size() ? widthsIn[i] : widthsIn.back()));
    col.push_back(i < colorsIn.size() ? colorsIn[i] : colorsIn.back());
  }
  if (p.size() < 2) return;
  capSteps = std::min(capSteps, kMaxSteps);
  const std::size_t n = p.size();

  std::vector<Vec2> dir(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) dir[i] = (p[i + 1] - p[i]).normalized();

  for (std::size_t i = 0; i + 1 < n; ++i) {
    Vec2 nn = perp(dir[i]);
    int a = m.vertex(p[i] + nn * hw[i], col[i]);
    int b = m.vertex(p[i] - nn * hw[i], col[i]);
    int c = m.vertex(p[i + 1] - nn * hw[i + 1], col[i + 1]);
    int d = m.vertex(p[i + 1] + nn * hw[i + 1], col[i + 1]);
    m.quad(a, b, c, d);
  }

  for (std::size_t k = 1; k + 1 < n; ++k) {
    Vec2 d0 = dir[k - 1], d1 = dir[k];
    float cr = cross(d0, d1), dt = dot(d0, d1);
    if (std::fabs(cr) < 1e-6f && dt > 0) continue;  // straight on
    // The gap opens on the side away from the turn.
    Vec2 a = cr > 0 ? -perp(d0) : perp(d0);
    Vec2 b = cr > 0 ? -perp(d1) : perp(d1);
    if (capSteps > 0) {
      float a0 = std::atan2(a.y, a.x);
      float delta = std::atan2(cross(a, b), dot(a, b));
      int steps = std::max(1, static_cast<int>(std::ceil(capSteps * std::fabs(delta) / kPi)));
      fillFan(m, p[k], hw[k], a0, a0 + delta, steps, col[k]);
    } else {
      m.tri(m.vertex(p[k], col[k]), m.vertex(p[k] + a * hw[k], col[k]), m.vertex(p[k] + b * hw[k], col[k]));
    }
  }

  if (capSteps > 0) {
    Vec2 s = perp(dir.front());
    float sa = std::atan2(s.y, s.x);
    fillFan(m, p.front(), hw.front(), sa, sa + kPi, capSteps, col.front());
    Vec2 e = -perp(dir.back());
    float ea = std::atan2(e.y, e.x);
    fillFan(m, p.back(), hw.back(), ea, ea + kPi, capSteps, col.back());
  }
}

}  // namespace brim::sdl
