// The level database records: one document lists every level's tap, glass, placed objects and
// hint line.
//
// Plain value records that list their fields once, in declaration order, for the JSON reader and
// writer of platform/json.h; the member names in the document are the field names. Kinds and
// directions are stored as plain integers; the enumerations only name the values. Level N is
// element N - 1 of `levelInfo`.
#pragma once

#include <cstdint>
#include <vector>

namespace brim {

/// The placeable object kinds; the value is also the index of the kind's template.
enum class TypeOfObj : std::int32_t {
  Triangle_N = 0,
  Triangle_O = 1,
  Triangle_H = 2,
  Square_N = 3,
  Square_O = 4,
  Square_H = 5,
  Circle_N = 6,
  Circle_O = 7,
  Circle_H = 8,
  vapour = 9,
  rotator = 10,
  Square_T = 11,
  line_Rotator_C = 12,
  line_Rotator_E = 13,
};

/// Number of object kinds (valid `objType` values are 0 to kTypeOfObjCount - 1).
inline constexpr int kTypeOfObjCount = 14;

/// Which way the tap pours.
enum class DirectionOfTap : std::int32_t {
  Right = 0,
  Down = 1,
  Left = 2,
};

/// A 2D point or pair of scale factors, world units.
struct Vector2D {
  float x = 0;  ///< x, world units (or the x scale factor)
  float y = 0;  ///< y, world units (or the y scale factor)

  /// Lists the fields for the JSON reader and writer.
  template <class V>
  void fields(V& v) {
    v("x", x);
    v("y", y);
  }
  friend bool operator==(const Vector2D&, const Vector2D&) = default;
};

/// The water tap: where it stands and which way it pours.
struct TapClass {
  Vector2D pos;          ///< world position
  std::int32_t dir = 0;  ///< a DirectionOfTap value

  /// Lists the fields for the JSON reader and writer.
  template <class V>
  void fields(V& v) {
    v("pos", pos);
    v("dir", dir);
  }
  friend bool operator==(const TapClass&, const TapClass&) = default;
};

/// One placed object.
struct BaseObject {
  std::int32_t objType = 0;  ///< a TypeOfObj value, also the template index
  Vector2D pos;              ///< world position of the object's origin
  float rot = 0;             ///< degrees about the screen axis, counter-clockwise positive
  Vector2D scale;            ///< the object's own x and y scale factors

  /// Lists the fields for the JSON reader and writer.
  template <class V>
  void fields(V& v) {
    v("objType", objType);
    v("pos", pos);
    v("rot", rot);
    v("scale", scale);
  }
  friend bool operator==(const BaseObject&, const BaseObject&) = default;
};

/// One level.
struct LevelData {
  TapClass tap;                       ///< the water tap
  Vector2D glassPos;                  ///< world position of the glass
  std::vector<BaseObject> allObjects; ///< placed objects, in instantiation order
  std::vector<Vector2D> levelHint;    ///< the hint line's points, in drawing order

  /// Lists the fields for the JSON reader and writer.
  template <class V>
  void fields(V& v) {
    v("tap", tap);
    v("glassPos", glassPos);
    v("allObjects", allObjects);
    v("levelHint", levelHint);
  }
  friend bool operator==(const LevelData&, const LevelData&) = default;
};

/// The document root: all levels.
struct AllLevelData {
  std::vector<LevelData> levelInfo;  ///< level N is element N - 1

  /// Lists the fields for the JSON reader and writer.
  template <class V>
  void fields(V& v) {
    v("levelInfo", levelInfo);
  }
  friend bool operator==(const AllLevelData&, const AllLevelData&) = default;
};

}  // namespace brim
