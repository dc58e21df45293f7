// The painter behind the pictures our own code draws (art.h for the level scene, menu_art.h for the
// menus): a float RGBA canvas and shapes given as signed distance functions.
//
// A shape is a signed distance in pixels (negative inside; origin at the top left, y down). A
// pixel's coverage is 0.5 - distance, clamped, so every edge is soft over one pixel. Colours are
// blended "over" in straight (not premultiplied) alpha; the canvas turns into an RGBA8 texture at
// the end. Shapes are plain functions, so they combine freely (unite, intersect, subtract, inset).
//
// The shapes made here also carry a box beyond which their distance grows at least as fast as the
// distance to the box, so painting visits only the pixels near it and leaves the rest (which it
// would not have touched) alone: the same picture, in a fraction of the time. A shape written as a
// lambda has no box and is evaluated over the whole canvas.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/image.h"

namespace brim::paint {

/// A box in pixels (y down); empty when a minimum exceeds its maximum.
struct PixelBox {
  float x0 = 0, y0 = 0, x1 = -1, y1 = -1;  ///< the corners (x0, y0) and (x1, y1)
  /// The box grown by `m` on every side.
  PixelBox grown(float m) const { return {x0 - m, y0 - m, x1 + m, y1 + m}; }
};

/// A shape: the signed distance in pixels from a point to its edge, negative inside. Where it has a
/// box B, every point outside B grown by m (m >= 0) has a distance of at least m.
class Sdf {
 public:
  /// No shape (calling it is an error).
  Sdf() = default;
  /// A shape given by a function of its own, without a box.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Sdf> &&
                                              std::is_invocable_r_v<float, const F&, Vec2>>>
  Sdf(F f) : f_(std::move(f)) {}  // NOLINT: shapes are written as lambdas
  /// A shape with its box.
  Sdf(std::function<float(Vec2)> f, PixelBox box) : f_(std::move(f)), box_(box), hasBox_(true) {}
  /// The signed distance at `p`.
  float operator()(Vec2 p) const { return f_(p); }
  /// Whether the shape has a box.
  bool hasBox() const { return hasBox_; }
  /// Its box (meaningful when hasBox()).
  const PixelBox& box() const { return box_; }

 private:
  std::function<float(Vec2)> f_;
  PixelBox box_{};
  bool hasBox_ = false;
};
/// A colour for each point of a picture (gradients, glows).
using Fill = std::function<Color(Vec2)>;

/// `v` clamped to [0, 1].
float clamp01(float v);
/// From `a` (t = 0) to `b` (t = 1), alpha included.
Color mix(Color a, Color b, float t);
/// The colour with red, green and blue times `k`; alpha kept.
Color shade(Color c, float k);
/// The colour moved toward white by `t` (0 to 1); alpha kept.
Color lighten(Color c, float t);

/// Transparent white: a ground that gives scaled pictures no dark fringes at their edges.
inline constexpr Color kClearWhite{1, 1, 1, 0};
/// Transparent black.
inline constexpr Color kClearBlack{0, 0, 0, 0};

/// A canvas of float RGBA pixels that shapes are painted onto.
class Painter {
 public:
  /// A canvas of `w` x `h` pixels filled with `ground`.
  Painter(int w, int h, Color ground = kClearWhite);

  /// Paints a shape in one colour.
  void paint(const Sdf& sdf, Color c);
  /// Paints a shape whose colour varies over the picture.
  void paint(const Sdf& sdf, const Fill& colorAt);
  /// Paints the band of width `w` pixels just inside a shape's edge.
  void outline(const Sdf& sdf, float w, Color c);
  /// A soft shadow: the shape moved by `offset` pixels, its edge blurred over `blur` pixels.
  void shadow(const Sdf& sdf, Vec2 offset, float blur, Color c);
  /// The canvas as an RGBA8 texture (the canvas stays as it is).
  Texture texture() const;
  /// Width in pixels.
  int width() const { return w_; }
  /// Height in pixels.
  int height() const { return h_; }

 private:
  void blend(int x, int y, Color c, float cov);
  // The pixel rows and columns whose centres lie within `b` (all of them when `whole`).
  struct Span {
    int x0, y0, x1, y1;  // inclusive; empty when x0 > x1 or y0 > y1
  };
  Span span(const PixelBox& b, bool whole) const;
  int w_, h_;
  std::vector<float> px_;
};

/// A disc of radius `r` about `c`.
Sdf circle(Vec2 c, float r);
/// A rectangle about `c` with half sizes `half` and corners rounded by `radius`.
Sdf box(Vec2 c, Vec2 half, float radius);
/// A segment from `a` to `b` thickened by `r` (round ends).
Sdf capsule(Vec2 a, Vec2 b, float r);
/// A closed polygon (any winding, convex or not).
Sdf polygon(std::vector<Vec2> v);
/// A ring: the band of width `width` centred on the circle of radius `r` about `c`.
Sdf ring(Vec2 c, float r, float width);
/// Both shapes together.
Sdf unite(Sdf a, Sdf b);
/// Where both shapes overlap.
Sdf intersect(Sdf a, Sdf b);
/// `a` with `b` cut out of it.
Sdf subtract(Sdf a, Sdf b);
/// The shape shrunk by `by` pixels (grown when negative).
Sdf inset(Sdf s, float by);
/// The part of a shape whose angle about `c` (degrees, 0 = right, clockwise on screen) lies in
/// [fromDeg, toDeg]; the range may wrap past 360.
Sdf arc(Sdf shape, Vec2 c, float fromDeg, float toDeg);
/// The ten corners of a five-pointed star about `c`, its first tip straight up.
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner);
/// A vertical gradient from `top` at y0 to `bottom` at y1 (held beyond them).
Fill vertical(Color top, Color bottom, float y0, float y1);

}  // namespace brim::paint
