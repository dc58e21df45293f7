/*
 * Draws the level scene's pictures with code: shapes are signed distances in pixels (y down,
 * negative inside), a Painter fills and outlines them from back to front, and the result becomes a
 * Texture. The public functions hand `later` or `cached` a size and a paint closure, so a
 * picture's size is stated before its pixels exist, and the two must agree. Pictures without
 * parameters sit in function statics; those with parameters sit in static maps keyed by what tells
 * them apart. The paint closures run after the call has returned, so they capture arguments by
 * value.
 */
#include "app/art.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

#include "app/paint.h"
#include "progress/level_blocks.h"

namespace brim::art {

namespace {

// Every picture here is painted on a transparent white ground (Painter's default), so scaled
// pictures get no dark fringes where an edge pixel meets its transparent neighbour.
using namespace paint;

// The half plane below the line y = y0 (y down: larger y).
Sdf belowSdf(float y0) {
  // Negative means inside: with y0 = 10, a point at y = 14 gives -4, so it lies 4 pixels inside
  // the lower half. Intersecting a ring with this keeps its lower arc, which makes a smile.
  return [y0](Vec2 p) { return y0 - p.y; };
}
Sdf aboveSdf(float y0) {
  return [y0](Vec2 p) { return p.y - y0; };
}

// A picture of a known size, painted when it is first drawn or saved: a headless level build
// (tests, tools, the verifier) makes its sprites without painting any of them.
Texture later(int w, int h, std::function<Texture()> paint) { return Texture::deferred(w, h, std::move(paint)); }

// Returns the picture stored under the key, or stores a deferred one. On a hit the new closure is
// dropped unused, so the key has to tell apart all pictures the closure could paint; otherwise a
// later caller would get the first caller's picture.
template <class Key>
Texture cached(std::map<Key, Texture>& cache, const Key& key, int w, int h, std::function<Texture()> paint) {
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Texture t = later(w, h, std::move(paint));
  cache.emplace(key, t);
  return t;
}

// ---------------------------------------------------------------------------------------------
// Placed objects

struct Palette {
  // `top` and `bottom` are the ends of the body's gradient. `edge` colours the outline and,
  // shaded, the rivets, planks and brace.
  Color top, bottom, edge;
};

Palette paletteFor(Look look) {
  switch (look) {
    case Look::Fixed: return {{0.50f, 0.56f, 0.66f, 1}, {0.36f, 0.41f, 0.51f, 1}, {0.22f, 0.26f, 0.34f, 1}};
    case Look::Falling: return {{0.93f, 0.68f, 0.38f, 1}, {0.80f, 0.52f, 0.26f, 1}, {0.50f, 0.30f, 0.13f, 1}};
    case Look::Hot: return {{1.00f, 0.55f, 0.20f, 1}, {0.88f, 0.17f, 0.10f, 1}, {0.55f, 0.07f, 0.05f, 1}};
    case Look::Moving: return {{0.45f, 0.80f, 0.80f, 1}, {0.24f, 0.60f, 0.66f, 1}, {0.10f, 0.36f, 0.42f, 1}};
  }
  // Reached only by a value outside the enum, as each enumerator returns above.
  return {};
}

// The outline for an n x n picture. At n = 128 the triangle has its apex at (64, 1.5) and its base
// corners at (1.5, 126.5) and (126.5, 126.5); the square and the circle reach 62.5 pixels from the
// centre.
Sdf shapeSdf(Shape shape, float n) {
  const float m = 1.5f;  // keeps the soft edge inside the picture
  switch (shape) {
    case Shape::Triangle: return polygon({{n / 2, m}, {n - m, n - m}, {m, n - m}});
    case Shape::Square: return box({n / 2, n / 2}, {n / 2 - m, n / 2 - m}, n * 0.06f);
    case Shape::Circle: return circle({n / 2, n / 2}, n / 2 - m);
  }
  return circle({n / 2, n / 2}, n / 2);
}

// The marks that tell the looks apart, clipped to the shape.
void paintMarks(Painter& p, Shape shape, Look look, const Sdf& body) {
  const float n = static_cast<float>(p.width());
  const Palette pal = paletteFor(look);
  // The anchor of all marks but the planks and the brace, which use the picture's own coordinates.
  // A triangle is narrow at the top, so its anchor drops to 0.64 n (81.9 of 128), near its
  // centroid, where there is room for the marks.
  const Vec2 c{n / 2, shape == Shape::Triangle ? n * 0.64f : n / 2};
  switch (look) {
    // The bevel is the body minus a copy of itself moved down by 0.06 n. At 128 pixels that leaves
    // a strip 7.7 pixels high under the upper outline, and `inset` trims it away from the rim.
    case Look::Fixed: {
      // Stone: a light bevel along the top and a few rivets.
      p.paint(intersect(subtract(body, [&](Vec2 q) { return body({q.x, q.y - n * 0.06f}); }), inset(body, 2)),
              Color{1, 1, 1, 0.22f});
      // Offsets are fractions of n from the anchor. On the triangle the two upper rivets have
      // their centres only about 9.6 pixels inside the slanted sides, so the inset of 7.7 pixels
      // trims these discs of radius 4.5.
      for (Vec2 r : {Vec2{-0.18f, -0.1f}, Vec2{0.18f, -0.1f}, Vec2{0, 0.16f}})
        p.paint(intersect(circle(c + r * n, n * 0.035f), inset(body, n * 0.06f)), shade(pal.edge, 1.15f));
      break;
    }
    // The plank lines are boxes wider than the picture, so it is the intersection with the inset
    // body that gives them the right length on each shape.
    case Look::Falling: {
      // Wood: planks and, on a square, a crate brace.
      for (float y : {0.36f, 0.64f})
        p.paint(intersect(box({n / 2, n * y}, {n, n * 0.012f}, 0), inset(body, n * 0.04f)), shade(pal.edge, 1.2f));
      if (shape == Shape::Square)
        p.paint(intersect(capsule({n * 0.16f, n * 0.84f}, {n * 0.84f, n * 0.16f}, n * 0.04f), inset(body, n * 0.08f)),
                shade(pal.edge, 1.1f));
      break;
    }
    case Look::Hot: {
      // Glowing core and a small flame.
      p.paint(inset(body, n * 0.14f), [&](Vec2 q) {
        // t runs from 0 at the anchor to 1 at 0.45 n (57.6 pixels), where the glow's alpha reaches
        // 0. The clamp holds farther pixels, such as those near the square's corners, at that
        // transparent end.
        float t = clamp01(distance(q, c) / (n * 0.45f));
        return mix(Color{1, 0.92f, 0.45f, 0.85f}, Color{1, 0.55f, 0.2f, 0}, t);
      });
      Sdf flame = polygon({{c.x, c.y - n * 0.22f}, {c.x + n * 0.12f, c.y + n * 0.04f},
                              {c.x + n * 0.06f, c.y + n * 0.13f}, {c.x - n * 0.06f, c.y + n * 0.13f},
                              {c.x - n * 0.12f, c.y + n * 0.04f}});
      p.paint(intersect(flame, inset(body, 3)), Color{1, 0.97f, 0.8f, 0.9f});
      break;
    }
    case Look::Moving: {
      // Two white arrows, left and right.
      for (float dir : {-1.0f, 1.0f}) {
        // The tip lies 0.3 n to one side and the arrow's base 0.16 n back towards the centre. On
        // the triangle the tip is 38.4 pixels from the axis, where the body is about 40.2 wide on
        // each side, so the clip below blunts it.
        Vec2 tip{c.x + dir * n * 0.3f, c.y};
        Sdf arrow = polygon({tip, {tip.x - dir * n * 0.16f, tip.y - n * 0.12f},
                                {tip.x - dir * n * 0.16f, tip.y + n * 0.12f}});
        p.paint(intersect(arrow, inset(body, 3)), Color{1, 1, 1, 0.85f});
      }
      break;
    }
  }
}

Texture paintObject(Shape shape, Look look) {
  const int n = kPixelsPerUnit;
  Painter p(n, n);
  const Palette pal = paletteFor(look);
  Sdf body = shapeSdf(shape, static_cast<float>(n));
  p.paint(body, vertical(pal.top, pal.bottom, 0, static_cast<float>(n)));
  paintMarks(p, shape, look, body);
  // The outline comes last so that it lies over the ends of the marks and the rim stays unbroken.
  p.outline(body, n * 0.055f, pal.edge);
  return p.texture();
}

}  // namespace

Texture object(Shape shape, Look look) {
  static std::map<std::pair<int, int>, Texture> cache;
  // The closure copies shape and look because it runs when the picture is first needed, long after
  // these parameters are gone.
  return cached(cache, std::pair{static_cast<int>(shape), static_cast<int>(look)}, kPixelsPerUnit, kPixelsPerUnit,
                [=] { return paintObject(shape, look); });
}

Texture particle() {
  static Texture t = later(32, 32, [] {
    // The inner lambda uses n without capturing it, which is allowed because n is a const int with
    // a constant initialiser. If n came from a run-time value, the capture would be needed.
    const int n = 32;
    Painter p(n, n);
    // Full white in the middle, fading over the outer third, so neighbours melt together.
    p.paint(circle({n / 2.0f, n / 2.0f}, n / 2.0f - 0.5f), [](Vec2 q) {
      // r is 0 at the centre and 1 at the rim. Alpha stays 1 up to r = 0.65 and then falls in a
      // straight line: r = 0.8 gives 0.2 / 0.35 = 0.57.
      float r = distance(q, {n / 2.0f, n / 2.0f}) / (n / 2.0f);
      return Color{1, 1, 1, clamp01((1.0f - r) / 0.35f)};
    });
    return p.texture();
  });
  return t;
}

Texture puff() {
  static Texture t = later(48, 48, [] {
    const int n = 48;
    Painter p(n, n);
    p.paint(circle({n / 2.0f, n / 2.0f}, n / 2.0f - 0.5f), [](Vec2 q) {
      float r = distance(q, {n / 2.0f, n / 2.0f}) / (n / 2.0f);
      float a = clamp01(1.0f - r);
      // With a = 1 - r this equals 1 - r * r, so the puff stays dense far out: half way to the rim
      // alpha is still 0.75.
      return Color{1, 1, 1, a * (2 - a)};
    });
    return p.texture();
  });
  return t;
}

Texture glass() {
  static Texture t = later(static_cast<int>(1.24f * kPixelsPerUnit), static_cast<int>(1.6f * kPixelsPerUnit), [] {
    const float k = kPixelsPerUnit;
    // The same expressions as in the call to `later`, truncation included: 158 x 204 pixels.
    // Change both together, or the announced size and the painted one part.
    const int w = static_cast<int>(1.24f * k), h = static_cast<int>(1.6f * k);
    // The frame runs from x = -0.62 at the left edge and from y = 1.46 at the top, down to -0.14.
    // The floor centre (0, 0) therefore lands at pixel (79.4, 186.9).
    Painter p(w, h);
    // World point (glass frame: inner floor centre at 0, 0) to picture pixel.
    auto px = [&](float x, float y) { return Vec2{(x + 0.62f) * k, (1.46f - y) * k}; };
    Color wall{0.80f, 0.91f, 1.0f, 0.80f}, edge{0.42f, 0.62f, 0.84f, 1};
    // The clear inside, faintly blue.
    p.paint(box(px(0, 0.7f), Vec2{0.52f, 0.7f} * k, 2), Color{0.75f, 0.88f, 1.0f, 0.14f});
    // Walls and foot.
    Sdf left = box(px(-0.55f, 0.7f), Vec2{0.035f, 0.74f} * k, 0.03f * k);
    // The walls' inner faces lie at x = -0.515 and 0.515, while the clear inside reaches 0.52, so
    // the two overlap slightly and no gap shows between them.
    Sdf right = box(px(0.55f, 0.7f), Vec2{0.035f, 0.74f} * k, 0.03f * k);
    Sdf foot = box(px(0, -0.06f), Vec2{0.59f, 0.07f} * k, 0.05f * k);
    // The foot is painted last: its top at y = 0.01 lies over the lower ends of the walls, which
    // go down to -0.04, and so joins the three parts.
    for (const Sdf& s : {left, right, foot}) {
      p.paint(s, wall);
      p.outline(s, 2.5f, edge);
    }
    // A shine down the left wall.
    p.paint(capsule(px(-0.42f, 1.25f), px(-0.42f, 0.25f), 0.018f * k), Color{1, 1, 1, 0.55f});
    return p.texture();
  });
  return t;
}

Texture lid() {
  static Texture t = later(static_cast<int>(1.24f * kPixelsPerUnit), static_cast<int>(0.2f * kPixelsPerUnit), [] {
    const float k = kPixelsPerUnit;
    const int w = static_cast<int>(1.24f * k), h = static_cast<int>(0.2f * k);
    Painter p(w, h);
    // Lid point (left end of its underside at 0, 0) to picture pixel.
    auto px = [&](float x, float y) { return Vec2{x * k, (0.16f - y) * k}; };
    Color wall{0.80f, 0.91f, 1.0f, 0.80f}, edge{0.42f, 0.62f, 0.84f, 1};
    Sdf plate = box(px(0.62f, 0.035f), Vec2{0.6f, 0.035f} * k, 0.03f * k);
    // The knob's underside is at 0.065 and the plate's top at 0.07, so they overlap and the knob
    // does not float.
    Sdf knob = box(px(0.62f, 0.095f), Vec2{0.09f, 0.03f} * k, 0.025f * k);
    Sdf hinge = circle(px(0.035f, 0.035f), 0.04f * k);
    for (const Sdf& s : {plate, knob, hinge}) {
      p.paint(s, wall);
      p.outline(s, 2.5f, edge);
    }
    // The shine, as on the wall.
    p.paint(capsule(px(0.2f, 0.045f), px(0.9f, 0.045f), 0.012f * k), Color{1, 1, 1, 0.55f});
    return p.texture();
  });
  return t;
}

Texture face(Face f) {
  static std::map<int, Texture> cache;
  // This gives 192 pixels per world unit and a picture of 115 x 57. Code that sizes the sprite
  // must divide by 192, not by kPixelsPerUnit, to get 0.6 x 0.3 units.
  const float k = kPixelsPerUnit * 1.5f;  // a little finer: it is small and in front
  return cached(cache, static_cast<int>(f), static_cast<int>(0.6f * k), static_cast<int>(0.3f * k), [f, k] {
    const int w = static_cast<int>(0.6f * k), h = static_cast<int>(0.3f * k);
    Painter p(w, h);
    const Color ink{0.13f, 0.18f, 0.28f, 1};
    const float cy = h * 0.38f;
    const Vec2 le{w * 0.28f, cy}, re{w * 0.72f, cy};
    switch (f) {
      case Face::Calm:
        for (Vec2 e : {le, re}) p.paint(circle(e, h * 0.09f), ink);
        // Only the part of the ring below 0.56 h is kept. Its centre is at 0.48 h, so what remains
        // is the lower arc, a smile.
        p.paint(intersect(ring({w * 0.5f, h * 0.48f}, h * 0.2f, h * 0.06f), belowSdf(h * 0.56f)), ink);
        break;
      case Face::Surprised:
        for (Vec2 e : {le, re}) {
          p.paint(circle(e, h * 0.14f), Color{1, 1, 1, 1});
          p.outline(circle(e, h * 0.14f), h * 0.04f, ink);
          p.paint(circle(e, h * 0.06f), ink);
        }
        p.paint(circle({w * 0.5f, h * 0.78f}, h * 0.11f), ink);
        break;
      case Face::Happy:
        // Here the upper arc is kept, which draws each eye as a closed, smiling curve. The ring's
        // centre is moved down so that the arc sits near the eye line.
        for (Vec2 e : {le, re})
          p.paint(intersect(ring({e.x, e.y + h * 0.08f}, h * 0.1f, h * 0.06f), aboveSdf(e.y + h * 0.06f)), ink);
        for (Vec2 e : {le, re})
          p.paint(circle({e.x + (e.x < w / 2 ? -w * 0.08f : w * 0.08f), h * 0.7f}, h * 0.08f),
                  Color{1, 0.5f, 0.55f, 0.6f});
        p.paint(intersect(circle({w * 0.5f, h * 0.5f}, h * 0.3f), belowSdf(h * 0.55f)), ink);
        // The tongue is cut by a mouth shape 0.04 h smaller and starting 0.03 h lower than the
        // dark one, so a dark rim stays around it.
        p.paint(intersect(circle({w * 0.5f, h * 0.86f}, h * 0.12f),
                          intersect(circle({w * 0.5f, h * 0.5f}, h * 0.26f), belowSdf(h * 0.58f))),
                Color{0.95f, 0.42f, 0.45f, 1});
        break;
      case Face::Sad:
        // Drooping brows, small eyes, a frown and a tear.
        for (Vec2 e : {le, re}) {
          // Points away from the middle of the face. The brow's inner end is at 0.24 h above the
          // eye and its outer end at 0.13 h, so both brows slope down outwards.
          const float out = e.x < w / 2 ? -1.0f : 1.0f;
          p.paint(capsule({e.x - out * w * 0.07f, e.y - h * 0.24f}, {e.x + out * w * 0.07f, e.y - h * 0.13f},
                          h * 0.035f),
                  ink);
          p.paint(circle({e.x, e.y + h * 0.04f}, h * 0.08f), ink);
        }
        // The ring's centre is near the picture's bottom and only the part above 0.86 h is kept:
        // an upper arc, so the mouth turns down.
        p.paint(intersect(ring({w * 0.5f, h * 0.95f}, h * 0.22f, h * 0.06f), aboveSdf(h * 0.86f)), ink);
        p.paint(circle({re.x + w * 0.03f, cy + h * 0.3f}, h * 0.07f), Color{0.45f, 0.72f, 1.0f, 0.9f});
        break;
    }
    return p.texture();
  });
}

Texture tap() {
  static Texture t = later(256, 256, [] {
    const int n = 256;
    Painter p(n, n);
    // Takes fractions with v counted upwards from the bottom and flips it to pixels: (0.5, 0.085)
    // becomes (128, 234.2).
    auto at = [](float u, float v) { return Vec2{u * n, (1 - v) * n}; };
    const Color chromeTop{0.86f, 0.89f, 0.93f, 1}, chromeBottom{0.58f, 0.63f, 0.70f, 1};
    const Color edge{0.32f, 0.36f, 0.44f, 1};
    // One gradient over the whole picture, shared by the chrome parts, so parts that meet have the
    // same shade at the same height.
    auto chrome = vertical(chromeTop, chromeBottom, 0, static_cast<float>(n));
    // The box ends at u = 1.02, which puts its rounded right end outside the picture; the pipe
    // looks cut by the edge, as if it went on.
    Sdf supply = box(at(0.76f, 0.535f), Vec2{0.26f, 0.085f} * n, 0.02f * n);
    Sdf spout = box(at(0.5f, 0.30f), Vec2{0.085f, 0.24f} * n, 0.03f * n);
    Sdf joint = circle(at(0.5f, 0.535f), 0.135f * n);
    Sdf mouth = box(at(0.5f, 0.085f), Vec2{0.105f, 0.03f} * n, 0.015f * n);
    // The order matters: the joint covers the inner end of the supply pipe and the top of the
    // spout, and the mouth covers the spout's lower end.
    for (const Sdf& s : {supply, spout, joint, mouth}) {
      p.paint(s, chrome);
      p.outline(s, 3.5f, edge);
    }
    p.paint(box(at(0.5f, 0.068f), Vec2{0.06f, 0.012f} * n, 0.01f * n), Color{0.2f, 0.3f, 0.45f, 1});
    // Handle: a stem and a red cross wheel on top.
    Sdf stem = box(at(0.5f, 0.72f), Vec2{0.03f, 0.08f} * n, 0.01f * n);
    // Drawn after the joint, whose top it overlaps, and before the wheel, which hides the stem's
    // upper end.
    p.paint(stem, chrome);
    p.outline(stem, 3, edge);
    Color red{0.90f, 0.22f, 0.20f, 1}, darkRed{0.55f, 0.08f, 0.08f, 1};
    Sdf wheel = capsule(at(0.33f, 0.82f), at(0.67f, 0.82f), 0.045f * n);
    Sdf knob = circle(at(0.5f, 0.82f), 0.07f * n);
    for (const Sdf& s : {wheel, knob}) {
      p.paint(s, red);
      p.outline(s, 3.5f, darkRed);
    }
    p.paint(capsule(at(0.44f, 0.30f), at(0.44f, 0.5f), 0.012f * n), Color{1, 1, 1, 0.6f});
    return p.texture();
  });
  return t;
}

Texture pencil() {
  static Texture t = later(128, 128, [] {
    const int n = 128;
    Painter p(n, n);
    // Along the diagonal from the tip (bottom left) to the eraser (top right).
    const Vec2 tip{3, n - 3.0f}, d = Vec2{1, -1}.normalized(), side{d.y * -1, d.x};
    // Pencil coordinates to pixels: `along` counts from the tip towards the top right, and
    // positive `across` goes right and down.
    auto at = [&](float along, float across) { return tip + d * along + side * across; };
    // The diagonal is about 1.41 n long. The eraser's round end reaches 0.9 len + r, about 161
    // pixels of the 181, so it stays inside the picture.
    const float len = n * 1.3f, r = n * 0.085f;
    // The parts meet at fixed fractions of len: 0.2, 0.78 and 0.84. Moving one of them means
    // changing both neighbours, or a gap or an overlap appears.
    Sdf wood = polygon({at(0, 0), at(len * 0.2f, r), at(len * 0.2f, -r)});
    Sdf lead = polygon({at(0, 0), at(len * 0.07f, r * 0.35f), at(len * 0.07f, -r * 0.35f)});
    Sdf body = polygon({at(len * 0.2f, r), at(len * 0.78f, r), at(len * 0.78f, -r), at(len * 0.2f, -r)});
    Sdf band = polygon({at(len * 0.78f, r), at(len * 0.84f, r), at(len * 0.84f, -r), at(len * 0.78f, -r)});
    // The capsule's round cap at 0.84 len would reach back over the band. The half plane is
    // negative only beyond 0.84 len (139.8 pixels along), so it cuts that cap off and leaves a
    // flat joint.
    Sdf eraser = intersect(capsule(at(len * 0.84f, 0), at(len * 0.9f, 0), r),
                           [&](Vec2 q) { return dot(tip - q, d) + len * 0.84f; });
    p.paint(wood, Color{0.96f, 0.82f, 0.62f, 1});
    p.paint(lead, Color{0.25f, 0.25f, 0.3f, 1});
    p.paint(body, Color{1.0f, 0.80f, 0.18f, 1});
    p.paint(polygon({at(len * 0.2f, r * 0.25f), at(len * 0.78f, r * 0.25f), at(len * 0.78f, -r * 0.25f),
                        at(len * 0.2f, -r * 0.25f)}),
            Color{1.0f, 0.9f, 0.45f, 1});
    p.paint(band, Color{0.70f, 0.72f, 0.78f, 1});
    p.paint(eraser, Color{0.96f, 0.55f, 0.62f, 1});
    for (const Sdf& s : {wood, body, band, eraser}) p.outline(s, 2.5f, Color{0.35f, 0.25f, 0.15f, 1});
    return p.texture();
  });
  return t;
}

Texture vent() {
  static Texture t = later(kPixelsPerUnit, kPixelsPerUnit / 2, [] {
    const int w = kPixelsPerUnit, h = kPixelsPerUnit / 2;
    Painter p(w, h);
    Sdf grate = box({w / 2.0f, h / 2.0f}, {w / 2.0f - 1.5f, h / 2.0f - 1.5f}, h * 0.18f);
    p.paint(grate, vertical(Color{0.42f, 0.40f, 0.42f, 1}, Color{0.22f, 0.21f, 0.23f, 1}, 0, static_cast<float>(h)));
    // Red heat glowing out of the slats.
    for (int i = 0; i < 4; ++i) {
      // At h = 64 the slats lie at y = 17.9, 28.2, 38.4 and 48.6. Green rises by 0.1 a slat, so
      // the glow turns from red to orange downwards.
      float y = h * (0.28f + 0.16f * i);
      p.paint(intersect(box({w / 2.0f, y}, {w * 0.38f, h * 0.035f}, h * 0.03f), inset(grate, 3)),
              Color{1, 0.35f + 0.1f * i, 0.12f, 1});
    }
    p.outline(grate, 3, Color{0.12f, 0.11f, 0.12f, 1});
    return p.texture();
  });
  return t;
}

Texture blade() {
  static Texture t = later(kPixelsPerUnit, static_cast<int>(kPixelsPerUnit * 0.14f), [] {
    const int w = kPixelsPerUnit, h = static_cast<int>(kPixelsPerUnit * 0.14f);
    Painter p(w, h);
    // The corner radius equals the half height, which makes both ends full half circles.
    Sdf s = box({w / 2.0f, h / 2.0f}, {w / 2.0f - 1, h / 2.0f - 1}, h / 2.0f - 1);
    p.paint(s, vertical(Color{0.62f, 0.58f, 0.86f, 1}, Color{0.44f, 0.40f, 0.70f, 1}, 0, static_cast<float>(h)));
    p.outline(s, 2.5f, Color{0.25f, 0.22f, 0.45f, 1});
    return p.texture();
  });
  return t;
}

Texture bar() {
  // Twice the usual density: 256 pixels for a length of one world unit.
  static Texture t = later(kPixelsPerUnit * 2, static_cast<int>(kPixelsPerUnit * 0.24f), [] {
    const int w = kPixelsPerUnit * 2, h = static_cast<int>(kPixelsPerUnit * 0.24f);
    Painter p(w, h);
    Sdf s = box({w / 2.0f, h / 2.0f}, {w / 2.0f - 1, h / 2.0f - 1}, h * 0.3f);
    p.paint(s, Color{0.98f, 0.82f, 0.22f, 1});
    // With h = 30 the stripes are 36 pixels apart and 18 wide, leaning right by 18 from bottom to
    // top. Stripe 0 starts at x = 0 and stripe 7 at 252, so the range covers the 256 pixels with
    // spares at both ends.
    for (int i = -2; i < 12; ++i) {
      float x = i * h * 1.2f;
      p.paint(intersect(polygon({{x, h * 1.0f}, {x + h * 0.6f, h * 1.0f}, {x + h * 1.2f, 0}, {x + h * 0.6f, 0}}),
                        inset(s, 2)),
              Color{0.2f, 0.2f, 0.25f, 1});
    }
    p.outline(s, 3, Color{0.3f, 0.25f, 0.1f, 1});
    return p.texture();
  });
  return t;
}

Texture pin() {
  static Texture t = later(64, 64, [] {
    const int n = 64;
    Painter p(n, n);
    Sdf s = circle({n / 2.0f, n / 2.0f}, n / 2.0f - 1.5f);
    p.paint(s, vertical(Color{0.9f, 0.92f, 0.95f, 1}, Color{0.55f, 0.58f, 0.64f, 1}, 0, static_cast<float>(n)));
    p.outline(s, 4, Color{0.25f, 0.27f, 0.32f, 1});
    p.paint(circle({n / 2.0f, n / 2.0f}, n * 0.14f), Color{0.25f, 0.27f, 0.32f, 1});
    return p.texture();
  });
  return t;
}

namespace {

// A ridge across the picture whose top lies near `top` (pixels from the top), filled down to the
// bottom edge, in the outline the block's scenery has. `phase` shifts the bumps so the far and the
// near ridge do not line up.
Sdf ridge(Scenery kind, float w, float h, float top, float phase) {
  // The ground starts 0.08 w below `top`, and the bumps rise from it. It is twice the picture's
  // width, so its sides stay out of view.
  const Sdf ground = box({w / 2, (top + h) / 2 + w * 0.08f}, {w, (h - top) / 2}, 0);
  Sdf s = ground;
  for (int i = -1; i <= 3; ++i) {
    const float x = (static_cast<float>(i) + phase) * w * 0.42f;
    // The lift cycles through 0.05, 0.10 and 0.15 w. Adding 4 keeps the operand of % positive for
    // i = -1, where C++ would otherwise give a negative remainder.
    const float lift = w * (0.05f + 0.05f * static_cast<float>((i + 4) % 3));  // uneven bumps
    switch (kind) {
      case Scenery::Hills: s = unite(s, circle({x, top - lift + w * 0.32f}, w * 0.36f)); break;
      case Scenery::Dunes: s = unite(s, circle({x, top - lift * 0.5f + w * 0.9f}, w * 0.92f)); break;
      case Scenery::Mesas:
        // The centre and the half height both change with the lift, so the top edge is at top -
        // lift while the lower edge stays at top + 0.4 w, well under the ground's surface.
        s = unite(s, box({x, top + w * 0.2f - lift * 0.5f}, {w * 0.15f, w * 0.2f + lift * 0.5f}, w * 0.035f));
        break;
      case Scenery::Peaks: {
        const float peak = top - lift * 1.6f;
        // The feet lie at top + 0.12 w, below the ground's surface at top + 0.08 w, so the
        // triangle's base is hidden.
        s = unite(s, polygon({{x, peak}, {x + w * 0.3f, top + w * 0.12f}, {x - w * 0.3f, top + w * 0.12f}}));
        break;
      }
    }
  }
  return s;
}

// A soft cloud of three puffs about `c`, `r` the middle puff's radius.
Sdf cloud(Vec2 c, float r) {
  return unite(unite(circle(c, r), circle({c.x - r * 1.1f, c.y + r * 0.35f}, r * 0.7f)),
               box({c.x + r * 0.3f, c.y + r * 0.45f}, {r * 1.9f, r * 0.4f}, r * 0.4f));
}

}  // namespace

Texture background(int block) {
  static std::map<int, Texture> cache;
  const LevelBlock b = levelBlock(block);
  const BlockPalette pal = b.palette;
  // 40 pixels a world unit: the shapes are meant to be soft, and the sky is a plain gradient.
  constexpr int w = 232, h = 408;
  // The key is the look, not the block number, so blocks of one look share a picture. It is
  // painted with the palette of the first block asked for, which means blocks with the same look
  // need the same palette.
  return cached(cache, b.look, w, h, [pal] {
    const float fw = w, fh = h;
    Painter p(w, h, pal.skyBottom);
    // A distance of -1 everywhere counts as inside, so the gradient fills the whole picture.
    p.paint([](Vec2) { return -1.0f; }, vertical(pal.skyTop, pal.skyBottom, 0, fh));
    // The sun: a disc in a wide halo, high in the middle, clear of the HUD's buttons.
    const Sdf sun = circle({fw * 0.5f, fh * 0.19f}, fw * 0.07f);
    // A shadow without an offset, in the glow colour, serves as the halo; the disc then goes on
    // top of it.
    p.shadow(sun, {0, 0}, fw * 0.12f, pal.glow.withAlpha(0.55f));
    p.paint(sun, pal.glow);
    // Clouds above the middle band only, so the sky stays open where levels place their pieces.
    for (auto [c, r] : {std::pair{Vec2{fw * 0.24f, fh * 0.27f}, fw * 0.06f},
                        std::pair{Vec2{fw * 0.66f, fh * 0.34f}, fw * 0.045f}}) {
      p.shadow(cloud(c, r), {0, 0}, fw * 0.03f, pal.cloud);
      p.paint(cloud(c, r), pal.cloud);
    }
    // The far ridge first, so that the near one, which starts lower, covers its foot.
    p.paint(ridge(pal.scenery, fw, fh, fh * 0.74f, 0.35f), pal.far);
    p.paint(ridge(pal.scenery, fw, fh, fh * 0.86f, 0.0f), pal.near);
    return p.texture();
  });
}

Texture hand() {
  static Texture t = later(96, 96, [] {
    const int n = 96;
    Painter p(n, n);
    const Color skin{1.0f, 0.86f, 0.72f, 1}, edge{0.55f, 0.38f, 0.28f, 1};
    Sdf finger = capsule({n * 0.30f, n * 0.12f}, {n * 0.30f, n * 0.55f}, n * 0.085f);
    Sdf palm = box({n * 0.48f, n * 0.70f}, {n * 0.26f, n * 0.22f}, n * 0.12f);
    Sdf knuckles = capsule({n * 0.45f, n * 0.52f}, {n * 0.70f, n * 0.52f}, n * 0.08f);
    // The finger is last, so its outline runs unbroken over the palm and the knuckles. Its tip is
    // at about pixel (29, 3).
    for (const Sdf& s : {palm, knuckles, finger}) {
      p.paint(s, skin);
      p.outline(s, 2.5f, edge);
    }
    return p.texture();
  });
  return t;
}

Texture star(bool filled) {
  // The first call sets up both stars whichever is asked for, but as deferred pictures, so this
  // alone paints neither.
  static Texture on =
      later(128, 128, [] { return makeStar(128, Color{1.0f, 0.80f, 0.18f, 1}, Color{0.85f, 0.50f, 0.08f, 1}, 6); });
  static Texture off =
      later(128, 128, [] { return makeStar(128, Color{0.82f, 0.84f, 0.88f, 1}, Color{0.62f, 0.64f, 0.70f, 1}, 6); });
  return filled ? on : off;
}

Texture coin() {
  static Texture t = later(96, 96, [] {
    const int n = 96;
    Painter p(n, n);
    Sdf s = circle({n / 2.0f, n / 2.0f}, n / 2.0f - 1.5f);
    p.paint(s, vertical(Color{1.0f, 0.86f, 0.30f, 1}, Color{0.95f, 0.62f, 0.10f, 1}, 0, static_cast<float>(n)));
    p.outline(s, 5, Color{0.72f, 0.42f, 0.05f, 1});
    p.paint(ring({n / 2.0f, n / 2.0f}, n * 0.3f, 3.5f), Color{1, 0.95f, 0.6f, 0.9f});
    p.paint(box({n / 2.0f, n / 2.0f}, {n * 0.06f, n * 0.18f}, n * 0.04f), Color{0.8f, 0.5f, 0.06f, 1});
    return p.texture();
  });
  return t;
}

Texture panel(int widthPx, int heightPx) {
  // Each new size adds an entry that stays for the run, so callers should keep to a few fixed
  // sizes and not animate them.
  static std::map<std::pair<int, int>, Texture> cache;
  return cached(cache, std::pair{widthPx, heightPx}, widthPx, heightPx, [=] {
    Painter p(widthPx, heightPx);
    float r = std::min(widthPx, heightPx) * 0.08f;
    Sdf s = box({widthPx / 2.0f, heightPx / 2.0f}, {widthPx / 2.0f - 1.5f, heightPx / 2.0f - 1.5f}, r);
    p.paint(s, vertical(Color{1, 1, 1, 0.98f}, Color{0.93f, 0.96f, 1.0f, 0.98f}, 0, static_cast<float>(heightPx)));
    // The border is 3 pixels until r passes 25, which is a shorter side of about 313 pixels;
    // beyond that it grows with the card.
    p.outline(s, std::max(3.0f, r * 0.12f), Color{0.45f, 0.66f, 0.90f, 1});
    return p.texture();
  });
}

Texture button(Color fill, int widthPx, int heightPx) {
  static std::map<std::tuple<int, int, int, int, int>, Texture> cache;
  // Floats become whole steps of 1/255 so that tiny differences share one picture: 0.500 and 0.501
  // both give 127.
  auto key = std::tuple{static_cast<int>(fill.r * 255), static_cast<int>(fill.g * 255),
                        static_cast<int>(fill.b * 255), widthPx, heightPx};
  return cached(cache, key, widthPx, heightPx, [=] {
    Painter p(widthPx, heightPx);
    float r = std::min(widthPx, heightPx) * 0.3f;
    Sdf s = box({widthPx / 2.0f, heightPx / 2.0f}, {widthPx / 2.0f - 1.5f, heightPx / 2.0f - 1.5f}, r);
    p.paint(s, vertical(mix(fill, Color{1, 1, 1, 1}, 0.18f), shade(fill, 0.86f), 0, static_cast<float>(heightPx)));
    // Five per cent of the height, but at least 3 pixels: a button 100 high gets 5, one 40 high
    // gets 3.
    p.outline(s, std::max(3.0f, heightPx * 0.05f), shade(fill, 0.6f));
    return p.texture();
  });
}

Texture pill(int widthPx, int heightPx) {
  static std::map<std::pair<int, int>, Texture> cache;
  return cached(cache, std::pair{widthPx, heightPx}, widthPx, heightPx, [=] {
    Painter p(widthPx, heightPx);
    Sdf s = box({widthPx / 2.0f, heightPx / 2.0f}, {widthPx / 2.0f - 1, heightPx / 2.0f - 1},
                   heightPx / 2.0f - 1);
    p.paint(s, Color{1, 1, 1, 1});
    return p.texture();
  });
}

}  // namespace brim::art
