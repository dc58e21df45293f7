// Pictures drawn by our own code. Each shape is a signed distance (pixels, negative inside) sampled
// at pixel centres; coverage over the last pixel of the edge gives soft, clean borders.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/image.h"

namespace brim {

namespace {

// Half a pixel inside (d = -0.5) or deeper gives 1, the edge itself 0.5, and half a pixel outside
// or farther 0.
float coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 128.
std::uint8_t byte(float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.f + 0.5f); }

// Fills a w x h picture from a signed distance: the fill inside, an outline band of `ow` pixels
// along the inside of the edge.
Texture rasterize(int w, int h, const std::function<float(float, float)>& sdf, Color fill, Color outline,
                  float ow) {
  // Tested before allocating; fromPixels would refuse such sizes only after the buffer had been
  // filled.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return {};
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float d = sdf(x + 0.5f, y + 0.5f);
      float shape = coverage(d);
      // Shifting the distance by `ow` shrinks the shape. With ow = 2, a pixel at d = -1 has shape
      // 1 and inner 0, so it is all outline; at d = -2 inner is 0.5 and the two colours share it.
      // Without an outline the band is 0.
      float inner = ow > 0 ? coverage(d + ow) : shape;
      float band = shape - inner;
      float a = fill.a * inner + outline.a * band;
      std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      // This branch also keeps the divisions by `a` below from dividing by zero.
      if (a <= 0) {
        // Transparent pixels keep the fill colour so that filtering at the edge does not darken it.
        p[0] = byte(fill.r);
        p[1] = byte(fill.g);
        p[2] = byte(fill.b);
        p[3] = 0;
        continue;
      }
      // Each colour is weighted by its share of the alpha, so the stored colour is not
      // premultiplied: a half-covered edge pixel of an opaque fill keeps the full fill colour with
      // alpha 0.5.
      float wf = fill.a * inner / a, wo = outline.a * band / a;
      p[0] = byte(fill.r * wf + outline.r * wo);
      p[1] = byte(fill.g * wf + outline.g * wo);
      p[2] = byte(fill.b * wf + outline.b * wo);
      p[3] = byte(a);
    }
  return Texture::fromPixels(w, h, std::move(px));
}

float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float len2 = dot(ab, ab);
  // Clamping the projection to 0..1 measures to an end point when `p` lies beyond the segment; a
  // segment of no length measures to `a`.
  float t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return distance(p, a + ab * t);
}

// The size is the distance to the nearest edge; the sign comes from counting the edges crossed by
// a ray to the right, odd meaning inside. This works for concave outlines and either winding.
float polygonSdf(const std::vector<Vec2>& poly, Vec2 p) {
  float best = 1e30f;
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    Vec2 a = poly[j], b = poly[i];
    best = std::min(best, segmentDistance(p, a, b));
    // Comparing both ends with the same `>` counts a shared corner once and skips horizontal
    // edges, so a.y - b.y is never zero in the division.
    if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x) inside = !inside;
  }
  return inside ? -best : best;
}

}  // namespace

Texture makeCircle(int diameterPx, Color fill, Color outline, float outlineWidthPx) {
  float r = diameterPx * 0.5f;
  return rasterize(
      diameterPx, diameterPx, [r](float x, float y) { return std::hypot(x - r, y - r) - r; }, fill, outline,
      outlineWidthPx);
}

Texture makeRoundedRect(int widthPx, int heightPx, float radiusPx, Color fill, Color outline,
                        float outlineWidthPx) {
  float hw = widthPx * 0.5f, hh = heightPx * 0.5f;
  // A radius above half the shorter side is cut back: 40 x 20 with radius 50 uses 10, giving round
  // ends.
  float r = std::clamp(radiusPx, 0.0f, std::min(hw, hh));
  return rasterize(
      widthPx, heightPx,
      [=](float x, float y) {
        // qx and qy measure how far the point lies past the inner rectangle left after removing
        // the radius. For 40 x 20 with radius 10, the point (20, 0.5) has qx = -10 and qy = 9.5,
        // so the result is 9.5 - 10 = -0.5, just inside the top edge.
        float qx = std::fabs(x - hw) - (hw - r), qy = std::fabs(y - hh) - (hh - r);
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - r;
      },
      fill, outline, outlineWidthPx);
}

Texture makePolygon(int widthPx, int heightPx, const std::vector<Vec2>& points, Color fill, Color outline,
                    float outlineWidthPx) {
  if (points.size() < 3) return {};
  // Capturing `points` by reference works because rasterize calls the lambda only before it
  // returns.
  return rasterize(
      widthPx, heightPx, [&points](float x, float y) { return polygonSdf(points, {x, y}); }, fill, outline,
      outlineWidthPx);
}

Texture makeTriangle(int widthPx, int heightPx, Color fill, Color outline, float outlineWidthPx) {
  float w = static_cast<float>(widthPx), h = static_cast<float>(heightPx);
  return makePolygon(widthPx, heightPx, {{w * 0.5f, 0}, {w, h}, {0, h}}, fill, outline, outlineWidthPx);
}

Texture makeStar(int diameterPx, Color fill, Color outline, float outlineWidthPx, int points, float innerRatio) {
  points = std::clamp(points, 3, 64);
  float r = diameterPx * 0.5f, ri = r * std::clamp(innerRatio, 0.05f, 1.0f);
  std::vector<Vec2> poly;
  for (int i = 0; i < points * 2; ++i) {
    // The first tip points up (y grows downward in pictures).
    float ang = -1.5707963f + i * 3.14159265f / points;
    // Even corners are tips and odd ones notches; five points give ten corners, 36 degrees apart.
    float rad = (i % 2 == 0) ? r : ri;
    poly.push_back({r + std::cos(ang) * rad, r + std::sin(ang) * rad});
  }
  return makePolygon(diameterPx, diameterPx, poly, fill, outline, outlineWidthPx);
}

Texture makeGradient(int widthPx, int heightPx, Color from, Color to, bool horizontal) {
  if (widthPx <= 0 || heightPx <= 0 || widthPx > 16384 || heightPx > 16384) return {};
  std::vector<std::uint8_t> px(static_cast<std::size_t>(widthPx) * heightPx * 4);
  for (int y = 0; y < heightPx; ++y)
    for (int x = 0; x < widthPx; ++x) {
      // Sampled at pixel centres, so the end colours are not quite reached: four rows use t =
      // 0.125, 0.375, 0.625 and 0.875.
      float t = horizontal ? (x + 0.5f) / widthPx : (y + 0.5f) / heightPx;
      std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * widthPx + x) * 4;
      p[0] = byte(from.r + (to.r - from.r) * t);
      p[1] = byte(from.g + (to.g - from.g) * t);
      p[2] = byte(from.b + (to.b - from.b) * t);
      p[3] = byte(from.a + (to.a - from.a) * t);
    }
  return Texture::fromPixels(widthPx, heightPx, std::move(px));
}

}  // namespace brim
