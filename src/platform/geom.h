// Small value types shared by every facility: 2D and 3D vectors, colours, a 2D affine transform.
//
// World units are the level scene's (x to the right, y upward); angles are in degrees unless a name
// says radians.
#pragma once

#include <cmath>

namespace brim {

/// Degrees per radian, as the game's turning code uses it.
inline constexpr float kRadToDeg = 57.29578f;
/// Radians per degree.
inline constexpr float kDegToRad = 1.0f / kRadToDeg;

/// A 2D vector or point of 32-bit floats.
struct Vec2 {
  float x = 0;  ///< horizontal component
  float y = 0;  ///< vertical component (up in the world, down in window pixels)

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  friend constexpr bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
  /// Adds `b` to this vector.
  constexpr Vec2& operator+=(Vec2 b) { x += b.x; y += b.y; return *this; }
  /// Subtracts `b` from this vector.
  constexpr Vec2& operator-=(Vec2 b) { x -= b.x; y -= b.y; return *this; }
  /// Euclidean length.
  float length() const { return std::sqrt(x * x + y * y); }
  /// This vector scaled to length 1 (the zero vector stays zero).
  Vec2 normalized() const {
    float l = length();
    return l > 1e-12f ? Vec2{x / l, y / l} : Vec2{};
  }
};

/// Distance between two points.
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
/// Dot product.
inline constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
/// z of the 3D cross product.
inline constexpr float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

/// A 3D vector: positions with depth, rotation angles (degrees about x, y, z), scale factors.
struct Vec3 {
  float x = 0;  ///< x component
  float y = 0;  ///< y component
  float z = 0;  ///< z component (depth for positions)

  constexpr Vec3() = default;
  /// From its components (z 0 when left out).
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  /// A 2D vector with a depth.
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  /// The x and y parts.
  constexpr Vec2 xy() const { return {x, y}; }

  friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr bool operator==(Vec3 a, Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  /// Euclidean length.
  float length() const { return std::sqrt(x * x + y * y + z * z); }
};

/// Distance between two 3D points.
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

/// A colour with components from 0 to 1.
struct Color {
  float r = 1;  ///< red
  float g = 1;  ///< green
  float b = 1;  ///< blue
  float a = 1;  ///< alpha: 0 transparent, 1 opaque
  friend constexpr bool operator==(const Color&, const Color&) = default;
  /// The same colour with another alpha.
  constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
  /// A colour from 0-255 components.
  static constexpr Color rgb255(int r, int g, int b, int a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
};

/// An axis-aligned rectangle: top-left corner and size (window pixels, or world units where said).
struct Rect {
  float x = 0;  ///< left edge
  float y = 0;  ///< top edge
  float w = 0;  ///< width
  float h = 0;  ///< height
  /// Whether the point lies inside (edges included).
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

/// A 2D affine transform: p' = (a c; b d) p + (tx, ty).
struct Affine2 {
  /// The matrix (a c; b d) and the translation (tx, ty); the identity by default.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  /// Translation, then rotation by `degrees`, then scale, composed as T * R * S.
  static Affine2 trs(Vec2 t, float degrees, Vec2 s) {
    float r = degrees * kDegToRad;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
  }
  /// Applies the transform to a point.
  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// Applies the linear part only (a direction).
  constexpr Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  /// Composition: (this * o)(p) = this(o(p)).
  constexpr Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  /// Determinant of the linear part (negative when mirrored).
  constexpr float det() const { return a * d - b * c; }
  /// The inverse transform (identity when singular).
  Affine2 inverse() const {
    float dt = det();
    if (std::fabs(dt) < 1e-20f) return {};
    float ia = d / dt, ib = -b / dt, ic = -c / dt, id = a / dt;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
};

}  // namespace brim
